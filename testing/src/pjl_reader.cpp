/*
 * Splits the PJL part of a job into lines, records the offset of each Universal Exit Language
 * marker and of each line, and answers lookups on the lines it kept. Read walks the bytes. A UEL
 * is noted and skipped. Anything else must be one line ending in a line feed, free of control
 * bytes, starting with "@PJL", and with a well-formed value if it is a SET. Any failure throws
 * DecodeError at an absolute offset, base plus position. With stop_after_enter_language set,
 * reading stops just after the first ENTER LANGUAGE line. The Lines lookups scan in order, so Set,
 * Comment and EnterLanguage return the first match.
 */
#include "testing/pjl_reader.h"

#include <cstdio>

namespace pxltest {

// The full message feeds what(), while offset_ and reason_ keep the two parts apart so callers can
// check each one on its own.
DecodeError::DecodeError(size_t offset, const std::string& reason)
    : std::runtime_error("offset " + std::to_string(offset) + ": " + reason),
      offset_(offset),
      reason_(reason) {}

namespace pjl {
namespace {

constexpr std::string_view kSetPrefix = "@PJL SET ";
constexpr std::string_view kEnterPrefix = "@PJL ENTER LANGUAGE=";

// Formats one byte as "0x" plus two upper-case hex digits, so 10 gives "0x0A"; the 8-byte buffer
// holds those four characters and the terminator.
std::string Hex(uint8_t b) {
  char buf[8];
  std::snprintf(buf, sizeof buf, "0x%02X", b);
  return buf;
}

// The value part of `text` when it starts with `prefix` + `name` + "=".
std::optional<std::string_view> ValueAfter(std::string_view text, std::string_view prefix,
                                           std::string_view name) {
  if (!text.starts_with(prefix)) return std::nullopt;
  text.remove_prefix(prefix.size());
  // The size test guards text[name.size()], and the '=' test keeps name "QTY" from matching
  // "QTYX=1".
  if (!text.starts_with(name) || text.size() <= name.size() || text[name.size()] != '=') {
    return std::nullopt;
  }
  // For "@PJL SET QTY=2" and name "QTY" this yields "2".
  return text.substr(name.size() + 1);
}

// Quotes are removed only when the value both opens and closes with one; "\"abc" comes back
// unchanged.
std::string Unquote(std::string_view value) {
  if (value.size() >= 2 && value.front() == '"' && value.back() == '"') {
    value = value.substr(1, value.size() - 2);
  }
  return std::string(value);
}

// A SET value is either bare (no quote at all) or one quoted string.
void CheckSetValue(const Line& line) {
  std::string_view text = line.text;
  if (!text.starts_with(kSetPrefix)) return;
  // The first '=' ends the name, so a quoted value may hold more '=' signs, as in
  // JOBATTR="@NLPP=1".
  size_t eq = text.find('=');
  if (eq == std::string_view::npos) {
    throw DecodeError(line.offset, "PJL SET line without '=': \"" + line.text + "\"");
  }
  std::string_view value = text.substr(eq + 1);
  size_t quotes = 0;
  for (char c : value) quotes += c == '"';
  // A value of a single quote character is not counted as quoted, since it needs at least two
  // bytes.
  bool quoted = value.size() >= 2 && value.front() == '"' && value.back() == '"';
  // Passes a value with no quote at all, or with exactly two that sit at its ends; "a\"" and
  // "\"a\"b\"" both fail.
  if (quotes != 0 && !(quoted && quotes == 2)) {
    // The offset points at the first byte of the value, just past the '='.
    throw DecodeError(line.offset + eq + 1,
                      "PJL SET value with a stray quote: \"" + line.text + "\"");
  }
}

}  // namespace

std::vector<std::string> Lines::Texts() const {
  std::vector<std::string> out;
  out.reserve(lines.size());
  for (const Line& l : lines) out.push_back(l.text);
  return out;
}

std::optional<size_t> Lines::IndexOf(std::string_view line) const {
  for (size_t i = 0; i < lines.size(); ++i) {
    if (lines[i].text == line) return i;
  }
  return std::nullopt;
}

bool Lines::Contains(std::string_view line) const { return IndexOf(line).has_value(); }

// Returns the first SET for the name, unquoted; later repeats are ignored.
std::optional<std::string> Lines::Set(std::string_view name) const {
  for (const Line& l : lines) {
    if (auto v = ValueAfter(l.text, kSetPrefix, name)) return Unquote(*v);
  }
  return std::nullopt;
}

// Keeps every repeat in stream order, which JobAttr relies on because JOBATTR may be sent several
// times.
std::vector<std::string> Lines::SetAll(std::string_view name) const {
  std::vector<std::string> out;
  for (const Line& l : lines) {
    if (auto v = ValueAfter(l.text, kSetPrefix, name)) out.push_back(Unquote(*v));
  }
  return out;
}

std::optional<std::string> Lines::JobAttr(std::string_view attr) const {
  for (const std::string& v : SetAll("JOBATTR")) {
    // For value "@HOAD=IC0A80114" and attr "@HOAD" this returns "IC0A80114"; the first JOBATTR
    // that matches wins.
    if (v.size() > attr.size() && v.starts_with(attr) && v[attr.size()] == '=') {
      return v.substr(attr.size() + 1);
    }
  }
  return std::nullopt;
}

std::optional<std::string> Lines::Comment(std::string_view key) const {
  for (const Line& l : lines) {
    // Unlike SET values, comment values are returned as they stand, and the key may hold spaces,
    // as in "JOB ENDED TIME".
    if (auto v = ValueAfter(l.text, "@PJL COMMENT ", key)) return std::string(*v);
  }
  return std::nullopt;
}

std::optional<std::string> Lines::EnterLanguage() const {
  for (const Line& l : lines) {
    if (l.text.starts_with(kEnterPrefix)) return l.text.substr(kEnterPrefix.size());
  }
  return std::nullopt;
}

std::string Lines::Dump() const {
  std::string out;
  size_t u = 0;
  for (const Line& l : lines) {
    // Markers are merged in by offset: each UEL lying before a line is printed ahead of it, and
    // any left after the last line are printed at the end.
    for (; u < uel_offsets.size() && uel_offsets[u] < l.offset; ++u) out += "  <UEL>\n";
    out += "  " + l.text + "\n";
  }
  for (; u < uel_offsets.size(); ++u) out += "  <UEL>\n";
  return out;
}

ReadResult Read(std::span<const uint8_t> bytes, size_t base, bool stop_after_enter_language) {
  ReadResult r;
  size_t pos = 0;
  while (pos < bytes.size()) {
    // Views the unread bytes as characters without copying them.
    std::string_view rest(reinterpret_cast<const char*>(bytes.data() + pos), bytes.size() - pos);
    if (rest.starts_with(kUel)) {
      r.pjl.uel_offsets.push_back(base + pos);
      pos += kUel.size();
      continue;
    }
    Line line;
    line.offset = base + pos;
    // Every line needs its line feed; a carriage return before it is a byte below 0x20 and fails
    // the control-byte check.
    size_t lf = rest.find('\n');
    if (lf == std::string_view::npos) {
      throw DecodeError(line.offset, "PJL line without its line feed");
    }
    line.text.assign(rest.substr(0, lf));
    for (size_t i = 0; i < line.text.size(); ++i) {
      auto c = static_cast<uint8_t>(line.text[i]);
      // Tab is the only byte below 0x20 allowed; the message shows the line only up to the bad
      // byte.
      if (c < 0x20 && c != '\t') {
        throw DecodeError(line.offset + i, "control byte " + Hex(c) + " in PJL line \"" +
                                               line.text.substr(0, i) + "...\"");
      }
    }
    // A bare "@PJL" is accepted; any longer line must have a space as its fifth character, so
    // "@PJLX" fails.
    if (!line.text.starts_with("@PJL") || (line.text.size() > 4 && line.text[4] != ' ')) {
      throw DecodeError(line.offset, "not a PJL line: \"" + line.text + "\"");
    }
    CheckSetValue(line);
    pos += lf + 1;
    bool enter = line.text.starts_with(kEnterPrefix);
    r.pjl.lines.push_back(std::move(line));
    // Here end is the offset just past the ENTER LANGUAGE line feed, where the language stream
    // begins.
    if (enter && stop_after_enter_language) {
      r.end = base + pos;
      return r;
    }
  }
  // Running out of bytes in this mode means the header never named a language.
  if (stop_after_enter_language) {
    throw DecodeError(base + pos, "PJL header without an \"@PJL ENTER LANGUAGE=\" line");
  }
  r.end = base + pos;
  return r;
}

}  // namespace pjl
}  // namespace pxltest
