/*
 * Copies a kit object's text buffer into a std::string; a null object, a failed get_text or a
 * failed copy gives an empty string.
 */
#include "texts.h"

#include <new>

namespace {
template <class T>
std::string text_of(const T* object) {
  CVrsOctetBuffer* b = nullptr;
  if (object == nullptr || object->get_text(&b) != NVrcResult::eOk) return "";
  std::string s;
  try {
    s = b->c_str();
  } catch (const std::bad_alloc&) {
    s.clear();
  }
  // Released whichever way the copy went.
  b->release();
  return s;
}
}  // namespace

std::string vrt_text_of(const IVrcAsnValue* value) { return text_of(value); }
std::string vrt_text_of(const IVrcAddress* address) { return text_of(address); }
