// Reading the description text into sections and fields.
#include <cctype>
#include <charconv>
#include <sstream>

#include "modelc/modelc.h"
#include "record_kinds.h"

namespace modelc {
namespace {

// Strips whitespace from both ends; an all-space input leaves b at e and gives an empty string.
// The cast to unsigned char keeps bytes above 127, such as UTF-8 text, valid for std::isspace.
std::string Trim(std::string_view s) {
  std::size_t b = 0, e = s.size();
  while (b < e && std::isspace(static_cast<unsigned char>(s[b]))) ++b;
  while (e > b && std::isspace(static_cast<unsigned char>(s[e - 1]))) --e;
  return std::string(s.substr(b, e - b));
}

// Splits on runs of whitespace with stream extraction and no quoting, so "paper  1 in-linked"
// gives three words.
std::vector<std::string> Words(const std::string& s) {
  std::istringstream in(s);
  std::vector<std::string> out;
  for (std::string w; in >> w;) out.push_back(w);
  return out;
}

// Returns false every time, so a caller can write "return Fail(...)". The message "line N: what"
// is stored only when error is not null.
bool Fail(std::string* error, int line, const std::string& what) {
  if (error) *error = "line " + std::to_string(line) + ": " + what;
  return false;
}
}  // namespace

// Clears the sections first, so after a failure out holds the sections read before the bad line.
// Lines count from 1, and blank and comment lines still count. Each field goes to the last section
// opened. Field names and repeated sections are not checked here.
bool Parse(std::string_view text, Description* out, std::string* error) {
  out->sections.clear();
  int line_no = 0;
  std::size_t pos = 0;
  // The "<=" reads a last line that has no newline. Text that ends in a newline gives one more
  // empty line, which is skipped.
  while (pos <= text.size()) {
    std::size_t nl = text.find('\n', pos);
    if (nl == std::string_view::npos) nl = text.size();
    const std::string line = Trim(text.substr(pos, nl - pos));
    pos = nl + 1;
    ++line_no;
    // A '#' starts a comment only at the start of the trimmed line, so "key = a # b" keeps "a # b"
    // as its value.
    if (line.empty() || line[0] == '#') continue;
    if (line.front() == '[') {
      if (line.back() != ']') return Fail(error, line_no, "section header without ']'");
      const std::vector<std::string> words = Words(line.substr(1, line.size() - 2));
      if (words.empty()) return Fail(error, line_no, "empty section header");
      Section s;
      s.kind = words[0];
      s.line = line_no;
      if (s.kind == "model" || s.kind == "linked") {
        if (words.size() != 1) return Fail(error, line_no, "[" + s.kind + "] takes no identifier");
      } else {
        s.type = RecordTypeOf(s.kind);
        if (s.type == 0) return Fail(error, line_no, "unknown record kind '" + s.kind + "'");
        unsigned id = 0;
        // id_end is set only when a second word exists, because reading words[1] would otherwise
        // go out of range.
        const char* id_end = words.size() < 2 ? nullptr : words[1].data() + words[1].size();
        // The whole word is the number: "0x8004" is not read as 0.
        if (words.size() < 2 || [&] {
              // from_chars reads decimal only. "0x9" stops at 'x', so end != id_end and it is
              // refused. "-1" fails with an error code, and 70000 parses but fails the 0xFFFF
              // check.
              const auto [end, ec] = std::from_chars(words[1].data(), id_end, id);
              return ec != std::errc{} || end != id_end;
            }() || id > 0xFFFF)
          return Fail(error, line_no, "record needs an identifier 0-65535");
        s.id = static_cast<std::uint16_t>(id);
        // Every word after the identifier must be a placement. Repeating a placement word only
        // sets the same field again.
        for (std::size_t i = 2; i < words.size(); ++i) {
          if (words[i] == "in-linked") s.file = Place::kLinked;
          else if (words[i] == "listed-in-linked") s.listed = Place::kLinked;
          else return Fail(error, line_no, "unknown placement '" + words[i] + "'");
        }
      }
      out->sections.push_back(std::move(s));
      continue;
    }
    // The line is split at the first '=', so "a = b = c" gives the key "a" and the value "b = c".
    const std::size_t eq = line.find('=');
    if (eq == std::string::npos) return Fail(error, line_no, "expected 'key = value'");
    // This check comes after the '=' check, so a line with no '=' before any section reports
    // "expected 'key = value'".
    if (out->sections.empty()) return Fail(error, line_no, "field before any [section]");
    Field f;
    f.key = Trim(line.substr(0, eq));
    f.value = Trim(line.substr(eq + 1));
    f.line = line_no;
    // An empty value is accepted; only an empty key is refused.
    if (f.key.empty()) return Fail(error, line_no, "empty key");
    out->sections.back().fields.push_back(std::move(f));
  }
  return true;
}

}  // namespace modelc
