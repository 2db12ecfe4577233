/*
 * Makes a job's watermark one of the printer model's stored watermarks, or none. SetWatermark
 * loads the resource library beside the driver's user-interface library and opens the model's
 * store. It lists the store's records, or the default set when the store was never written, and
 * matches the wanted number or text. The chosen record goes into the settings' active and custom
 * columns, with the choice item switched on. WhyWatermarkDrawsNothing later reads the same active
 * column back from the driver through an escape.
 */
#include "watermark_setting.h"

#include <cctype>

#include "gdi/dc_escape.h"
#include "kernel/module.h"
#include "kernel/utf.h"
#include "model/items.h"
#include "render/escapes.h"
#include "watermarks/stamp_paint.h"
#include "watermarks/stamp_store.h"
#include "win/winreg.h"

namespace pxlprint {
namespace {

constexpr ITEMID kChoice = 366;  // 0 no watermark, 1 the custom one

// Casting to unsigned char keeps UTF-8 bytes, which are negative as char, in tolower's valid
// range.
std::string Folded(const std::string& s) {
  std::string out;
  for (char c : s) out += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return out;
}

// The library that holds the store's base path and the default set.
class ResourceLibrary {
 public:
  // The library is looked for in the folder of `uiLibrary`, up to its last '/'; with no slash,
  // module_ stays null and SetWatermark reports that the driver keeps no watermarks.
  explicit ResourceLibrary(const std::u16string& uiLibrary) {
    const size_t slash = uiLibrary.rfind(u'/');
    if (slash == std::u16string::npos) return;
    module_ = LoadLibraryW((uiLibrary.substr(0, slash + 1) + u"libpxlres.so").c_str());
  }
  ~ResourceLibrary() {
    if (module_ != nullptr) FreeLibrary(module_);
  }
  // Copying is deleted so that the module is freed only once, by one destructor.
  ResourceLibrary(const ResourceLibrary&) = delete;
  ResourceLibrary& operator=(const ResourceLibrary&) = delete;
  HMODULE get() const { return module_; }

 private:
  HMODULE module_ = nullptr;
};

bool SetChoice(DRVDEVMODE* dm, WORD choice) {
  const ITEMVALUE v = ItemWord(choice);
  return SetItemValueChecked(kChoice, dm, nullptr, -1, ITEMTYPE_U16, &v);
}

}  // namespace

bool SetWatermark(MODELDB* model, const std::u16string& uiLibrary, const std::string& wanted, DRVDEVMODE* dm,
                  STAMPRECORD* chosen, std::string* error) {
  *chosen = STAMPRECORD{};
  // "none", in any case, never opens the store: an empty record becomes the active watermark and
  // the choice goes to 0.
  if (Folded(wanted) == "none") {
    STAMPRECORD none{};
    if (WriteStampItems(StampColumn::Active, dm, nullptr, none) && SetChoice(dm, 0)) return true;
    *error = "the printer's settings do not take a watermark";
    return false;
  }
  ResourceLibrary resources(uiLibrary);
  STAMPSTORE store;
  if (resources.get() == nullptr || !OpenStampStore(model, resources.get(), &store)) {
    *error = "the printer's driver keeps no watermarks";
    return false;
  }
  // A model whose watermark page was never opened has the default set; one
  // whose user deleted every watermark has none.
  const bool written = StampStoreExists(store);
  STAMPLIST* list = written ? LoadStampListFrom(store) : CreateStampList();
  // Defaults are loaded only for an unwritten store. An index that fails without being missing is
  // skipped, and the first missing index ends the set.
  for (int i = 0; list != nullptr && !written && i < STAMPLIST_MAX; ++i) {
    STAMPRECORD record{};
    BOOL missing = FALSE;
    if (LoadDefaultStamp(resources.get(), &record, i, &missing)) InsertStampSorted(list, &record);
    else if (missing) break;
  }
  // A wanted value of one or two characters whose first and last are digits is a number, as in "7"
  // or "12". "1a" is matched as text, which keeps std::stoi from seeing non-digits.
  const bool number = !wanted.empty() && wanted.size() <= 2 &&
                      std::isdigit(static_cast<unsigned char>(wanted[0])) &&
                      std::isdigit(static_cast<unsigned char>(wanted.back()));
  const STAMPRECORD* found = nullptr;
  std::string names;
  // Every record is named in `names` for the error message, but only the first match is kept.
  for (int i = 0; list != nullptr && StampAt(list, i) != nullptr; ++i) {
    const STAMPRECORD* r = StampAt(list, i);
    const std::string text = pxl::Utf16ToUtf8(r->text);
    names += (names.empty() ? "" : ", ") + std::to_string(r->number) + " " + text;
    const bool match = number ? r->number == std::stoi(wanted) : Folded(text) == Folded(wanted);
    if (match && found == nullptr) found = r;
  }
  bool ok = found != nullptr;
  if (ok) {
    ok = WriteStampItems(StampColumn::Active, dm, nullptr, *found) &&
         WriteStampItems(StampColumn::Custom, dm, nullptr, *found) && SetChoice(dm, 1);
    if (ok) *chosen = *found;
    else *error = "the printer's settings do not take the watermark '" + wanted + "'";
  } else {
    *error = "the printer has no watermark '" + wanted + "' (it has " + (names.empty() ? "none" : names) + ")";
  }
  FreeStampList(list);
  return ok;
}

std::string WhyWatermarkDrawsNothing(HDC dc) {
  // What the driver hands the drawing at each page's end.
  DRVDEVMODE job{};
  STAMPRECORD r{};
  // When the escape fails or the active column cannot be read, the result is empty, the same as a
  // watermark that draws.
  if (ExtEscape(dc, ESC_GET_DRVDEVMODE, 0, nullptr, sizeof job, reinterpret_cast<LPSTR>(&job)) <= 0 ||
      !ReadStampItems(StampColumn::Active, &job, nullptr, &r))
    return {};
  LOGFONTW font{};
  if (r.text[0] == u'\0') return "it has no text";
  if (r.size == 0) return "its size is 0 points";
  if (!ChooseStampFont(dc, r, &font)) return "its face '" + pxl::Utf16ToUtf8(r.face) + "' is not installed";
  return {};
}

std::string WatermarkName(const STAMPRECORD& record) {
  std::string name = "watermark " + std::to_string(record.number);
  if (record.text[0] != u'\0') name += " '" + pxl::Utf16ToUtf8(record.text) + "'";
  return name;
}

}  // namespace pxlprint
