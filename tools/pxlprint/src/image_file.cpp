// PNG and JPEG files into DIBs. Both libraries report errors by a jump out
// of their calls: each decoder declares everything it owns before its
// setjmp, so nothing is skipped when the jump comes back, and frees the
// library's state on the way out.
#include "image_file.h"

#include <algorithm>
#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>

#include <jpeglib.h>
#include <png.h>

namespace pxlprint {
namespace {

constexpr std::streamoff kMaxFileBytes = 256ll << 20;

std::string SizeError(uint64_t w, uint64_t h) {
  return "its size " + std::to_string(w) + " x " + std::to_string(h) + " pixels is beyond the limit of " +
         std::to_string(kMaxImageSide) + " pixels a side and " + std::to_string(kMaxImagePixels) + " pixels in all";
}

bool SizeFits(uint64_t w, uint64_t h) {
  return w > 0 && h > 0 && w <= kMaxImageSide && h <= kMaxImageSide && w * h <= kMaxImagePixels;
}

void Start(DibImage* image, int width, int height, int bitCount) {
  image->width = width;
  image->height = height;
  image->bitCount = bitCount;
  image->palette.clear();
  image->bits.clear();
}

// The memory the rows are written into, the placed memory or `bits`, with
// its pad bytes 0. Rows of 8 and 24 bits a pixel are written whole, so only
// the pads of placed memory are cleared; packed rows (1 and 4 bits) are
// written a bit field at a time into zeros. Null when the placed memory
// cannot be had.
BYTE* RowMemory(DibImage* image) {
  const size_t stride = size_t(image->Stride()), height = size_t(image->height);
  if (!image->place) {
    image->bits.assign(stride * height, 0);
    return image->bits.data();
  }
  BYTE* rows = image->place(*image);
  if (rows == nullptr) return nullptr;
  if (image->bitCount < 8) {
    std::memset(rows, 0, stride * height);
    return rows;
  }
  const size_t used = size_t(image->width) * size_t(image->bitCount / 8);
  for (size_t y = 0; used < stride && y < height; ++y) std::memset(rows + y * stride + used, 0, stride - used);
  return rows;
}

void GrayPalette(DibImage* image, int levels) {
  for (int i = 0; i < levels; ++i) {
    const BYTE v = BYTE(i * 255 / (levels - 1));
    image->palette.push_back({v, v, v, 0});
  }
}

// Stores pixel value v (an index or a gray of bitCount bits) at x of a row.
void PutIndex(BYTE* row, int bitCount, int x, unsigned v) {
  switch (bitCount) {
    case 1: row[x / 8] |= BYTE((v & 1) << (7 - x % 8)); break;
    case 4: row[x / 2] |= BYTE((v & 15) << (x % 2 ? 0 : 4)); break;
    default: row[x] = BYTE(v);
  }
}

// Mixes a colour of opacity `alpha` with white.
BYTE OverWhite(unsigned c, unsigned alpha) { return BYTE((c * alpha + 255 * (255 - alpha) + 127) / 255); }

// PNG.

struct PngSource {
  const std::vector<BYTE>* bytes;
  size_t at;
};

// Kept where libpng holds a pointer to it, so it is in memory when the
// jump comes back.
struct PngErrors {
  char message[240];
  bool refused;  // the message is a refusal of a readable file
};

void PngRead(png_structp png, png_bytep out, png_size_t n) {
  auto* src = static_cast<PngSource*>(png_get_io_ptr(png));
  if (n > src->bytes->size() - src->at) png_error(png, "the file ends early");
  std::memcpy(out, src->bytes->data() + src->at, n);
  src->at += n;
}

void PngError(png_structp png, png_const_charp message) {
  auto* errors = static_cast<PngErrors*>(png_get_error_ptr(png));
  std::snprintf(errors->message, sizeof errors->message, "%s", message);
  png_longjmp(png, 1);
}

void PngWarning(png_structp, png_const_charp) {}

bool ReadPng(const std::vector<BYTE>& bytes, DibImage* image, std::string* error) {
  PngErrors errors{};
  PngSource source{&bytes, 0};
  png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, &errors, PngError, PngWarning);
  png_infop info = png ? png_create_info_struct(png) : nullptr;
  std::vector<BYTE> pixels;
  std::vector<png_bytep> rows;
  if (info == nullptr) {
    png_destroy_read_struct(&png, nullptr, nullptr);
    *error = "out of memory";
    return false;
  }
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_read_struct(&png, &info, nullptr);
    *error = errors.refused ? std::string(errors.message) : std::string("damaged PNG: ") + errors.message;
    return false;
  }
  png_set_read_fn(png, &source, PngRead);
  png_read_info(png, info);
  const png_uint_32 width = png_get_image_width(png, info), height = png_get_image_height(png, info);
  // Refused before any row is allocated.
  if (!SizeFits(width, height)) {
    errors.refused = true;
    std::snprintf(errors.message, sizeof errors.message, "%s", SizeError(width, height).c_str());
    png_longjmp(png, 1);
  }
  const int colorType = png_get_color_type(png, info);
  const int depth = png_get_bit_depth(png, info);
  const bool transparent = png_get_valid(png, info, PNG_INFO_tRNS) != 0;
  png_set_strip_16(png);
  png_set_interlace_handling(png);
  enum class Kind { kIndexed, kGray, kGrayAlpha, kRgb, kRgbAlpha } kind;
  int bitCount = 8;
  if (colorType == PNG_COLOR_TYPE_PALETTE) {
    kind = Kind::kIndexed;
    bitCount = depth == 1 ? 1 : depth <= 4 ? 4 : 8;
    png_set_packing(png);  // one byte an index
  } else if (colorType == PNG_COLOR_TYPE_GRAY && !transparent) {
    kind = Kind::kGray;
    bitCount = depth == 1 ? 1 : depth <= 4 ? 4 : 8;
    png_set_packing(png);  // one byte a gray, of `depth` bits
  } else if (colorType == PNG_COLOR_TYPE_GRAY || colorType == PNG_COLOR_TYPE_GRAY_ALPHA) {
    kind = Kind::kGrayAlpha;
    png_set_expand_gray_1_2_4_to_8(png);
    if (transparent) png_set_tRNS_to_alpha(png);
  } else {
    kind = colorType == PNG_COLOR_TYPE_RGB && !transparent ? Kind::kRgb : Kind::kRgbAlpha;
    if (transparent) png_set_tRNS_to_alpha(png);
  }
  png_read_update_info(png, info);
  const size_t rowBytes = png_get_rowbytes(png, info);
  pixels.resize(rowBytes * height);
  rows.resize(height);
  for (png_uint_32 y = 0; y < height; ++y) rows[y] = pixels.data() + y * rowBytes;
  png_read_image(png, rows.data());
  png_read_end(png, nullptr);

  Start(image, int(width), int(height), kind == Kind::kRgb || kind == Kind::kRgbAlpha ? 24 : bitCount);
  if (kind == Kind::kIndexed) {
    png_colorp colours = nullptr;
    int count = 0;
    png_get_PLTE(png, info, &colours, &count);
    png_bytep alpha = nullptr;
    int alphas = 0;
    if (transparent) png_get_tRNS(png, info, &alpha, &alphas, nullptr);
    for (int i = 0; i < count; ++i) {
      const unsigned a = i < alphas ? alpha[i] : 255;
      image->palette.push_back(
          {OverWhite(colours[i].blue, a), OverWhite(colours[i].green, a), OverWhite(colours[i].red, a), 0});
    }
  } else if (kind == Kind::kGray) {
    GrayPalette(image, depth == 1 ? 2 : depth == 2 ? 4 : depth == 4 ? 16 : 256);
  } else if (kind == Kind::kGrayAlpha) {
    GrayPalette(image, 256);
  }
  png_destroy_read_struct(&png, &info, nullptr);

  BYTE* base = RowMemory(image);
  if (base == nullptr) {
    *error = "out of memory";
    return false;
  }
  const int stride = image->Stride();
  for (png_uint_32 y = 0; y < height; ++y) {
    const BYTE* in = pixels.data() + y * rowBytes;
    BYTE* out = base + size_t(y) * size_t(stride);
    for (png_uint_32 x = 0; x < width; ++x) {
      switch (kind) {
        case Kind::kIndexed:
        case Kind::kGray: PutIndex(out, bitCount, int(x), in[x]); break;
        case Kind::kGrayAlpha: out[x] = OverWhite(in[2 * x], in[2 * x + 1]); break;
        case Kind::kRgb:
          out[3 * x] = in[3 * x + 2], out[3 * x + 1] = in[3 * x + 1], out[3 * x + 2] = in[3 * x];
          break;
        case Kind::kRgbAlpha: {
          const unsigned a = in[4 * x + 3];
          out[3 * x] = OverWhite(in[4 * x + 2], a);
          out[3 * x + 1] = OverWhite(in[4 * x + 1], a);
          out[3 * x + 2] = OverWhite(in[4 * x], a);
        }
      }
    }
  }
  return true;
}

// JPEG.

struct JpegErrors {
  jpeg_error_mgr manager;
  std::jmp_buf jump;
  char refusal[240];  // a readable file refused, rather than a damaged one
  char warning[JMSG_LENGTH_MAX];  // the first warning: damaged data libjpeg read past
};

void JpegExit(j_common_ptr cinfo) {
  std::longjmp(reinterpret_cast<JpegErrors*>(cinfo->err)->jump, 1);
}

void JpegMessage(j_common_ptr cinfo) {
  auto* errors = reinterpret_cast<JpegErrors*>(cinfo->err);
  if (errors->warning[0] == '\0') (*cinfo->err->format_message)(cinfo, errors->warning);
}

bool ReadJpeg(const std::vector<BYTE>& bytes, DibImage* image, std::string* error) {
  jpeg_decompress_struct cinfo{};
  JpegErrors errors{};
  cinfo.err = jpeg_std_error(&errors.manager);
  errors.manager.error_exit = JpegExit;
  errors.manager.output_message = JpegMessage;
  if (setjmp(errors.jump)) {
    char message[JMSG_LENGTH_MAX] = {};
    (*cinfo.err->format_message)(reinterpret_cast<j_common_ptr>(&cinfo), message);
    jpeg_destroy_decompress(&cinfo);
    *error = errors.refusal[0] ? std::string(errors.refusal) : std::string("damaged JPEG: ") + message;
    return false;
  }
  jpeg_create_decompress(&cinfo);
  jpeg_mem_src(&cinfo, bytes.data(), static_cast<unsigned long>(bytes.size()));
  jpeg_read_header(&cinfo, TRUE);
  std::string refusal;
  if (cinfo.jpeg_color_space == JCS_CMYK || cinfo.jpeg_color_space == JCS_YCCK) {
    refusal = "a CMYK JPEG is not taken; save it as RGB or gray";
  } else if (!SizeFits(cinfo.image_width, cinfo.image_height)) {
    refusal = SizeError(cinfo.image_width, cinfo.image_height);
  }
  if (!refusal.empty()) {
    std::snprintf(errors.refusal, sizeof errors.refusal, "%s", refusal.c_str());
    jpeg_destroy_decompress(&cinfo);
    *error = errors.refusal;
    return false;
  }
  const bool gray = cinfo.jpeg_color_space == JCS_GRAYSCALE;
  // Colour comes out in the DIB's own order (blue, green, red), so the rows
  // are decoded straight into the picture's memory.
  cinfo.out_color_space = gray ? JCS_GRAYSCALE : JCS_EXT_BGR;
  jpeg_start_decompress(&cinfo);
  Start(image, int(cinfo.output_width), int(cinfo.output_height), gray ? 8 : 24);
  if (gray) GrayPalette(image, 256);
  BYTE* base = RowMemory(image);
  if (base == nullptr) {
    jpeg_destroy_decompress(&cinfo);
    *error = "out of memory";
    return false;
  }
  const size_t stride = size_t(image->Stride());
  while (cinfo.output_scanline < cinfo.output_height) {
    // As many rows a call as the decoder gives at once (its row group).
    JSAMPROW rows[4];
    const JDIMENSION at = cinfo.output_scanline;
    const JDIMENSION count = std::min<JDIMENSION>(4, cinfo.output_height - at);
    for (JDIMENSION i = 0; i < count; ++i) rows[i] = base + (size_t(at) + i) * stride;
    if (jpeg_read_scanlines(&cinfo, rows, count) == 0) break;
  }
  jpeg_finish_decompress(&cinfo);
  const bool warned = errors.manager.num_warnings > 0;
  jpeg_destroy_decompress(&cinfo);
  // libjpeg fills what a damaged or cut scan lacks with gray and warns: a
  // picture with holes is not printed as if it were whole.
  if (warned) {
    *error = std::string("damaged JPEG: ") + errors.warning;
    return false;
  }
  return true;
}

}  // namespace

std::vector<BYTE> DibImage::Info() const {
  std::vector<BYTE> out(sizeof(BITMAPINFOHEADER) + std::max<size_t>(palette.size(), 1) * sizeof(RGBQUAD));
  BITMAPINFOHEADER h{};
  h.biSize = sizeof h;
  h.biWidth = width;
  h.biHeight = -height;
  h.biPlanes = 1;
  h.biBitCount = WORD(bitCount);
  h.biCompression = BI_RGB;
  h.biClrUsed = DWORD(palette.size());
  std::memcpy(out.data(), &h, sizeof h);
  if (!palette.empty()) std::memcpy(out.data() + sizeof h, palette.data(), palette.size() * sizeof(RGBQUAD));
  return out;
}

namespace {

// The pictures read last, as their files' bytes and what they decoded to: a
// document that prints the same picture on every page (a letterhead, a
// logo) decodes it once. A file whose bytes changed decodes afresh.
struct DecodedPicture {
  std::vector<BYTE> file;
  int width = 0, height = 0, bitCount = 0;
  std::vector<RGBQUAD> palette;
  std::vector<BYTE> rows;  // Stride() x height
};
constexpr size_t kKeptPictures = 2;                // a picture and its mask
constexpr size_t kMaxKeptPictureBytes = 64u << 20;  // larger ones decode each time
std::vector<DecodedPicture>& KeptPictures() {
  static std::vector<DecodedPicture> kept;
  return kept;
}

bool FromKept(const std::vector<BYTE>& bytes, DibImage* image, std::string* error, bool* found) {
  std::vector<DecodedPicture>& kept = KeptPictures();
  auto it = std::find_if(kept.begin(), kept.end(), [&](const DecodedPicture& p) { return p.file == bytes; });
  *found = it != kept.end();
  if (!*found) return false;
  image->width = it->width;
  image->height = it->height;
  image->bitCount = it->bitCount;
  image->palette = it->palette;
  BYTE* rows = nullptr;
  if (image->place) {
    rows = image->place(*image);
    if (rows == nullptr) {
      *error = "out of memory";
      return false;
    }
  } else {
    image->bits.resize(it->rows.size());
    rows = image->bits.data();
  }
  std::memcpy(rows, it->rows.data(), it->rows.size());
  std::rotate(kept.begin(), it, it + 1);  // the most recent first
  return true;
}

void Keep(std::vector<BYTE>&& bytes, const DibImage& image, const BYTE* rows) {
  const size_t size = size_t(image.Stride()) * size_t(image.height);
  if (rows == nullptr || size + bytes.size() > kMaxKeptPictureBytes) return;
  std::vector<DecodedPicture>& kept = KeptPictures();
  if (kept.size() == kKeptPictures) kept.pop_back();
  DecodedPicture p{std::move(bytes), image.width, image.height, image.bitCount, image.palette,
                   std::vector<BYTE>(rows, rows + size)};
  kept.insert(kept.begin(), std::move(p));
}

}  // namespace

bool ReadImageFile(const std::string& path, DibImage* image, std::string* error) {
  std::ifstream in(path, std::ios::binary | std::ios::ate);
  if (!in) {
    *error = "cannot open the file";
    return false;
  }
  const std::streamoff size = in.tellg();
  if (size > kMaxFileBytes) {
    *error = "the file is larger than " + std::to_string(kMaxFileBytes >> 20) + " MiB";
    return false;
  }
  in.seekg(0);
  std::vector<BYTE> bytes(size_t(std::max<std::streamoff>(size, 0)));
  if (!in.read(reinterpret_cast<char*>(bytes.data()), std::streamsize(bytes.size()))) {
    *error = "cannot read the file";
    return false;
  }
  bool found = false;
  const bool kept = FromKept(bytes, image, error, &found);
  if (found) return kept;
  // The rows land in the placed memory, or in `bits`.
  BYTE* placed = nullptr;
  const std::function<BYTE*(const DibImage&)> place = image->place;
  if (place) image->place = [&placed, &place](const DibImage& header) { return placed = place(header); };
  const bool read = ReadImageBytes(bytes, image, error);
  image->place = place;
  if (read) Keep(std::move(bytes), *image, placed ? placed : image->bits.empty() ? nullptr : image->bits.data());
  return read;
}

bool ReadImageBytes(const std::vector<BYTE>& bytes, DibImage* image, std::string* error) {
  static constexpr BYTE kPng[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  if (bytes.size() >= 8 && std::memcmp(bytes.data(), kPng, 8) == 0) return ReadPng(bytes, image, error);
  if (bytes.size() >= 3 && bytes[0] == 0xFF && bytes[1] == 0xD8 && bytes[2] == 0xFF) return ReadJpeg(bytes, image, error);
  *error = bytes.empty() ? "the file is empty" : "neither a PNG nor a JPEG file";
  return false;
}

}  // namespace pxlprint
