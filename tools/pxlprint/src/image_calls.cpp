// The "image" call of a page. The file is read into a DIB section selected
// into a memory DC, as an application holds a picture, and goes to the page
// with StretchBlt under the page's stretch mode; with a mask, the memory
// DC is mapped onto the box and MaskBlt draws the picture where the mask is
// white and keeps the page where it is black.
#include "image_calls.h"

#include <cmath>
#include <cstdio>
#include <cstring>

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

// The picture's memory DC and its DIB section, which the file is decoded
// straight into; both go when it ends.
struct PictureDc {
  HDC memory = nullptr;
  HBITMAP picture = nullptr;
  HBITMAP maskBitmap = nullptr;
  ~PictureDc() {
    if (picture) DeleteObject(picture);
    if (maskBitmap) DeleteObject(maskBitmap);
    if (memory) DeleteDC(memory);
  }
};

bool DrawImage(HDC hdc, const Drawing& d) {
  const std::string file = FileOf(d), maskFile = MaskOf(d);
  PictureDc dc;
  dc.memory = CreateCompatibleDC(hdc);
  if (dc.memory == nullptr) return Fail(d, file, "no memory DC");
  DibImage image, mask;
  image.place = [&dc](const DibImage& header) -> BYTE* {
    BYTE* bits = nullptr;
    dc.picture = NewSection(dc.memory, header, &bits);
    return dc.picture ? bits : nullptr;
  };
  std::string why;
  if (!ReadImageFile(file, &image, &why)) return Fail(d, file, why);
  if (!maskFile.empty()) {
    DibImage read;
    if (!ReadImageFile(maskFile, &read, &why)) return Fail(d, maskFile, why);
    if (!MaskBits(read, &mask)) return Fail(d, maskFile, "a mask is a 1-bit image (a 1-bit gray or 2-colour PNG)");
    if (mask.width != image.width || mask.height != image.height) {
      return Fail(d, maskFile,
                  "the mask is " + std::to_string(mask.width) + " x " + std::to_string(mask.height) +
                      " pixels, the image " + std::to_string(image.width) + " x " + std::to_string(image.height));
    }
    dc.maskBitmap = SectionOf(dc.memory, mask);
  }
  HDC memory = dc.memory;
  HBITMAP picture = dc.picture, maskBitmap = dc.maskBitmap;
  bool ok = picture != nullptr && (maskFile.empty() || maskBitmap != nullptr);
  HGDIOBJ old = ok ? SelectObject(memory, picture) : nullptr;
  const int x = Units(d.numbers[0]), y = Units(d.numbers[1]), w = Units(d.numbers[2]), h = Units(d.numbers[3]);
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
