// PNG and JPEG files into DIBs, a band of rows at a time. Both libraries
// report errors by a jump out of their calls: each call that may jump sets
// its mark first and makes nothing after it that the jump would skip (the
// decoders' state lives in their records, which the reader frees), so a
// jump leaves nothing behind.
#include "image_file.h"

#include <sys/stat.h>

#include <algorithm>
#include <csetjmp>
#include <cstdio>
#include <cstring>

#include <jpeglib.h>
// After jpeglib.h, which it needs first.
#include <jerror.h>
#include <png.h>
#include <sodium.h>

#include "kernel/clock.h"

namespace pxlprint {

namespace {

constexpr uint64_t kMaxFileBytes = 256ull << 20;
constexpr size_t kPieceBytes = 64 << 10;  // what is read of a file at a time
constexpr char kCannotRead[] = "cannot read the file";

std::string SizeError(uint64_t w, uint64_t h) {
  return "its size " + std::to_string(w) + " x " + std::to_string(h) + " pixels is beyond the limit of " +
         std::to_string(kMaxImageSide) + " pixels a side and " + std::to_string(kMaxImagePixels) + " pixels in all";
}

bool SizeFits(uint64_t w, uint64_t h) {
  return w > 0 && h > 0 && w <= kMaxImageSide && h <= kMaxImageSide && w * h <= kMaxImagePixels;
}

void GrayPalette(DibImage* image, int levels) {
  for (int i = 0; i < levels; ++i) {
    const BYTE v = BYTE(i * 255 / (levels - 1));
    image->palette.push_back({v, v, v, 0});
  }
}

// Clears what lies past a row's pixels: the unused bits of its last byte
// and the pad bytes up to the DIB's stride.
void ClearPad(BYTE* row, const DibImage& h) {
  const size_t bits = size_t(h.width) * size_t(h.bitCount), stride = size_t(h.Stride());
  if (bits % 8 != 0) row[bits / 8] &= BYTE(0xFF << (8 - bits % 8));
  const size_t used = (bits + 7) / 8;
  if (used < stride) std::memset(row + used, 0, stride - used);
}

// Mixes a colour of opacity `alpha` with white.
BYTE OverWhite(unsigned c, unsigned alpha) { return BYTE((c * alpha + 255 * (255 - alpha) + 127) / 255); }

}  // namespace

// The file's bytes in pieces, each added to the file's digest as it is read
// when the file is digested; or bytes in memory, in one piece.
struct PictureReader::Source {
  FILE* file = nullptr;
  std::unique_ptr<BYTE[]> buffer;
  const BYTE* memory = nullptr;
  uint64_t size = 0;   // the file's size when opened, or the bytes'
  uint64_t read = 0;   // of the file, so far
  const BYTE* next = nullptr;  // the current piece's unread bytes
  size_t left = 0;
  bool ended = false;
  bool failed = false;  // a read of the file failed
  FileIdentity identity;
  crypto_generichash_state hash;

  ~Source() {
    if (file) std::fclose(file);
  }

  // The next piece; false at the end of the bytes (or when a read fails).
  bool Refill() {
    if (ended) return false;
    if (file == nullptr) {
      next = memory, left = size_t(size), ended = true;
      return left > 0;
    }
    const size_t n = std::fread(buffer.get(), 1, kPieceBytes, file);
    if (n == 0) {
      failed = std::ferror(file) != 0;
      ended = true;
      left = 0;
      return false;
    }
    if (identity.digested) crypto_generichash_update(&hash, buffer.get(), n);
    read += n;
    next = buffer.get(), left = n;
    return true;
  }

  // Copies the next `n` bytes; false when the bytes end first.
  bool Read(BYTE* out, size_t n) {
    while (n > 0) {
      if (left == 0 && !Refill()) return false;
      const size_t take = std::min(n, left);
      std::memcpy(out, next, take);
      out += take, next += take, left -= take, n -= take;
    }
    return true;
  }
};

struct PictureReader::Decoder {
  virtual ~Decoder() = default;
  virtual bool Streams() const { return true; }
  virtual bool ReadRows(const DibImage& h, int first, int count, BYTE* rows, size_t stride, std::string* error) = 0;
};

namespace {

// PNG.

// Kept where libpng holds a pointer to it, so it is in memory when the
// jump comes back.
struct PngErrors {
  char message[240];
  bool refused;  // the message is a refusal of a readable file
};

void PngError(png_structp png, png_const_charp message) {
  auto* errors = static_cast<PngErrors*>(png_get_error_ptr(png));
  std::snprintf(errors->message, sizeof errors->message, "%s", message);
  png_longjmp(png, 1);
}

void PngWarning(png_structp, png_const_charp) {}

void PngRead(png_structp png, png_bytep out, png_size_t n) {
  auto* source = static_cast<PictureReader::Source*>(png_get_io_ptr(png));
  if (!source->Read(out, n)) {
    if (source->failed) static_cast<PngErrors*>(png_get_error_ptr(png))->refused = true;
    png_error(png, source->failed ? kCannotRead : "the file ends early");
  }
}

// How libpng's rows become the DIB's: as they are (the DIB's own layout),
// or converted: alpha mixed with white, 2-bit pixels widened to 4.
enum class PngKind { kAsIs, kTwoBits, kGrayAlpha, kRgbAlpha };

class PngDecoder : public PictureReader::Decoder {
 public:
  ~PngDecoder() override { png_destroy_read_struct(&png_, &info_, nullptr); }

  bool Open(PictureReader::Source* source, DibImage* h, std::string* error) {
    png_ = png_create_read_struct(PNG_LIBPNG_VER_STRING, &errors_, PngError, PngWarning);
    info_ = png_ ? png_create_info_struct(png_) : nullptr;
    if (info_ == nullptr) {
      *error = "out of memory";
      return false;
    }
    if (setjmp(png_jmpbuf(png_))) return Failed(error);
    png_set_read_fn(png_, source, PngRead);
    // Every chunk's CRC checks the file's bytes, the image data's too; the
    // image data's second checksum (over what it inflates to) adds nothing
    // a damaged file could slip past, and costs a pass over the picture.
    png_set_option(png_, PNG_IGNORE_ADLER32, PNG_OPTION_ON);
    png_read_info(png_, info_);
    const png_uint_32 width = png_get_image_width(png_, info_), height = png_get_image_height(png_, info_);
    // Refused before any row is allocated.
    if (!SizeFits(width, height)) {
      errors_.refused = true;
      std::snprintf(errors_.message, sizeof errors_.message, "%s", SizeError(width, height).c_str());
      png_longjmp(png_, 1);
    }
    const int colorType = png_get_color_type(png_, info_);
    const int depth = png_get_bit_depth(png_, info_);
    const bool transparent = png_get_valid(png_, info_, PNG_INFO_tRNS) != 0;
    interlaced_ = png_get_interlace_type(png_, info_) != PNG_INTERLACE_NONE;
    png_set_strip_16(png_);
    png_set_interlace_handling(png_);
    h->width = int(width);
    h->height = int(height);
    h->bitCount = 8;
    if (colorType == PNG_COLOR_TYPE_PALETTE || (colorType == PNG_COLOR_TYPE_GRAY && !transparent)) {
      // Indices or grays of 1, 4 and 8 bits are packed as a DIB packs them;
      // 2-bit ones come a byte each and are widened to 4 bits.
      h->bitCount = depth == 1 ? 1 : depth <= 4 ? 4 : 8;
      if (depth == 2) {
        png_set_packing(png_);
        kind_ = PngKind::kTwoBits;
      }
    } else if (colorType == PNG_COLOR_TYPE_GRAY || colorType == PNG_COLOR_TYPE_GRAY_ALPHA) {
      kind_ = PngKind::kGrayAlpha;
      png_set_expand_gray_1_2_4_to_8(png_);
      if (transparent) png_set_tRNS_to_alpha(png_);
    } else if (colorType == PNG_COLOR_TYPE_RGB && !transparent) {
      png_set_bgr(png_);  // the DIB's order: blue, green, red
      h->bitCount = 24;
    } else {
      kind_ = PngKind::kRgbAlpha;
      if (transparent) png_set_tRNS_to_alpha(png_);
      h->bitCount = 24;
    }
    png_read_update_info(png_, info_);
    rowBytes_ = png_get_rowbytes(png_, info_);
    if (colorType == PNG_COLOR_TYPE_PALETTE) {
      png_colorp colours = nullptr;
      int count = 0;
      png_get_PLTE(png_, info_, &colours, &count);
      png_bytep alpha = nullptr;
      int alphas = 0;
      if (transparent) png_get_tRNS(png_, info_, &alpha, &alphas, nullptr);
      for (int i = 0; i < count; ++i) {
        const unsigned a = i < alphas ? alpha[i] : 255;
        h->palette.push_back(
            {OverWhite(colours[i].blue, a), OverWhite(colours[i].green, a), OverWhite(colours[i].red, a), 0});
      }
    } else if (kind_ == PngKind::kGrayAlpha) {
      GrayPalette(h, 256);
    } else if (h->bitCount <= 8) {
      GrayPalette(h, depth == 1 ? 2 : depth == 2 ? 4 : depth == 4 ? 16 : 256);
    }
    return true;
  }

  bool Streams() const override { return !interlaced_; }

  bool ReadRows(const DibImage& h, int first, int count, BYTE* rows, size_t stride, std::string* error) override {
    if (setjmp(png_jmpbuf(png_))) return Failed(error);
    const bool last = first + count == h.height;
    if (!interlaced_) {
      if (kind_ != PngKind::kAsIs) scratch_.resize(rowBytes_);
      for (int y = 0; y < count; ++y) {
        BYTE* out = rows + size_t(y) * stride;
        if (kind_ == PngKind::kAsIs) {
          png_read_row(png_, out, nullptr);
          ClearPad(out, h);
        } else {
          png_read_row(png_, scratch_.data(), nullptr);
          Convert(h, scratch_.data(), out);
        }
      }
      if (last) png_read_end(png_, nullptr);
      return true;
    }
    // The passes of an interlaced picture fill every row in turn: the whole
    // picture is decoded at once, into the caller's memory when it takes
    // the whole picture as the DIB lays it out, else into memory of its own.
    if (!decoded_) {
      const bool direct = first == 0 && last && kind_ == PngKind::kAsIs;
      if (!direct) scratch_.resize(rowBytes_ * size_t(h.height));
      pointers_.resize(size_t(h.height));
      for (int y = 0; y < h.height; ++y) {
        pointers_[size_t(y)] = direct ? rows + size_t(y) * stride : scratch_.data() + size_t(y) * rowBytes_;
      }
      png_read_image(png_, pointers_.data());
      png_read_end(png_, nullptr);
      decoded_ = true;
      if (direct) {
        for (int y = 0; y < count; ++y) ClearPad(rows + size_t(y) * stride, h);
        return true;
      }
    }
    for (int y = 0; y < count; ++y) Convert(h, scratch_.data() + size_t(first + y) * rowBytes_, rows + size_t(y) * stride);
    return true;
  }

 private:
  bool Failed(std::string* error) {
    *error = errors_.refused ? std::string(errors_.message) : std::string("damaged PNG: ") + errors_.message;
    return false;
  }

  // One of libpng's rows into the DIB's row.
  void Convert(const DibImage& h, const BYTE* in, BYTE* out) const {
    const size_t width = size_t(h.width);
    switch (kind_) {
      case PngKind::kAsIs: std::memcpy(out, in, rowBytes_); break;
      case PngKind::kTwoBits:
        for (size_t x = 0; x < width; x += 2) {
          out[x / 2] = BYTE((in[x] & 15) << 4 | (x + 1 < width ? in[x + 1] & 15 : 0));
        }
        break;
      case PngKind::kGrayAlpha:
        for (size_t x = 0; x < width; ++x) out[x] = OverWhite(in[2 * x], in[2 * x + 1]);
        break;
      case PngKind::kRgbAlpha:
        for (size_t x = 0; x < width; ++x, in += 4, out += 3) {
          const unsigned a = in[3];
          out[0] = OverWhite(in[2], a);
          out[1] = OverWhite(in[1], a);
          out[2] = OverWhite(in[0], a);
        }
        out -= 3 * width;
        break;
    }
    ClearPad(out, h);
  }

  PngErrors errors_{};
  png_structp png_ = nullptr;
  png_infop info_ = nullptr;
  PngKind kind_ = PngKind::kAsIs;
  bool interlaced_ = false;
  bool decoded_ = false;  // an interlaced picture's passes are read
  size_t rowBytes_ = 0;
  std::vector<BYTE> scratch_;  // a row to convert, or an interlaced picture
  std::vector<png_bytep> pointers_;
};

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

// libjpeg's source of the file's pieces. Past the end it warns (the file
// is cut short) and gives an end-of-image marker, as libjpeg's own sources
// do.
struct JpegSource {
  jpeg_source_mgr pub;
  PictureReader::Source* source;
};

void JpegInit(j_decompress_ptr) {}
void JpegTerm(j_decompress_ptr) {}

boolean JpegFill(j_decompress_ptr cinfo) {
  auto* src = reinterpret_cast<JpegSource*>(cinfo->src);
  PictureReader::Source* source = src->source;
  if (source->left > 0 || source->Refill()) {
    src->pub.next_input_byte = source->next;
    src->pub.bytes_in_buffer = source->left;
    source->next += source->left;
    source->left = 0;
    return TRUE;
  }
  if (source->failed) {
    auto* errors = reinterpret_cast<JpegErrors*>(cinfo->err);
    std::snprintf(errors->refusal, sizeof errors->refusal, "%s", kCannotRead);
    ERREXIT(cinfo, JERR_FILE_READ);
  }
  static const JOCTET kEnd[2] = {0xFF, JPEG_EOI};
  WARNMS(cinfo, JWRN_JPEG_EOF);
  src->pub.next_input_byte = kEnd;
  src->pub.bytes_in_buffer = 2;
  return TRUE;
}

void JpegSkip(j_decompress_ptr cinfo, long bytes) {
  jpeg_source_mgr* src = cinfo->src;
  while (bytes > 0 && size_t(bytes) > src->bytes_in_buffer) {
    bytes -= long(src->bytes_in_buffer);
    JpegFill(cinfo);
  }
  if (bytes > 0) {
    src->next_input_byte += bytes;
    src->bytes_in_buffer -= size_t(bytes);
  }
}

class JpegDecoder : public PictureReader::Decoder {
 public:
  ~JpegDecoder() override {
    if (created_) jpeg_destroy_decompress(&cinfo_);
  }

  bool Open(PictureReader::Source* source, DibImage* h, std::string* error) {
    cinfo_.err = jpeg_std_error(&errors_.manager);
    errors_.manager.error_exit = JpegExit;
    errors_.manager.output_message = JpegMessage;
    if (setjmp(errors_.jump)) return Failed(error);
    jpeg_create_decompress(&cinfo_);
    created_ = true;
    source_.pub = {};
    source_.pub.init_source = JpegInit;
    source_.pub.fill_input_buffer = JpegFill;
    source_.pub.skip_input_data = JpegSkip;
    source_.pub.resync_to_restart = jpeg_resync_to_restart;
    source_.pub.term_source = JpegTerm;
    source_.source = source;
    cinfo_.src = &source_.pub;
    jpeg_read_header(&cinfo_, TRUE);
    if (cinfo_.jpeg_color_space == JCS_CMYK || cinfo_.jpeg_color_space == JCS_YCCK) {
      *error = "a CMYK JPEG is not taken; save it as RGB or gray";
      return false;
    }
    if (!SizeFits(cinfo_.image_width, cinfo_.image_height)) {
      *error = SizeError(cinfo_.image_width, cinfo_.image_height);
      return false;
    }
    const bool gray = cinfo_.jpeg_color_space == JCS_GRAYSCALE;
    // Colour comes out in the DIB's own order (blue, green, red), so the
    // rows are decoded straight into the caller's memory.
    cinfo_.out_color_space = gray ? JCS_GRAYSCALE : JCS_EXT_BGR;
    jpeg_start_decompress(&cinfo_);
    h->width = int(cinfo_.output_width);
    h->height = int(cinfo_.output_height);
    h->bitCount = gray ? 8 : 24;
    if (gray) GrayPalette(h, 256);
    return true;
  }

  bool ReadRows(const DibImage& h, int first, int count, BYTE* rows, size_t stride, std::string* error) override {
    if (setjmp(errors_.jump)) return Failed(error);
    for (int done = 0; done < count;) {
      // As many rows a call as the decoder gives at once (its row group).
      JSAMPROW at[16];
      const int n = std::min(count - done, 16);
      for (int i = 0; i < n; ++i) at[i] = rows + size_t(done + i) * stride;
      const int got = int(jpeg_read_scanlines(&cinfo_, at, JDIMENSION(n)));
      if (got == 0) ERREXIT(&cinfo_, JERR_BAD_STATE);
      for (int i = 0; i < got; ++i) ClearPad(at[i], h);
      done += got;
    }
    if (first + count == h.height) jpeg_finish_decompress(&cinfo_);
    // libjpeg fills what a damaged or cut scan lacks with gray and warns: a
    // picture with holes is not printed as if it were whole.
    if (errors_.manager.num_warnings > 0) {
      *error = std::string("damaged JPEG: ") + errors_.warning;
      return false;
    }
    return true;
  }

 private:
  bool Failed(std::string* error) {
    char message[JMSG_LENGTH_MAX] = {};
    (*cinfo_.err->format_message)(reinterpret_cast<j_common_ptr>(&cinfo_), message);
    *error = errors_.refusal[0] ? std::string(errors_.refusal) : std::string("damaged JPEG: ") + message;
    return false;
  }

  jpeg_decompress_struct cinfo_{};
  JpegErrors errors_{};
  JpegSource source_{};
  bool created_ = false;
};

// How long after a change a file's times are taken to tell any later
// change: longer than the coarsest step file systems keep them in.
constexpr int64_t kSettledNanoseconds = 3'000'000'000;

int64_t Nanoseconds(const timespec& t) { return int64_t(t.tv_sec) * 1'000'000'000 + t.tv_nsec; }

FileIdentity IdentityOf(const struct stat& st) {
  FileIdentity id;
  id.size = uint64_t(std::max<off_t>(st.st_size, 0));
  id.device = uint64_t(st.st_dev);
  id.inode = uint64_t(st.st_ino);
  id.modified = Nanoseconds(st.st_mtim);
  id.changed = Nanoseconds(st.st_ctim);
  return id;
}

// Whether the file's times lie far enough before the clock's now (the
// system's, which a test may set).
bool Settled(const FileIdentity& id) {
  SYSTEMTIME st{};
  GetSystemTime(&st);
  FILETIME ft{};
  SystemTimeToFileTime(&st, &ft);
  constexpr int64_t kFrom1601 = 116444736000000000;  // 100 ns steps from 1601 to 1970
  const int64_t now = (int64_t(uint64_t(ft.dwHighDateTime) << 32 | ft.dwLowDateTime) - kFrom1601) * 100;
  return now - std::max(id.modified, id.changed) >= kSettledNanoseconds;
}

// Opens `path` for reading in pieces, digested unless its times settled
// before it was opened (a digest whatever they are, with `digest`); false
// with a message.
bool OpenFile(const std::string& path, PictureReader::Source* source, bool digest, std::string* error) {
  static const bool ready = sodium_init() >= 0;
  source->file = std::fopen(path.c_str(), "rb");
  struct stat st {};
  if (!ready || source->file == nullptr || ::fstat(fileno(source->file), &st) != 0) {
    *error = "cannot open the file";
    return false;
  }
  source->identity = IdentityOf(st);
  source->size = source->identity.size;
  if (source->size > kMaxFileBytes) {
    *error = "the file is larger than " + std::to_string(kMaxFileBytes >> 20) + " MiB";
    return false;
  }
  source->buffer.reset(new BYTE[kPieceBytes]);
  source->identity.digested = digest || !Settled(source->identity);
  if (source->identity.digested) crypto_generichash_init(&source->hash, nullptr, 0, source->identity.hash.size());
  return true;
}

// Reads what is left of a file opened by OpenFile and gives its identity.
bool FinishIdentity(PictureReader::Source* source, FileIdentity* identity, std::string* error) {
  if (source->identity.digested) {
    while (source->Refill()) {
      // The bytes after the picture's stream, which the decoder left.
    }
    if (source->failed) {
      *error = kCannotRead;
      return false;
    }
    crypto_generichash_final(&source->hash, source->identity.hash.data(), source->identity.hash.size());
  }
  *identity = source->identity;
  return true;
}

}  // namespace

PictureReader::PictureReader() = default;
PictureReader::~PictureReader() = default;

bool PictureReader::Open(const std::string& path, std::string* error) {
  source_ = std::make_unique<Source>();
  return OpenFile(path, source_.get(), false, error) && Start(error);
}

bool PictureReader::OpenBytes(const std::vector<BYTE>& bytes, std::string* error) {
  source_ = std::make_unique<Source>();
  source_->memory = bytes.data();
  source_->size = bytes.size();
  return Start(error);
}

bool PictureReader::Start(std::string* error) {
  header_ = DibImage{};
  rowsRead_ = 0;
  Source& s = *source_;
  if (!s.Refill()) {
    *error = s.failed ? kCannotRead : "the file is empty";
    return false;
  }
  static constexpr BYTE kPng[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  if (s.left >= 8 && std::memcmp(s.next, kPng, 8) == 0) {
    auto png = std::make_unique<PngDecoder>();
    const bool ok = png->Open(&s, &header_, error);
    decoder_ = std::move(png);
    return ok;
  }
  if (s.left >= 3 && s.next[0] == 0xFF && s.next[1] == 0xD8 && s.next[2] == 0xFF) {
    auto jpeg = std::make_unique<JpegDecoder>();
    const bool ok = jpeg->Open(&s, &header_, error);
    decoder_ = std::move(jpeg);
    return ok;
  }
  *error = "neither a PNG nor a JPEG file";
  return false;
}

bool PictureReader::Streams() const { return decoder_ && decoder_->Streams(); }

bool PictureReader::ReadRows(int count, BYTE* rows, size_t stride, std::string* error) {
  if (!decoder_ || count < 0 || count > header_.height - rowsRead_ || stride < size_t(header_.Stride())) {
    *error = "the picture's rows are read in order, each once";
    return false;
  }
  const bool ok = decoder_->ReadRows(header_, rowsRead_, count, rows, stride, error);
  if (!ok) {
    decoder_.reset();
    return false;
  }
  rowsRead_ += count;
  return true;
}

bool PictureReader::Identity(FileIdentity* identity, std::string* error) {
  if (!decoder_ || !source_ || source_->file == nullptr || rowsRead_ != header_.height) {
    *error = "the picture is not read whole";
    return false;
  }
  return FinishIdentity(source_.get(), identity, error);
}

bool StillTheFile(FileIdentity* read, const std::string& path) {
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) return false;
  const FileIdentity now = IdentityOf(st);
  if (!read->digested) {
    return now.size == read->size && now.device == read->device && now.inode == read->inode &&
           now.modified == read->modified && now.changed == read->changed;
  }
  if (now.size != read->size) return false;
  PictureReader::Source source;
  FileIdentity again;
  std::string ignored;
  if (!OpenFile(path, &source, true, &ignored) || !FinishIdentity(&source, &again, &ignored) ||
      again.hash != read->hash) {
    return false;
  }
  // The same bytes: once the file's times have settled, they tell a change.
  if (Settled(again)) {
    again.digested = false;
    *read = again;
  }
  return true;
}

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

bool ReadPicture(PictureReader& reader, DibImage* image, std::string* error) {
  const DibImage& h = reader.Header();
  image->width = h.width;
  image->height = h.height;
  image->bitCount = h.bitCount;
  image->palette = h.palette;
  image->bits.clear();
  const size_t stride = size_t(image->Stride());
  BYTE* rows = nullptr;
  if (image->place) {
    rows = image->place(*image);
  } else {
    image->bits.resize(stride * size_t(image->height));
    rows = image->bits.data();
  }
  if (rows == nullptr) {
    *error = "out of memory";
    return false;
  }
  return reader.ReadRows(image->height, rows, stride, error);
}

bool ReadImageFile(const std::string& path, DibImage* image, std::string* error) {
  PictureReader reader;
  return reader.Open(path, error) && ReadPicture(reader, image, error);
}

bool ReadImageBytes(const std::vector<BYTE>& bytes, DibImage* image, std::string* error) {
  PictureReader reader;
  return reader.OpenBytes(bytes, error) && ReadPicture(reader, image, error);
}

}  // namespace pxlprint
