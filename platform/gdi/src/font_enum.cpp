// Font enumeration over fontconfig. The host's faces are read at the first
// enumeration of a process, never when the library loads.
#include "gdi/font_enum.h"

#include <fontconfig/fontconfig.h>

#include <algorithm>
#include <cstring>
#include <mutex>

#include "font_config.h"
#include "kernel/utf.h"

namespace {

// Guards only g_test_faces; fontconfig calls take FontConfigLock instead.
std::mutex g_lock;
// When set and not empty, this list is enumerated in place of the host's faces.
const std::vector<pxl::InstalledFace>* g_test_faces = nullptr;

// The first value of object, or an empty string when the face has none.
std::u16string Text(FcPattern* pattern, const char* object) {
  FcChar8* value = nullptr;
  if (FcPatternGetString(pattern, object, 0, &value) != FcResultMatch || !value) return {};
  return pxl::Utf8ToUtf16(reinterpret_cast<const char*>(value));
}

// The host's installed faces (not the folders a program added for itself).
std::vector<pxl::InstalledFace> HostFaces() {
  std::vector<pxl::InstalledFace> faces;
  std::lock_guard<std::mutex> hold(gdi::FontConfigLock());
  FcConfig* config = gdi::FontConfig();
  FcFontSet* system = config ? FcConfigGetFonts(config, FcSetSystem) : nullptr;
  if (!system) return faces;
  // An empty pattern matches every face, and the object set limits each listed face to the four
  // fields read below.
  FcPattern* all = FcPatternCreate();
  FcObjectSet* objects = FcObjectSetBuild(FC_FAMILY, FC_FULLNAME, FC_STYLE, FC_FONTFORMAT, nullptr);
  // If the pattern or object set could not be made, nothing is listed and an empty list is
  // returned.
  if (FcFontSet* set = all && objects ? FcFontSetList(config, &system, 1, all, objects) : nullptr) {
    for (int i = 0; i < set->nfont; ++i) {
      pxl::InstalledFace face;
      face.family = Text(set->fonts[i], FC_FAMILY);
      face.full_name = Text(set->fonts[i], FC_FULLNAME);
      face.style = Text(set->fonts[i], FC_STYLE);
      face.truetype = Text(set->fonts[i], FC_FONTFORMAT) == u"TrueType";
      if (face.family.empty()) continue;
      // A missing full name is built from family and style, for example "Sans" and "Bold" give
      // "Sans Bold".
      if (face.full_name.empty()) face.full_name = face.family + (face.style.empty() ? u"" : u" " + face.style);
      faces.push_back(std::move(face));
    }
    // The host lists faces in no fixed order: sort for a stable one.
    std::sort(faces.begin(), faces.end(), [](const pxl::InstalledFace& a, const pxl::InstalledFace& b) {
      return a.family != b.family ? a.family < b.family : a.full_name < b.full_name;
    });
    FcFontSetDestroy(set);
  }
  if (objects) FcObjectSetDestroy(objects);
  if (all) FcPatternDestroy(all);
  return faces;
}

const std::vector<pxl::InstalledFace>& HostFacesOnce() {
  // Built on the first call, thread-safely, and never rebuilt, so faces installed later are not
  // seen.
  static const std::vector<pxl::InstalledFace> host = HostFaces();
  return host;
}

// Truncates to capacity - 1 characters and always terminates, so LF_FACESIZE (32) keeps at most
// 31.
void CopyBounded(WCHAR* out, std::size_t capacity, const std::u16string& text) {
  const std::size_t n = std::min(text.size(), capacity - 1);
  std::memcpy(out, text.data(), n * sizeof(WCHAR));
  out[n] = 0;
}

}  // namespace

namespace pxl {
void SetInstalledFacesForTesting(const std::vector<InstalledFace>* faces) {
  std::lock_guard<std::mutex> hold(g_lock);
  g_test_faces = faces;
}
}  // namespace pxl

// Returns 0 for a null dc or callback; otherwise 1, or the callback's last result.
int EnumFontFamiliesW(HDC dc, LPCWSTR family, FONTENUMPROCW proc, LPARAM data) {
  if (!dc || !proc) return 0;
  std::vector<pxl::InstalledFace> given;
  {
    std::lock_guard<std::mutex> hold(g_lock);
    // The list is copied under the lock, so the callbacks run without g_lock held and the test
    // list can change meanwhile.
    if (g_test_faces) given = *g_test_faces;
  }
  // The host's fonts, read at the first enumeration of the process, and
  // never changed after.
  const std::vector<pxl::InstalledFace>& faces = given.empty() ? HostFacesOnce() : given;
  const std::u16string wanted = family ? std::u16string(family) : std::u16string();
  std::vector<std::u16string> seen;
  int result = 1;
  for (const pxl::InstalledFace& face : faces) {
    // With a family name, every face of that family is reported; without one, only the first face
    // listed for each family is.
    if (family) {
      if (face.family != wanted) continue;
    } else {
      if (std::find(seen.begin(), seen.end(), face.family) != seen.end()) continue;
      seen.push_back(face.family);
    }
    ENUMLOGFONTW font{};
    CopyBounded(font.elfLogFont.lfFaceName, LF_FACESIZE, face.family);
    CopyBounded(font.elfFullName, LF_FULLFACESIZE, face.full_name);
    CopyBounded(font.elfStyle, LF_FACESIZE, face.style);
    font.elfLogFont.lfCharSet = face.charset;
    // Weight and slant are read from words in the style: "Bold Italic" gives 700 and 1.
    font.elfLogFont.lfWeight = face.style.find(u"Bold") != std::u16string::npos ? 700 : 400;
    const bool slanted =
        face.style.find(u"Italic") != std::u16string::npos || face.style.find(u"Oblique") != std::u16string::npos;
    font.elfLogFont.lfItalic = slanted ? 1 : 0;
    TEXTMETRICW metrics{};
    metrics.tmCharSet = face.charset;
    metrics.tmWeight = font.elfLogFont.lfWeight;
    metrics.tmItalic = font.elfLogFont.lfItalic;
    result = proc(&font.elfLogFont, &metrics, face.truetype ? TRUETYPE_FONTTYPE : 0, data);
    // A callback that returns 0 stops the walk, and that 0 is returned.
    if (!result) break;
  }
  return result;
}
