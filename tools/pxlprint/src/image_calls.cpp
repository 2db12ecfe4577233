// The "image" call of a page. The file is decoded straight into a DIB
// section selected into a memory DC, as an application holds a picture,
// and goes to the page with StretchBlt under the page's stretch mode; with
// a mask, the memory DC is mapped onto the box and MaskBlt draws the
// picture where the mask is white and keeps the page where it is black.
// The last call's sections stay for the next call of the same files; a
// picture too large to hold goes to the page a band of rows at a time.
#include "image_calls.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <list>

#include "gdi/dc.h"
#include "gdi/dc_draw.h"
#include "image_file.h"

namespace pxlprint {
namespace {

constexpr int kUnitsPerPoint = 100;
int Units(double points) { return int(std::lround(points * kUnitsPerPoint)); }

constexpr struct {
  const char* name;
  DWORD rop;
} kRops[] = {{"copy", SRCCOPY},       {"and", SRCAND},        {"or", SRCPAINT},
             {"xor", SRCINVERT},      {"notcopy", NOTSRCCOPY}, {"erase", 0x00440328}};
constexpr struct {
  const char* name;
  int mode;
} kModes[] = {{"blackonwhite", BLACKONWHITE}, {"whiteonblack", WHITEONBLACK}, {"coloroncolor", COLORONCOLOR},
              {"halftone", HALFTONE}};

bool IsOption(const std::string& w) {
  return w.rfind("rop=", 0) == 0 || w.rfind("stretch=", 0) == 0 || w.rfind("mask=", 0) == 0;
}

std::string Value(const std::vector<std::string>& words, const std::string& key) {
  for (const std::string& w : words) {
    if (w.rfind(key + "=", 0) == 0) return w.substr(key.size() + 1);
  }
  return {};
}

// The image file as written: the one word that is not an option.
std::string FileOf(const Drawing& d) {
  for (const std::string& w : d.raw) {
    std::string lower;
    for (char c : w) lower += char(std::tolower(static_cast<unsigned char>(c)));
    if (!IsOption(lower)) return w;
  }
  return {};
}

// A mask=FILE word as written, in any case.
bool IsMaskWord(const std::string& w) {
  if (w.size() <= 5) return false;
  std::string key;
  for (char c : w.substr(0, 5)) key += char(std::tolower(static_cast<unsigned char>(c)));
  return key == "mask=";
}

std::string MaskOf(const Drawing& d) {
  for (const std::string& w : d.raw) {
    if (IsMaskWord(w)) return w.substr(5);
  }
  return {};
}

std::string Names(bool rops) {
  std::string out;
  if (rops) {
    for (const auto& r : kRops) out += std::string(out.empty() ? "" : ", ") + r.name;
  } else {
    for (const auto& m : kModes) out += std::string(out.empty() ? "" : ", ") + m.name;
  }
  return out;
}

DWORD RopOf(const Drawing& d) {
  const std::string name = Value(d.words, "rop");
  for (const auto& r : kRops) {
    if (name == r.name) return r.rop;
  }
  return SRCCOPY;
}

int ModeOf(const Drawing& d) {
  const std::string name = Value(d.words, "stretch");
  for (const auto& m : kModes) {
    if (name == m.name) return m.mode;
  }
  return COLORONCOLOR;
}

bool Fail(const Drawing& d, const std::string& file, const std::string& why) {
  std::fprintf(stderr, "line %d: image '%s': %s\n", d.line, file.c_str(), why.c_str());
  return false;
}

// The mask as a 1-bit DIB: 1 where the mask file is light, 0 where dark,
// whatever its palette's order.
bool MaskBits(const DibImage& in, DibImage* out) {
  if (in.bitCount != 1 || in.palette.size() < 2) return false;
  auto light = [](const RGBQUAD& q) { return q.rgbRed * 299 + q.rgbGreen * 587 + q.rgbBlue * 114 >= 128 * 1000; };
  const bool flip = light(in.palette[0]) && !light(in.palette[1]);
  *out = in;
  out->palette = {{0, 0, 0, 0}, {255, 255, 255, 0}};
  if (flip) {
    for (BYTE& b : out->bits) b = BYTE(~b);
  }
  return true;
}

// A DIB section of a picture's size and colour table; null on failure.
HBITMAP NewSection(HDC memory, const DibImage& header, BYTE** bits) {
  const std::vector<BYTE> info = header.Info();
  void* memoryBits = nullptr;
  HBITMAP bm = CreateDIBSection(memory, reinterpret_cast<const BITMAPINFO*>(info.data()), DIB_RGB_COLORS,
                                &memoryBits, nullptr, 0);
  *bits = static_cast<BYTE*>(memoryBits);
  return bm;
}

// A DIB section holding a decoded picture (the mask); null on failure.
HBITMAP SectionOf(HDC memory, DibImage& image) {
  BYTE* bits = nullptr;
  HBITMAP bm = NewSection(memory, image, &bits);
  if (bm) std::memcpy(bits, image.bits.data(), image.bits.size());
  std::vector<BYTE>().swap(image.bits);
  return bm;
}

// A picture larger than this is never held whole: it is read a band of
// rows at a time into a section of one band, and each band is drawn as it
// is decoded, into its share of the box.
constexpr size_t kWholePictureBytes = 16u << 20;
constexpr size_t kBandBytes = 1u << 20;

// The picture and the mask of the last call, decoded in their DIB
// sections, with the identities of their files: a call that draws the same files (a
// logo or a letterhead on every page) draws them without decoding, and a
// picture of another file but the same size and colours is decoded into
// the memory of the one before. Only the last call's are kept, so that a
// document of many pictures holds one at a time. They live for the
// process, as the pictures an application keeps.
struct KeptPicture {
  FileIdentity file;
  bool mask = false;  // kept as a mask (its colours in a mask's order)
  DibImage header;    // size, depth and colours; no bits
  HBITMAP section = nullptr;
  BYTE* bits = nullptr;
};
std::list<KeptPicture>& Kept() {
  static auto* kept = new std::list<KeptPicture>;
  return *kept;
}

// The kept picture (or mask) of a file whose bytes are still those it was
// read from; null when none is.
const KeptPicture* FindKept(const std::string& file, bool mask) {
  for (KeptPicture& k : Kept()) {
    if (k.mask == mask && StillTheFile(&k.file, file)) return &k;
  }
  return nullptr;
}

bool SameLayout(const DibImage& a, const DibImage& b) { return a.Info() == b.Info(); }

// The call's memory DC, the sections it made for this call (deleted with
// it unless they are kept), and the kept pictures it draws.
struct PictureDc {
  HDC memory = nullptr;
  HBITMAP picture = nullptr;
  HBITMAP maskBitmap = nullptr;
  std::vector<HBITMAP> owned;
  ~PictureDc() {
    for (HBITMAP bm : owned) DeleteObject(bm);
    if (memory) DeleteDC(memory);
  }
  // Gives a section this call made over to the kept pictures.
  void Keep(HBITMAP bm, const FileIdentity& file, bool mask, const DibImage& header, BYTE* bits) {
    owned.erase(std::remove(owned.begin(), owned.end(), bm), owned.end());
    KeptPicture k{file, mask, header, bm, bits};
    k.header.bits.clear();
    k.header.place = nullptr;
    Kept().push_back(std::move(k));
  }
};

// The kept pictures this call does not draw go; one of them of the layout
// `like` (when given) is handed back to be decoded into, in the call's
// sections.
HBITMAP DropUnused(PictureDc& dc, const KeptPicture* a, const KeptPicture* b, const DibImage* like, BYTE** bits) {
  HBITMAP reused = nullptr;
  std::list<KeptPicture>& kept = Kept();
  for (auto it = kept.begin(); it != kept.end();) {
    if (&*it == a || &*it == b) {
      ++it;
      continue;
    }
    if (reused == nullptr && like != nullptr && SameLayout(it->header, *like)) {
      reused = it->section;
      *bits = it->bits;
      dc.owned.push_back(reused);
    } else {
      DeleteObject(it->section);
    }
    it = kept.erase(it);
  }
  return reused;
}

// Draws a large picture a band at a time: each band of rows is decoded
// into one section and stretched into its share of the box, the bands'
// edges where the whole picture's rows would fall.
bool DrawBands(HDC hdc, PictureDc& dc, PictureReader& reader, const Drawing& d, int x, int y, int w, int h,
               std::string* why) {
  DibImage band = reader.Header();
  const size_t stride = size_t(band.Stride());
  // Bands of a multiple of 16 rows: a JPEG's row groups end on them, and a
  // band the driver turns a quarter has rows of whole words.
  const int rows = int(std::min(std::max<size_t>(kBandBytes / stride / 16 * 16, 16), size_t(band.height)));
  band.height = rows;
  BYTE* bits = nullptr;
  HBITMAP section = NewSection(dc.memory, band, &bits);
  if (section == nullptr) {
    *why = "out of memory";
    return false;
  }
  dc.owned.push_back(section);
  const int height = reader.Header().height, width = reader.Header().width;
  auto edge = [&](int row) { return y + int((int64_t(h) * row + height / 2) / height); };
  HGDIOBJ old = SelectObject(dc.memory, section);
  const int mode = SetStretchBltMode(hdc, ModeOf(d));
  bool ok = true;
  for (int first = 0; ok && first < height; first += rows) {
    const int n = std::min(rows, height - first);
    if (!reader.ReadRows(n, bits, stride, why)) {
      ok = false;
    } else if (!StretchBlt(hdc, x, edge(first), w, edge(first + n) - edge(first), dc.memory, 0, 0, width, n,
                           RopOf(d))) {
      *why = "the printer's driver refused the blit";
      ok = false;
    }
  }
  if (mode) SetStretchBltMode(hdc, mode);
  SelectObject(dc.memory, old);
  return ok;
}

// Reads the picture into a section: a kept one of the same layout, or a
// new one. Keeps it when its file's identity is had.
bool ReadIntoSection(PictureDc& dc, PictureReader& reader, const KeptPicture* keepAlso, std::string* why) {
  const DibImage& header = reader.Header();
  BYTE* bits = nullptr;
  HBITMAP section = DropUnused(dc, keepAlso, nullptr, &header, &bits);
  if (section == nullptr) {
    section = NewSection(dc.memory, header, &bits);
    if (section == nullptr) {
      *why = "out of memory";
      return false;
    }
    dc.owned.push_back(section);
  }
  dc.picture = section;
  if (!reader.ReadRows(header.height, bits, size_t(header.Stride()), why)) return false;
  FileIdentity identity;
  std::string ignored;
  if (reader.Identity(&identity, &ignored)) dc.Keep(section, identity, false, header, bits);
  return true;
}

}  // namespace

std::string ImageRule(const Drawing& d) {
  size_t files = 0;
  for (const std::string& w : d.words) files += IsOption(w) ? 0 : 1;
  if (d.numbers.size() != 4 || !d.colours.empty() || files != 1) {
    return "image needs FILE LEFT TOP WIDTH HEIGHT [rop=NAME] [stretch=MODE] [mask=FILE]";
  }
  if (d.numbers[2] <= 0 || d.numbers[3] <= 0) return "image needs a width and height above 0 points";
  const std::string rop = Value(d.words, "rop"), mode = Value(d.words, "stretch");
  bool knownRop = rop.empty(), knownMode = mode.empty();
  for (const auto& r : kRops) knownRop = knownRop || rop == r.name;
  for (const auto& m : kModes) knownMode = knownMode || mode == m.name;
  if (!knownRop) return "unknown image rop '" + rop + "' (" + Names(true) + ")";
  if (!knownMode) return "unknown image stretch mode '" + mode + "' (" + Names(false) + ")";
  for (const std::string& w : d.words) {
    if (w == "mask=") return "image's mask= needs a file";
  }
  return {};
}

void ResolveImageFiles(Drawing* d, const std::string& folder) {
  const std::string file = FileOf(*d);
  for (std::string& w : d->raw) {
    const bool mask = IsMaskWord(w);
    const size_t at = mask ? 5 : 0;
    if ((mask || w == file) && w.size() > at && w[at] != '/') w = w.substr(0, at) + folder + "/" + w.substr(at);
  }
}

bool DrawImage(HDC hdc, const Drawing& d) {
  const std::string file = FileOf(d), maskFile = MaskOf(d);
  PictureDc dc;
  dc.memory = CreateCompatibleDC(hdc);
  if (dc.memory == nullptr) return Fail(d, file, "no memory DC");
  const KeptPicture* keptPicture = FindKept(file, false);
  const KeptPicture* keptMask = maskFile.empty() ? nullptr : FindKept(maskFile, true);
  DibImage image;
  std::string why;
  const int x = Units(d.numbers[0]), y = Units(d.numbers[1]), w = Units(d.numbers[2]), h = Units(d.numbers[3]);
  if (keptPicture) {
    image = keptPicture->header;
    dc.picture = keptPicture->section;
    DropUnused(dc, keptPicture, keptMask, nullptr, nullptr);
  } else {
    PictureReader reader;
    if (!reader.Open(file, &why)) return Fail(d, file, why);
    const DibImage& header = reader.Header();
    if (maskFile.empty() && reader.Streams() && size_t(header.Stride()) * size_t(header.height) > kWholePictureBytes) {
      DropUnused(dc, nullptr, nullptr, nullptr, nullptr);
      return DrawBands(hdc, dc, reader, d, x, y, w, h, &why) ? true : Fail(d, file, why);
    }
    image = header;
    if (!ReadIntoSection(dc, reader, keptMask, &why)) return Fail(d, file, why);
  }
  DibImage mask;
  if (!maskFile.empty()) {
    if (keptMask) {
      mask = keptMask->header;
      dc.maskBitmap = keptMask->section;
    } else {
      DibImage read;
      PictureReader reader;
      FileIdentity identity;
      std::string ignored;
      if (!reader.Open(maskFile, &why) || !ReadPicture(reader, &read, &why)) return Fail(d, maskFile, why);
      const bool identified = reader.Identity(&identity, &ignored);
      if (!MaskBits(read, &mask)) return Fail(d, maskFile, "a mask is a 1-bit image (a 1-bit gray or 2-colour PNG)");
      dc.maskBitmap = SectionOf(dc.memory, mask);
      if (dc.maskBitmap) {
        dc.owned.push_back(dc.maskBitmap);
        if (identified) dc.Keep(dc.maskBitmap, identity, true, mask, nullptr);
      }
    }
    if (mask.width != image.width || mask.height != image.height) {
      return Fail(d, maskFile,
                  "the mask is " + std::to_string(mask.width) + " x " + std::to_string(mask.height) +
                      " pixels, the image " + std::to_string(image.width) + " x " + std::to_string(image.height));
    }
  }
  HDC memory = dc.memory;
  HBITMAP picture = dc.picture, maskBitmap = dc.maskBitmap;
  bool ok = picture != nullptr && (maskFile.empty() || maskBitmap != nullptr);
  HGDIOBJ old = ok ? SelectObject(memory, picture) : nullptr;
  if (ok) {
    const int mode = SetStretchBltMode(hdc, ModeOf(d));
    if (maskBitmap) {
      // The memory DC's logical units are the page's, over the picture.
      SetMapMode(memory, MM_ANISOTROPIC);
      SetWindowExtEx(memory, w, h, nullptr);
      SetViewportExtEx(memory, image.width, image.height, nullptr);
      ok = MaskBlt(hdc, x, y, w, h, memory, 0, 0, maskBitmap, 0, 0, MAKEROP4(RopOf(d), 0x00AA0029));
    } else {
      ok = StretchBlt(hdc, x, y, w, h, memory, 0, 0, image.width, image.height, RopOf(d));
    }
    if (mode) SetStretchBltMode(hdc, mode);
    SelectObject(memory, old);
  }
  return ok ? true : Fail(d, file, "the printer's driver refused the blit");
}

}  // namespace pxlprint
