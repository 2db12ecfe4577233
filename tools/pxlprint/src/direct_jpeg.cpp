// The "directjpeg" call of a page. The host asks the driver for its
// identification code first, as an outside application would, switches
// direct drawing on, and sends the file in chunks of the size asked for:
// each chunk input holds the header, the image and JPEG descriptions and
// the chunk's bytes. The JPEG's own frame header gives the source size.
#include "direct_jpeg.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string_view>
#include <vector>

#include <jpeglib.h>

#include "gdi/dc.h"
#include "gdi/dc_escape.h"
#include "image_calls.h"
#include "render/escapes.h"

namespace pxlprint {
namespace {

// Chunk size used when the call has no chunk= option.
constexpr DWORD kDefaultChunk = 16384;

// rfind with position 0 matches only at the word's start, so only words beginning "chunk=" or
// "rotate=" count as options.
bool IsOption(const std::string& w) { return w.rfind("chunk=", 0) == 0 || w.rfind("rotate=", 0) == 0; }

// The option's number, or `fallback` when it is not given.
long Option(const Drawing& d, const std::string& name, long fallback) {
  // The first matching word wins if an option is repeated. For example, "chunk=4096" gives 4096.
  for (const std::string& w : d.words) {
    if (w.rfind(name + "=", 0) == 0) return std::strtol(w.c_str() + name.size() + 1, nullptr, 10);
  }
  return fallback;
}

// Fewer than nine digits keeps a value under 100,000,000, so strtol and the later casts cannot
// overflow. A sign or an empty text is refused.
bool IsWholeNumber(const std::string& text) {
  return !text.empty() && text.size() < 9 && std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// The file name as written: the one word that is not a length, a colour
// or an option.
std::string FileOf(const Drawing& d) {
  // Reads the raw words so the file name keeps its case; each word is lowered only to test it as
  // an option.
  for (const std::string& w : d.raw) {
    if (!IsOption(Lower(w))) return w;
  }
  return {};
}

// Copies the value's bytes in host order at `at`; b must already hold at+2 (or at+4) bytes, since
// operator[] does not check.
void Put16(std::vector<BYTE>& b, size_t at, WORD v) { std::memcpy(&b[at], &v, 2); }
void Put32(std::vector<BYTE>& b, size_t at, DWORD v) { std::memcpy(&b[at], &v, 4); }

struct JpegHeader {
  unsigned width = 0, height = 0;
  int components = 0;
  bool progressive = false, arithmetic = false;
  int precision = 0;
};

// The frame header of the file, read by libjpeg; false when the bytes are
// not a JPEG it can read.
bool ReadJpegHeader(const std::vector<BYTE>& bytes, JpegHeader* header) {
  // libjpeg's default error_exit ends the process, so it is replaced by one that throws the
  // message code. Both paths then destroy the decompressor.
  jpeg_decompress_struct cinfo{};
  jpeg_error_mgr jerr{};
  cinfo.err = jpeg_std_error(&jerr);
  struct Escape {
    static void Exit(j_common_ptr c) { throw static_cast<int>(c->err->msg_code); }
  };
  jerr.error_exit = Escape::Exit;
  try {
    jpeg_create_decompress(&cinfo);
    // jpeg_mem_src reads straight from `bytes`, which must outlive the decompressor.
    jpeg_mem_src(&cinfo, bytes.data(), static_cast<unsigned long>(bytes.size()));
    // TRUE makes a tables-only stream with no image an error.
    jpeg_read_header(&cinfo, TRUE);
    *header = {cinfo.image_width, cinfo.image_height, cinfo.num_components, cinfo.progressive_mode != 0,
               cinfo.arith_code != 0, cinfo.data_precision};
  } catch (int) {
    jpeg_destroy_decompress(&cinfo);
    return false;
  }
  jpeg_destroy_decompress(&cinfo);
  return true;
}

// Why the printer cannot take the JPEG, or empty: it reads baseline (or
// sequential) JPEGs of 8-bit gray or colour samples, Huffman-coded.
std::string KindTheDriverRefuses(const JpegHeader& h) {
  // CMYK is checked before the general component count so that it gets its own message.
  if (h.components == 4) return "a CMYK JPEG";
  if (h.components != 1 && h.components != 3) return "a JPEG of " + std::to_string(h.components) + " components";
  if (h.progressive) return "a progressive JPEG";
  if (h.arithmetic) return "an arithmetic-coded JPEG";
  if (h.precision != 8) return "a JPEG of " + std::to_string(h.precision) + "-bit samples";
  return {};
}

// What a refusal of the driver means, by its answer and the chunk's place.
std::string Refusal(int answer, bool last) {
  switch (answer) {
    case DIRECT_BADSTATE: return "the driver takes direct JPEG images only inside a page";
    case DIRECT_BADSIZE: return "the driver took the chunk for one out of sequence";
    case DIRECT_BADPOINTER:
      // Only on the final chunk does this answer mean the assembled image was refused.
      return last ? "the driver refused the image: not a complete JPEG the printer reads (damaged, cut short, "
                    "or more than one image)"
                  : "the driver refused the chunk's description";
    default: return "the driver refused the chunk (" + std::to_string(answer) + ")";
  }
}

}  // namespace

// Requires exactly four numbers, no colours and one non-option word, the file. Then each option's
// value after '=' is checked; "chunk=0" and "rotate=45" are both refused. Repeated options pass,
// and Option uses the first.
std::string DirectJpegRule(const Drawing& d) {
  size_t files = 0;
  for (const std::string& w : d.words) files += IsOption(w) ? 0 : 1;
  const std::string use = "directjpeg needs FILE LEFT TOP WIDTH HEIGHT [chunk=BYTES] [rotate=0|90|180|270]";
  if (d.numbers.size() != 4 || !d.colours.empty() || files != 1) {
    return use;
  }
  if (d.numbers[2] <= 0 || d.numbers[3] <= 0) return "directjpeg needs a width and height above 0 points";
  for (const std::string& w : d.words) {
    if (!IsOption(w)) continue;
    const std::string value = w.substr(w.find('=') + 1);
    if (!IsWholeNumber(value)) return "directjpeg's " + w.substr(0, w.find('=')) + " must be a whole number, not '" + value + "'";
    const long v = std::strtol(value.c_str(), nullptr, 10);
    // IsOption admits only chunk= and rotate=, so the first letter tells them apart.
    if (w[0] == 'c' && (v < 1 || v > long(DIRECT_CHUNK_MAX))) {
      return "directjpeg's chunk must be 1 to " + std::to_string(DIRECT_CHUNK_MAX) + " bytes, not '" + value + "'";
    }
    if (w[0] == 'r' && v != 0 && v != 90 && v != 180 && v != 270) {
      return "directjpeg's rotate must be 0, 90, 180 or 270, not '" + value + "'";
    }
  }
  return {};
}

void ResolvePageFiles(Page* page, const std::string& folder) {
  for (Drawing& d : page->drawings) {
    const std::string_view call = d.call;
    if (call == "image") ResolveImageFiles(&d, folder);
    if (call != "directjpeg") continue;
    const std::string file = FileOf(d);
    // Absolute paths and a call with no file are left as written.
    if (file.empty() || file[0] == '/') continue;
    // Both forms of the word change, so the file is still found by them.
    const std::string resolved = folder + "/" + file;
    for (std::string& w : d.raw) {
      if (w == file) w = resolved;
    }
    for (std::string& w : d.words) {
      if (w == Lower(file)) w = Lower(resolved);
    }
  }
}

void ResolveDocumentFiles(Document* doc, const std::string& folder) {
  // Resolves every page's file names against the same folder.
  for (Page& page : doc->pages) ResolvePageFiles(&page, folder);
}

// Steps run in order: read and check the file, identify the driver and enable direct drawing,
// place the image in device pixels, send the chunks, then disable. Each failure prints to stderr
// with the call's line.
bool SendDirectJpeg(HDC hdc, const Drawing& d) {
  std::ifstream in(FileOf(d), std::ios::binary);
  if (!in) {
    std::fprintf(stderr, "line %d: cannot read '%s'\n", d.line, FileOf(d).c_str());
    return false;
  }
  // Reads the whole file into memory; its size is then held to DIRECT_PACKET_MAX.
  const std::vector<BYTE> jpeg{std::istreambuf_iterator<char>(in), {}};
  JpegHeader size;
  // The source size is written into 16-bit description fields, so a larger width or height is
  // refused here.
  if (jpeg.empty() || jpeg.size() > DIRECT_PACKET_MAX || !ReadJpegHeader(jpeg, &size) || size.width > 0xFFFF ||
      size.height > 0xFFFF) {
    std::fprintf(stderr, "line %d: '%s' is not a JPEG file the driver takes (at most %u bytes)\n", d.line,
                 FileOf(d).c_str(), DIRECT_PACKET_MAX);
    return false;
  }
  if (const std::string kind = KindTheDriverRefuses(size); !kind.empty()) {
    std::fprintf(stderr, "line %d: '%s' is %s; the printer takes baseline JPEGs of gray or colour\n", d.line,
                 FileOf(d).c_str(), kind.c_str());
    return false;
  }

  // Builds a zeroed DIRECT_CONTROL_INPUT-byte input with its own size at offset 0 and the
  // subcommand at offset 4. It returns ExtEscape's answer, where 1 means done.
  auto control = [&](WORD sub, BYTE* out, int cjOut) {
    std::vector<BYTE> input(DIRECT_CONTROL_INPUT);
    Put32(input, 0, DIRECT_CONTROL_INPUT);
    Put16(input, 4, sub);
    return ExtEscape(hdc, int(ESC_DIRECT_CONTROL), int(input.size()), reinterpret_cast<LPCSTR>(input.data()),
                     cjOut, reinterpret_cast<LPSTR>(out));
  };
  BYTE id[4] = {};
  // Enabling is sent only after identify answers 1 and returns the 4 bytes of DIRECT_DRIVER_ID.
  if (control(DIRECT_IDENTIFY, id, 4) != 1 || std::memcmp(id, DIRECT_DRIVER_ID, 4) != 0 ||
      control(DIRECT_ENABLE, nullptr, 0) != 1) {
    std::fprintf(stderr, "line %d: the printer's driver does not take direct JPEG images\n", d.line);
    return false;
  }

  // Points from the page's top-left corner to device pixels from the
  // printable area's.
  const double dpiX = GetDeviceCaps(hdc, LOGPIXELSX), dpiY = GetDeviceCaps(hdc, LOGPIXELSY);
  // 1/72 inch per point, rounded: 72 points at 600 dpi is 600 pixels, and 36 points at 300 dpi is
  // 150.
  auto px = [](double points, double dpi) { return long(std::lround(points * dpi / 72)); };
  // Subtracting the physical offset measures from the printable area. For example, 72 points at
  // 600 dpi with an offset of 100 gives 500.
  const long x = px(d.numbers[0], dpiX) - GetDeviceCaps(hdc, PHYSICALOFFSETX);
  const long y = px(d.numbers[1], dpiY) - GetDeviceCaps(hdc, PHYSICALOFFSETY);
  const long w = px(d.numbers[2], dpiX), h = px(d.numbers[3], dpiY);
  // x and y must fit a signed 16-bit value, the width 1 to 32767 and the height 1 to 65535 before
  // being narrowed to WORD.
  if (x < -32768 || x > 32767 || y < -32768 || y > 32767 || w < 1 || w > 32767 || h < 1 || h > 65535) {
    std::fprintf(stderr, "line %d: directjpeg's place does not fit the driver's 16-bit pixel positions\n", d.line);
    return false;
  }

  // Already checked by DirectJpegRule to be 1 to DIRECT_CHUNK_MAX, so the loop always advances.
  const DWORD step = DWORD(Option(d, "chunk", kDefaultChunk));
  const SHORT rotation = SHORT(Option(d, "rotate", 0));
  // Each chunk holds the header at offset 0, then the image description, the format, and the
  // file's bytes. Offsets to these parts are written into the chunk itself.
  constexpr DWORD kDescAt = JPEGESC_HEADER, kFormatAt = kDescAt + JPEGDESC_SIZE, kBytesAt = kFormatAt + JPEGFMT_SIZE;
  const DWORD total = DWORD(jpeg.size());
  WORD packet = 0;
  bool ok = true;
  // For example, 40000 bytes in steps of 16384 go as chunks at 0, 16384 and 32768, of 16384, 16384
  // and 7232 bytes. The loop stops at the first refusal.
  for (DWORD at = 0; at < total && ok; at += step) {
    const DWORD n = std::min(step, total - at);
    std::vector<BYTE> chunk(kBytesAt + n);
    Put32(chunk, JPEGESC_SIZE, DWORD(chunk.size()));
    Put32(chunk, JPEGESC_DESC, kDescAt);
    Put32(chunk, JPEGESC_TOTAL, total);
    Put32(chunk, JPEGESC_CHUNK_OFFSET, at);
    Put32(chunk, JPEGESC_CHUNK_LENGTH, n);
    // The first chunk carries 0; each later chunk carries the previous chunk's positive answer.
    Put16(chunk, JPEGESC_PACKET, packet);
    Put16(chunk, JPEGESC_ROTATION, WORD(rotation));
    Put16(chunk, kDescAt + JPEGDESC_X, WORD(x));
    Put16(chunk, kDescAt + JPEGDESC_Y, WORD(y));
    Put16(chunk, kDescAt + JPEGDESC_DEST_WIDTH, WORD(w));
    Put16(chunk, kDescAt + JPEGDESC_DEST_HEIGHT, WORD(h));
    Put16(chunk, kDescAt + JPEGDESC_SRC_WIDTH, WORD(size.width));
    Put16(chunk, kDescAt + JPEGDESC_SRC_HEIGHT, WORD(size.height));
    Put32(chunk, kDescAt + JPEGDESC_BYTES, kBytesAt);
    Put32(chunk, kDescAt + JPEGDESC_FORMAT, kFormatAt);
    Put32(chunk, kDescAt + JPEGDESC_ROP, 0xCCu << 16);  // source copy
    Put32(chunk, kFormatAt + JPEGFMT_WIDTH, size.width);
    Put32(chunk, kFormatAt + JPEGFMT_HEIGHT, size.height);
    Put32(chunk, kFormatAt + JPEGFMT_FORMAT, JPEGFMT_JPEG);
    std::memcpy(&chunk[kBytesAt], &jpeg[at], n);
    const int answer = ExtEscape(hdc, int(ESC_DIRECT_JPEGIMAGE), int(chunk.size()),
                                 reinterpret_cast<LPCSTR>(chunk.data()), 0, nullptr);
    // Only a positive answer counts as the chunk being taken.
    ok = answer > 0;
    if (!ok) {
      std::fprintf(stderr, "line %d: '%s', chunk at byte %u: %s\n", d.line, FileOf(d).c_str(), at,
                   Refusal(answer, at + n == total).c_str());
    }
    packet = WORD(answer);
  }
  // The control call comes first, so direct drawing is switched off even after a refused chunk.
  return control(DIRECT_DISABLE, nullptr, 0) == 1 && ok;
}

}  // namespace pxlprint
