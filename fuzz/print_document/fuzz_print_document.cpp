// The print host's document format: any text read as a document
// description. The reader answers a document or a message naming a line,
// never crashes; a document it accepts has at least one page, and every
// drawing call sits on a line of the text.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "document.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size > 64 * 1024) return 0;
  const std::string text(reinterpret_cast<const char*>(data), size);
  pxlprint::Document doc;
  std::string error;
  if (!pxlprint::ParseDocument(text, &doc, &error)) {
    if (error.empty()) std::abort();  // a refusal says why
    return 0;
  }
  if (doc.pages.empty()) std::abort();
  int lines = 1;
  for (char c : text) lines += c == '\n';
  for (const pxlprint::Page& page : doc.pages) {
    if (page.line < 1 || page.line > lines) std::abort();
    for (const pxlprint::Drawing& d : page.drawings) {
      if (d.line < page.line || d.line > lines || d.call.empty()) std::abort();
    }
  }
  pxlprint::ResolveDocumentFiles(&doc, "/fuzz/documents");
  return 0;
}
