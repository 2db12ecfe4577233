// The drawing calls of a document description: each call's words sorted
// into lengths, colours and options, and checked against the call's rule,
// so that a document is refused at its line before anything is printed.
#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "direct_jpeg.h"
#include "document.h"
#include "image_calls.h"
#include "text_calls.h"

namespace pxlprint {
namespace {

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// Accepts only '#' followed by exactly six hex digits, in either case. For example, "#FF8000"
// builds rgb 0xFF8000 and stores 0x0080FF, with red in the low byte.
bool ParseColour(std::string_view word, unsigned* colour) {
  if (word.size() != 7 || word[0] != '#') return false;
  unsigned rgb = 0;
  for (size_t i = 1; i < 7; ++i) {
    // Folds 'A'-'F' to lower case so that one digit test serves both cases.
    const char c = word[i] >= 'A' && word[i] <= 'Z' ? char(word[i] - 'A' + 'a') : word[i];
    const int digit = IsDigit(c) ? c - '0' : c >= 'a' && c <= 'f' ? c - 'a' + 10 : -1;
    if (digit < 0) return false;
    rgb = rgb * 16 + unsigned(digit);
  }
  // 0x00bbggrr, as a COLORREF holds it.
  *colour = ((rgb >> 16) & 0xFF) | (rgb & 0xFF00) | ((rgb & 0xFF) << 16);
  return true;
}

// A plain decimal, [-]digits[.digits] of at most 15 digits, read exactly as
// strtod reads it: the digits as a whole number, which a double holds
// exactly, divided by a power of ten that it holds exactly too, so the one
// rounding is the division's, to the nearest double. False for any other
// form, which strtod reads.
bool PlainDecimal(std::string_view word, double* value) {
  // Indexed by the count of digits after the point. That count is at most 15 because the total
  // count is capped at 15, so the index never passes 1e15.
  static constexpr double kTens[] = {1e0, 1e1, 1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                     1e8, 1e9, 1e10, 1e11, 1e12, 1e13, 1e14, 1e15};
  const char* p = word.data();
  const char* const end = p + word.size();
  // Reads the first byte without a size check. ParseNumber only calls this after refusing an empty
  // word.
  const bool negative = *p == '-';
  p += negative ? 1 : 0;
  uint64_t digits = 0;  // wraps past 20 digits, which are refused below
  // Appends the digits on both sides of the point to one integer and returns how many it read. The
  // position of the point is kept separately in `decimals`.
  auto run = [&] {
    const char* const from = p;
    for (; p != end && IsDigit(*p); ++p) digits = digits * 10 + uint64_t(*p - '0');
    return size_t(p - from);
  };
  // For example, "-12.5" gives digits 125, count 3 and decimals 1, so 125 / 1e1 = 12.5, stored as
  // -12.5. "5." gives 5, and ".5" gives 0.5.
  size_t count = run(), decimals = 0;
  if (p != end && *p == '.') {
    ++p;
    decimals = run();
    count += decimals;
  }
  // Refuses anything after the digits (such as "1e5"), a word with no digits ("-" or "."), and
  // more than 15 digits. These fall back to strtod in ParseNumber.
  if (p != end || count == 0 || count > 15) return false;
  const double magnitude = double(digits) / kTens[decimals];
  *value = negative ? -magnitude : magnitude;
  return true;
}

// Only words beginning with a digit, '-' or '.' are tried as numbers. A word such as "inf" or
// "dash" stays a text word.
bool ParseNumber(std::string_view word, double* value) {
  if (word.empty() || !(IsDigit(word[0]) || word[0] == '-' || word[0] == '.')) return false;
  if (!PlainDecimal(word, value)) {
    // strtod needs a NUL-terminated string, which a string_view need not be.
    const std::string text(word);
    char* end = nullptr;
    errno = 0;
    *value = std::strtod(text.c_str(), &end);
    // Trailing characters, or ERANGE from an overflowing value, mean the word is not a number.
    if (*end != '\0' || errno != 0) return false;
  }
  // The open range (-100000, 100000) also rejects infinities (e.g. "-inf") and NaN, since every
  // comparison with NaN is false.
  return *value > -100000 && *value < 100000;
}

// Exact comparison. Callers pass words that ParseDrawing has already lower-cased.
bool OneOf(const std::string& word, std::initializer_list<const char*> names) {
  for (const char* n : names) {
    if (word == n) return true;
  }
  return false;
}

std::string List(std::initializer_list<const char*> names) {
  std::string out;
  for (const char* n : names) out += std::string(out.empty() ? "" : ", ") + n;
  return out;
}

using Rule = std::string (*)(const Drawing&);

// Requires exactly `count` numbers and nothing else. For example, "rect 1 2 3" gives "rect needs 4
// lengths (left top right bottom), not 3".
std::string Lengths(const Drawing& d, size_t count, const char* what) {
  if (d.numbers.size() == count && d.colours.empty() && d.words.empty()) return {};
  return d.call + " needs " + std::to_string(count) + " lengths (" + what + "), not " +
         std::to_string(d.numbers.size()) + (d.colours.empty() && d.words.empty() ? "" : " and other words");
}

// Numbers must form x y pairs, at least `least` of them. A bezier needs a start point plus three
// points per curve: 8 numbers (4 points) pass, 10 numbers (5 points) fail since 4 % 3 != 0. The n
// / 2 < least test runs first, so n / 2 - 1 cannot wrap.
std::string Points(const Drawing& d, size_t least, bool bezier) {
  const size_t n = d.numbers.size();
  if (!d.colours.empty() || !d.words.empty() || n % 2 != 0 || n / 2 < least || (bezier && (n / 2 - 1) % 3 != 0)) {
    return d.call + " needs " + (bezier ? "a start and three points a curve" : "at least " + std::to_string(least) + " points") +
           " as x y pairs, not " + std::to_string(n) + " numbers";
  }
  return {};
}

constexpr std::initializer_list<const char*> kPenStyles = {"solid", "dash", "dot", "dashdot", "dashdotdot", "alternate"};
constexpr std::initializer_list<const char*> kHatches = {"horizontal", "vertical", "fdiagonal", "bdiagonal", "cross", "diagcross"};
constexpr std::initializer_list<const char*> kRops = {"copy", "xor", "and", "or", "notcopy", "black", "white", "nop"};

// Accepts either "none" alone, or one non-negative width and one colour followed by option words
// in any order. Repeated options are not refused.
std::string PenRule(const Drawing& d) {
  if (d.words.size() == 1 && d.words[0] == "none" && d.numbers.empty() && d.colours.empty()) return {};
  if (d.numbers.size() != 1 || d.colours.size() != 1 || d.numbers[0] < 0) {
    return "pen is 'none' or WIDTH #rrggbb [style] [cap=...] [join=...], with a width of 0 (one device pixel) or more points";
  }
  for (const std::string& w : d.words) {
    if (OneOf(w, kPenStyles) || OneOf(w, {"cap=round", "cap=square", "cap=flat", "join=round", "join=bevel", "join=miter"})) {
      continue;
    }
    return "unknown pen option '" + w + "' (a style: " + List(kPenStyles) + "; cap=round|square|flat; join=round|bevel|miter)";
  }
  // Only checked when "alternate" is the first option word. Such a pen must have width 0.
  if (d.numbers[0] > 0 && !d.words.empty() && d.words[0] == "alternate") return "an alternate pen is 0 wide";
  return {};
}

// The first word picks the form, and each form fixes how many numbers, colours and words it takes.
std::string BrushRule(const Drawing& d) {
  const std::string kind = d.words.empty() ? "" : d.words[0];
  if (kind == "none" && d.words.size() == 1 && d.numbers.empty() && d.colours.empty()) return {};
  if (kind == "solid" && d.words.size() == 1 && d.numbers.empty() && d.colours.size() == 1) return {};
  if (kind == "hatch" && d.words.size() == 2 && d.numbers.empty() && d.colours.size() == 1) {
    return OneOf(d.words[1], kHatches) ? "" : "unknown hatch '" + d.words[1] + "' (" + List(kHatches) + ")";
  }
  if (kind == "pattern" && d.words.size() == 1 && d.numbers.size() == 2) {
    const double depth = d.numbers[0], size = d.numbers[1];
    // Works out the colour limit before the depth is validated. A depth of 24 falls through to
    // 1024; a depth of 4, for example, allows 2 to 16 colours.
    const size_t most = depth == 1 ? 2 : depth == 4 ? 16 : depth == 8 ? 256 : 1024;
    if (depth != 1 && depth != 4 && depth != 8 && depth != 24) return "a pattern's depth is 1, 4, 8 or 24 bits";
    // The size must be a whole number, so 2.5 is refused.
    if (size != int(size) || size < 2 || size > 256) return "a pattern's size is 2 to 256 pixels";
    if (d.colours.size() < 2 || d.colours.size() > most) {
      return "a pattern of depth " + std::to_string(int(depth)) + " takes 2 to " + std::to_string(most) + " colours";
    }
    return {};
  }
  return "brush is 'none', 'solid #rrggbb', 'hatch STYLE #rrggbb' or 'pattern DEPTH SIZE #rrggbb...'";
}

// Exactly one word from `names`, no numbers, and up to `colours` colours. The background call uses
// this to allow one optional colour.
std::string WordRule(const Drawing& d, std::initializer_list<const char*> names, size_t colours = 0) {
  if (d.words.size() == 1 && OneOf(d.words[0], names) && d.numbers.empty() && d.colours.size() <= colours) return {};
  return d.call + " takes one of " + List(names) + (colours ? " and an optional colour" : "");
}

// A kind is recognised only when it is the sole word. Extra words make it fall through to the
// general message.
std::string ClipRule(const Drawing& d) {
  const std::string kind = d.words.size() == 1 ? d.words[0] : "";
  if (kind == "none" && d.numbers.empty() && d.colours.empty()) return {};
  if (OneOf(kind, {"rect", "exclude", "union"})) {
    return d.numbers.size() == 4 && d.colours.empty() ? "" : "clip " + kind + " needs 4 lengths (left top right bottom)";
  }
  if (kind == "polygon") {
    return d.numbers.size() >= 6 && d.numbers.size() % 2 == 0 && d.colours.empty()
               ? ""
               : "clip polygon needs at least 3 points as x y pairs";
  }
  return "clip is 'rect', 'exclude' or 'union' with 4 lengths, 'polygon' with points, or 'none'";
}

// A rule returns an empty string when the drawing fits, otherwise the message ParseDrawing
// reports.
struct Call {
  std::string_view name;
  Rule rule;
};

// Names must be lower case because they are compared with the lowered call name. ParseDrawing
// searches from the end, so order affects only lookup time.
constexpr Call kCalls[] = {
    {"line", [](const Drawing& d) { return Points(d, 2, false); }},
    {"bezier", [](const Drawing& d) { return Points(d, 4, true); }},
    {"polygon", [](const Drawing& d) { return Points(d, 3, false); }},
    {"rect", [](const Drawing& d) { return Lengths(d, 4, "left top right bottom"); }},
    {"ellipse", [](const Drawing& d) { return Lengths(d, 4, "left top right bottom"); }},
    {"roundrect", [](const Drawing& d) { return Lengths(d, 6, "left top right bottom, corner width and height"); }},
    {"arc", [](const Drawing& d) { return Lengths(d, 8, "the box, then the start and end points"); }},
    {"pie", [](const Drawing& d) { return Lengths(d, 8, "the box, then the start and end points"); }},
    {"chord", [](const Drawing& d) { return Lengths(d, 8, "the box, then the start and end points"); }},
    {"pen", PenRule},
    {"brush", BrushRule},
    {"background", [](const Drawing& d) { return WordRule(d, {"opaque", "transparent"}, 1); }},
    {"fill", [](const Drawing& d) { return WordRule(d, {"alternate", "winding"}); }},
    {"rop", [](const Drawing& d) { return WordRule(d, kRops); }},
    {"path", [](const Drawing& d) { return WordRule(d, {"begin", "end", "fill", "stroke", "strokefill", "clip"}); }},
    {"clip", ClipRule},
    {"directjpeg", DirectJpegRule},
    {"image", ImageRule},
    {"font", FontRule},
    {"text", TextRule},
};

}  // namespace

// Expects at least one word, the call's name. Every later word is sorted in turn, and the first
// word that cannot be read stops the loop with its message.
bool ParseDrawing(std::span<const LineWord> words, Drawing* d, std::string* error) {
  // A drawing read before keeps its room: its lists and its words' text
  // take this call's in the storage they have.
  d->line = 0;
  d->numbers.clear();
  d->colours.clear();
  // Counts text words. Existing raw/words entries are overwritten in place and new ones are
  // appended only past the end.
  size_t texts = 0;
  auto text = [&](std::string_view w) {
    if (texts == d->raw.size()) {
      d->raw.emplace_back();
      d->words.emplace_back();
    }
    d->raw[texts].assign(w);
    LowerInto(w, &d->words[texts]);
    ++texts;
  };
  LowerInto(words[0].text, &d->call);
  const Call* call = nullptr;
  // From the end, where the text and font calls that most lines hold are.
  for (const Call* c = std::end(kCalls); c != std::begin(kCalls) && call == nullptr;) {
    --c;
    if (d->call == c->name) call = c;
  }
  bool ok = call != nullptr;
  if (!ok) {
    std::string names;
    for (const Call& c : kCalls) names.append(names.empty() ? "" : ", ").append(c.name);
    *error = "unknown drawing call '" + std::string(words[0].text) + "' (" + names + ")";
  }
  for (size_t i = 1; ok && i < words.size(); ++i) {
    const std::string_view w = words[i].text;
    double number = 0;
    unsigned colour = 0;
    if (words[i].quoted) {
      // Text as written: a string, a face or a file name.
      text(w);
    } else if (w[0] == '#') {
      // A word starting with '#' is always a colour, so any malformed one is an error rather than
      // an option.
      ok = ParseColour(w, &colour);
      if (ok) {
        d->colours.push_back(colour);
      } else {
        *error = "a colour is #rrggbb, not '" + std::string(w) + "'";
      }
    } else if (ParseNumber(w, &number)) {
      d->numbers.push_back(number);
    } else if (IsDigit(w[0]) || w[0] == '-') {
      *error = "'" + std::string(w) + "' is not a length in points";
      ok = false;
    } else {
      // Any other word, such as "dash" or "cap=round", is kept both as written and lower-cased.
      text(w);
    }
  }
  // Trims leftover entries from a previous drawing, even on failure, so raw and words always hold
  // the same count.
  d->raw.resize(texts);
  d->words.resize(texts);
  if (!ok) return false;
  // Only reached when every word was read, which also means the call was found in kCalls.
  std::string why = call->rule(*d);
  if (!why.empty()) {
    *error = why;
    return false;
  }
  return true;
}

}  // namespace pxlprint
