/*
 * Prints one "name: value" line for each capability query in a fixed table, in table order.
 * PrintCapabilities first checks that the printer opens. Describe then asks DeviceCapabilitiesW,
 * by printer name, for each entry and formats the answer by the entry's Shape. Scalar shapes are
 * formatted from the first answer. List shapes treat that answer as an entry count, ask again with
 * a buffer sized by EntryBytes, and join the decoded entries with ", ".
 */
#include "capabilities.h"

#include <cstdint>
#include <cstring>
#include <vector>

#include "kernel/utf.h"
#include "win/winddiui.h"
#include "win/winspool.h"

namespace pxlprint {
namespace {

// How Describe reads an answer: as a decimal or hex number, as two packed 16-bit halves, or as a
// list of fixed-size entries.
enum class Shape { kValue, kHex, kWords, kPoints, kNames24, kNames64, kPairs, kExtent };

struct Capability {
  WORD index;
  const char* name;
  Shape shape;
};

constexpr Capability kCapabilities[] = {
    {DC_FIELDS, "fields", Shape::kHex},
    {DC_PAPERS, "papers", Shape::kWords},
    {DC_PAPERSIZE, "paper sizes", Shape::kPoints},
    {DC_PAPERNAMES, "paper names", Shape::kNames64},
    {DC_MINEXTENT, "minimum extent", Shape::kExtent},
    {DC_MAXEXTENT, "maximum extent", Shape::kExtent},
    {DC_BINS, "bins", Shape::kWords},
    {DC_BINNAMES, "bin names", Shape::kNames24},
    {DC_ENUMRESOLUTIONS, "resolutions", Shape::kPairs},
    {DC_MEDIAREADY, "media ready", Shape::kNames64},
    {DC_DUPLEX, "duplex", Shape::kValue},
    {DC_STAPLE, "staple", Shape::kValue},
    {DC_COPIES, "copies", Shape::kValue},
    {DC_COLLATE, "collate", Shape::kValue},
    {DC_ORIENTATION, "orientation", Shape::kValue},
    {DC_COLORDEVICE, "colour device", Shape::kValue},
    {DC_TRUETYPE, "truetype", Shape::kHex},
    {DC_PRINTRATE, "print rate", Shape::kValue},
    {DC_PRINTRATEUNIT, "print rate unit", Shape::kValue},
    {DC_PRINTRATEPPM, "pages per minute", Shape::kValue},
    {DC_SIZE, "devmode size", Shape::kValue},
    {DC_EXTRA, "driver extra", Shape::kValue},
    {DC_VERSION, "devmode version", Shape::kHex},
    {DC_DRIVER, "driver version", Shape::kHex},
    {DC_FILEDEPENDENCIES, "file dependencies", Shape::kValue},
};

// Bytes one list entry takes in the output buffer: a WORD, two LONGs, or 24 or 64 wide characters.
// Scalar shapes get 0 because Describe formats them before any buffer is made.
std::size_t EntryBytes(Shape shape) {
  switch (shape) {
    case Shape::kWords: return 2;
    case Shape::kPoints: return 8;
    case Shape::kNames24: return 48;
    case Shape::kNames64: return 128;
    case Shape::kPairs: return 8;
    default: return 0;
  }
}

// Converts a fixed-width name slot to UTF-8, cut at its first NUL; a slot with no NUL keeps all
// `width` characters. For example, a 64-character slot holding "A4" and zeros gives "A4".
std::string Name(const WCHAR* text, std::size_t width) {
  std::u16string s(text, width);
  return pxl::Utf16ToUtf8(s.substr(0, s.find(u'\0')).c_str(), pxl::LoneSurrogate::kKeep);
}

std::string Describe(const std::u16string& printer, const Capability& c) {
  const int answer = DeviceCapabilitiesW(printer.c_str(), nullptr, c.index, nullptr, nullptr);
  // -1 is reported as no answer whatever the shape.
  if (answer == -1) return "-1 (not answered)";
  char text[64];
  switch (c.shape) {
    case Shape::kValue: return std::to_string(answer);
    case Shape::kHex: std::snprintf(text, sizeof text, "0x%X", static_cast<unsigned>(answer)); return text;
    case Shape::kExtent:
      // The low 16 bits print first, then the high 16, so an answer of 0x00C80064 prints "100 x
      // 200".
      std::snprintf(text, sizeof text, "%u x %u", answer & 0xFFFF, (static_cast<unsigned>(answer) >> 16) & 0xFFFF);
      return text;
    default: break;
  }
  // The first answer is the entry count; a count of 0 gives a two-byte buffer, no entries and an
  // empty line.
  std::vector<std::uint8_t> out(static_cast<std::size_t>(answer) * EntryBytes(c.shape) + 2);
  const int again = DeviceCapabilitiesW(printer.c_str(), nullptr, c.index, reinterpret_cast<LPWSTR>(out.data()), nullptr);
  // The buffer was sized by the first count, so a count that changed between the two calls is
  // reported as no answer.
  if (again != answer) return "-1 (not answered)";
  std::string line;
  for (int i = 0; i < answer; ++i) {
    if (i) line += ", ";
    const std::uint8_t* e = out.data() + static_cast<std::size_t>(i) * EntryBytes(c.shape);
    switch (c.shape) {
      // Each WORD is read low byte first.
      case Shape::kWords: line += std::to_string(e[0] | (e[1] << 8)); break;
      case Shape::kPoints:
      case Shape::kPairs: {
        LONG a, b;
        std::memcpy(&a, e, 4);
        std::memcpy(&b, e + 4, 4);
        line += std::to_string(a) + " x " + std::to_string(b);
        break;
      }
      case Shape::kNames24: line += Name(reinterpret_cast<const WCHAR*>(e), 24); break;
      case Shape::kNames64: line += Name(reinterpret_cast<const WCHAR*>(e), 64); break;
      default: break;
    }
  }
  return line;
}

}  // namespace

bool PrintCapabilities(const std::u16string& printer, std::FILE* out, std::string* error) {
  HANDLE h = nullptr;
  if (!OpenPrinterW(const_cast<LPWSTR>(printer.c_str()), &h, nullptr)) {
    *error = "no printer '" + pxl::Utf16ToUtf8(printer.c_str(), pxl::LoneSurrogate::kKeep) + "'";
    return false;
  }
  // The handle only proves that the printer exists; every query afterwards goes by the printer's
  // name.
  ClosePrinter(h);
  for (const Capability& c : kCapabilities) std::fprintf(out, "%s: %s\n", c.name, Describe(printer, c).c_str());
  return true;
}

}  // namespace pxlprint
