#include "document.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <bit>
#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string_view>
#include <utility>
#include <vector>

#include "layout_settings.h"

namespace pxlprint {
namespace {

struct Name {
  const char* text;
  short value;
};

constexpr Name kPapers[] = {{"letter", 1}, {"legal", 5},  {"executive", 7}, {"a3", 8},  {"a4", 9},
                            {"a5", 11},    {"b5", 13},    {"envelope10", 20}, {"dl", 27}, {"c5", 28}};
constexpr Name kOrientations[] = {{"portrait", 1}, {"landscape", 2}};
constexpr Name kTrays[] = {{"auto", 7}, {"1", 1}, {"2", 2}, {"3", 3}, {"4", 8}, {"5", 9}, {"manual", 4}};
constexpr Name kDuplex[] = {{"off", 1}, {"long", 2}, {"short", 3}};
constexpr Name kOnOff[] = {{"off", 0}, {"on", 1}};
constexpr Name kTrueType[] = {{"download", 1}, {"substitute", 3}};
constexpr Name kColorMatch[] = {{"off", 0}, {"preset", 1}, {"profile", 2}};
constexpr Name kWhitePoints[] = {{"5000", 0}, {"6500", 1}, {"9300", 2}};
// JPEG quality codes: the printer's best picture (1) to its smallest job (3).
constexpr Name kJpeg[] = {{"off", 0}, {"1", 1}, {"2", 2}, {"3", 3}};
constexpr Name kFonts[] = {{"page", 0}, {"job", 1}};
constexpr Name kGammas[] = {{"1.0", 0}, {"1.4", 1}, {"1.8", 2}, {"2.2", 3}, {"2.6", 4}};
// The settings' profile fields hold 128 characters and a NUL.
constexpr size_t kProfileChars = 128;

bool ParseProfile(const std::string& key, const std::string& value, std::optional<std::string>* out,
                  std::string* error) {
  size_t chars = 0;
  for (unsigned char c : value) chars += (c & 0xC0) != 0x80 ? 1 : 0;
  if (value.empty() || chars > kProfileChars) {
    *error = key + " must be a path of 1 to 128 characters, not '" + value + "'";
    return false;
  }
  *out = value;
  return true;
}

template <size_t N>
bool Lookup(const Name (&table)[N], const std::string& key, const std::string& value,
            std::optional<short>* out, std::string* error) {
  const std::string lower = Lower(value);
  for (const Name& n : table) {
    if (lower == n.text) {
      *out = n.value;
      return true;
    }
  }
  std::string names;
  for (const Name& n : table) names += std::string(names.empty() ? "" : ", ") + n.text;
  *error = "unknown " + key + " '" + value + "' (one of " + names + ")";
  return false;
}

// A space as the C locale's isspace has it: ' ', '\t', '\n', '\v', '\f', '\r'.
constexpr auto kSpaces = [] {
  std::array<bool, 256> spaces{};
  for (unsigned char c : {' ', '\t', '\n', '\v', '\f', '\r'}) spaces[c] = true;
  return spaces;
}();
bool IsSpace(char c) { return kSpaces[static_cast<unsigned char>(c)]; }

// Where a comment starts: a '#' outside quotes that stands alone as a word
// start (followed by a space or the end), so that #rrggbb stays a colour.
size_t CommentStart(std::string_view line) {
  if (line.find('#') == std::string_view::npos) return std::string_view::npos;
  bool quoted = false;
  for (size_t i = 0; i < line.size(); ++i) {
    if (line[i] == '"') quoted = !quoted;
    if (quoted || line[i] != '#') continue;
    const bool starts = i == 0 || IsSpace(line[i - 1]);
    const bool alone = i + 1 == line.size() || IsSpace(line[i + 1]);
    if (starts && alone) return i;
  }
  return std::string_view::npos;
}

// Where the unquoted word at `i` ends: at the first space after it, found
// eight bytes at a time where it can be. Every space is 0x20 or below, and
// the lowest byte of 0x20 or below is the lowest that subtracting 0x21 from
// each byte turns negative (a borrow only runs up from such a byte).
size_t WordEnd(std::string_view line, size_t i) {
  if constexpr (std::endian::native == std::endian::little) {
    while (i + 8 <= line.size()) {
      uint64_t eight;
      std::memcpy(&eight, line.data() + i, 8);
      const uint64_t low = (eight - 0x2121212121212121u) & ~eight & 0x8080808080808080u;
      if (low == 0) {
        i += 8;
        continue;
      }
      i += size_t(std::countr_zero(low)) / 8;
      if (IsSpace(line[i])) return i;
      ++i;  // a control character, which is part of the word
    }
  }
  while (i < line.size() && !IsSpace(line[i])) ++i;
  return i;
}

// The words of a line, in the line's text; a double-quoted word may hold
// spaces, and is always text.
bool SplitWords(std::string_view line, std::vector<LineWord>* words, std::string* error) {
  words->clear();
  size_t i = 0;
  while (i < line.size()) {
    if (IsSpace(line[i])) {
      ++i;
      continue;
    }
    if (line[i] == '"') {
      const size_t end = line.find('"', i + 1);
      if (end == std::string_view::npos) {
        *error = "a quote is not closed";
        return false;
      }
      words->push_back({line.substr(i + 1, end - i - 1), true});
      i = end + 1;
    } else {
      const size_t start = i;
      i = WordEnd(line, i);
      words->push_back({line.substr(start, i - start), false});
    }
  }
  return true;
}

// Whether the word is `lower` in any case of its ASCII letters.
bool IsKeyword(std::string_view word, std::string_view lower) {
  if (word.size() != lower.size()) return false;
  for (size_t i = 0; i < word.size(); ++i) {
    const char c = word[i] >= 'A' && word[i] <= 'Z' ? char(word[i] - 'A' + 'a') : word[i];
    if (c != lower[i]) return false;
  }
  return true;
}

// "custom:WIDTHxLENGTH": millimetres with at most one decimal, as the
// DEVMODE's custom paper size in 0.1 mm.
constexpr short kUserPaper = 256;
constexpr char kCustomPrefix[] = "custom:";

// A length in millimetres with at most one decimal, in 0.1 mm (1 to 32767).
bool ParseTenths(const std::string& text, short* tenths) {
  long value = 0;
  size_t i = 0, digits = 0, decimals = 0;
  for (; i < text.size() && std::isdigit(static_cast<unsigned char>(text[i])) && value <= 32767; ++i, ++digits) {
    value = value * 10 + (text[i] - '0');
  }
  value *= 10;
  if (i < text.size() && text[i] == '.') {
    for (++i; i < text.size() && std::isdigit(static_cast<unsigned char>(text[i])); ++i) ++decimals;
    if (decimals != 1) return false;
    value += text[i - 1] - '0';
  }
  if (digits == 0 || i != text.size() || value < 1 || value > 32767) return false;
  *tenths = short(value);
  return true;
}

bool ParseCustomPaper(const std::string& value, Settings* s, std::string* error) {
  const std::string size = value.substr(sizeof(kCustomPrefix) - 1);
  const size_t x = Lower(size).find('x');
  short width = 0, length = 0;
  if (x == std::string::npos || !ParseTenths(size.substr(0, x), &width) ||
      !ParseTenths(size.substr(x + 1), &length)) {
    *error = "a custom paper is custom:WIDTHxLENGTH in millimetres (at most 3276.7, one decimal), not '" +
             value + "'";
    return false;
  }
  s->paper = kUserPaper;
  s->paperWidth = width;
  s->paperLength = length;
  return true;
}

}  // namespace

namespace {

void LowerInPlace(std::string& s) {
  char* p = s.data();
  if (s.size() < 8) {
    for (char& c : s) c = c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c;
    return;
  }
  // Eight bytes at a time: a byte of 'A' to 'Z' has its high bit set after
  // adding 0x3F to its low seven bits but not after adding 0x25, and is not
  // above 0x7F; its lower case has bit 5 set too. The last eight bytes may
  // overlap the ones before, which are lower case already.
  auto lower8 = [p](size_t at) {
    uint64_t eight;
    std::memcpy(&eight, p + at, 8);
    const uint64_t low = eight & 0x7F7F7F7F7F7F7F7Fu;
    const uint64_t upper = (low + 0x3F3F3F3F3F3F3F3Fu) & ~(low + 0x2525252525252525u) & ~eight & 0x8080808080808080u;
    eight |= upper >> 2;
    std::memcpy(p + at, &eight, 8);
  };
  for (size_t i = 0; i + 8 <= s.size(); i += 8) lower8(i);
  if (s.size() % 8 != 0) lower8(s.size() - 8);
}

}  // namespace

void LowerInto(std::string_view word, std::string* out) {
  out->assign(word);
  LowerInPlace(*out);
}

std::string Lower(std::string s) {
  LowerInPlace(s);
  return s;
}

Settings Settings::With(const Settings& over) const {
  Settings s = *this;
  if (over.paper) {  // a paper and its custom size go together
    s.paper = over.paper;
    s.paperWidth = over.paperWidth;
    s.paperLength = over.paperLength;
  }
  if (over.orientation) s.orientation = over.orientation;
  if (over.tray) s.tray = over.tray;
  if (over.duplex) s.duplex = over.duplex;
  if (over.copies) s.copies = over.copies;
  if (over.collate) s.collate = over.collate;
  if (over.trueType) s.trueType = over.trueType;
  if (over.colorMatch) s.colorMatch = over.colorMatch;
  if (over.whitePoint) s.whitePoint = over.whitePoint;
  if (over.gamma) s.gamma = over.gamma;
  if (over.profile) s.profile = over.profile;
  if (over.imageProfile) s.imageProfile = over.imageProfile;
  if (over.user) s.user = over.user;
  if (over.watermark) s.watermark = over.watermark;
  if (over.jpeg) s.jpeg = over.jpeg;
  if (over.rle) s.rle = over.rle;
  if (over.fontsPerJob) s.fontsPerJob = over.fontsPerJob;
  for (const auto& item : over.layoutItems) {
    auto same = std::find_if(s.layoutItems.begin(), s.layoutItems.end(),
                             [&](const auto& i) { return i.first == item.first; });
    if (same != s.layoutItems.end()) {
      same->second = item.second;
    } else {
      s.layoutItems.push_back(item);
    }
  }
  if (over.pagesPerSheet) s.pagesPerSheet = over.pagesPerSheet;
  if (over.pageOrder) s.pageOrder = over.pageOrder;
  return s;
}

bool ParseSetting(const std::string& item, Settings* s, std::string* error) {
  size_t eq = item.find('=');
  if (eq == std::string::npos) {
    *error = "'" + item + "' is not key=value";
    return false;
  }
  std::string key = Lower(item.substr(0, eq)), value = item.substr(eq + 1);
  if (key == "paper") {
    if (Lower(value).rfind(kCustomPrefix, 0) == 0) return ParseCustomPaper(value, s, error);
    s->paperWidth.reset();
    s->paperLength.reset();
    return Lookup(kPapers, key, value, &s->paper, error);
  }
  if (key == "orientation") return Lookup(kOrientations, key, value, &s->orientation, error);
  if (key == "tray") return Lookup(kTrays, key, value, &s->tray, error);
  if (key == "duplex") return Lookup(kDuplex, key, value, &s->duplex, error);
  if (key == "collate") return Lookup(kOnOff, key, value, &s->collate, error);
  if (key == "truetype") return Lookup(kTrueType, key, value, &s->trueType, error);
  if (key == "colormatch") return Lookup(kColorMatch, key, value, &s->colorMatch, error);
  if (key == "whitepoint") return Lookup(kWhitePoints, key, value, &s->whitePoint, error);
  if (key == "gamma") return Lookup(kGammas, key, value, &s->gamma, error);
  if (key == "profile") return ParseProfile(key, value, &s->profile, error);
  if (key == "imageprofile") return ParseProfile(key, value, &s->imageProfile, error);
  if (key == "jpeg") return Lookup(kJpeg, key, value, &s->jpeg, error);
  if (key == "rle") return Lookup(kOnOff, key, value, &s->rle, error);
  if (key == "fonts") return Lookup(kFonts, key, value, &s->fontsPerJob, error);
  if (key == "user") {
    s->user = value;
    return true;
  }
  if (key == "watermark") {
    // A watermark's text holds at most 64 characters.
    if (value.empty() || value.size() > 64) {
      *error = "watermark must be a watermark's text (at most 64 characters), its number or none, not '" + value + "'";
      return false;
    }
    s->watermark = value;
    return true;
  }
  if (key == "copies") {
    char* end = nullptr;
    errno = 0;
    long n = std::strtol(value.c_str(), &end, 10);
    if (value.empty() || *end != '\0' || errno != 0 || n < 1 || n > 999) {
      *error = "copies must be a number from 1 to 999, not '" + value + "'";
      return false;
    }
    s->copies = short(n);
    return true;
  }
  bool taken = false;
  if (ParseLayoutSetting(key, value, s, &taken, error)) return taken;
  *error = "unknown setting '" + key +
           "' (paper, orientation, tray, duplex, copies, collate, truetype, colormatch, whitepoint, gamma, profile, "
           "imageprofile, user, watermark, jpeg, rle, fonts, layout, pagespersheet, order, columns, rows, gridorder, sheet, repeat, poster, "
           "cropmarks, binding, banner)";
  return false;
}

// The page line just split into words_: its settings, each of which a page
// may take, into next_.
bool DocumentReader::PageLine(std::string* why) {
  next_.line = line_;
  next_.settings = Settings{};
  for (size_t i = 1; i < words_.size(); ++i) {
    Settings& s = next_.settings;
    if (!ParseSetting(std::string(words_[i].text), &s, why)) return false;
    if (s.duplex || s.copies || s.collate || s.user) {
      *why = "duplex, copies, collate and user belong to the whole document";
      return false;
    }
    if (s.watermark) {
      *why = "the watermark belongs to the whole document";
      return false;
    }
    if (s.HasColorMatching()) {
      *why = "colour matching belongs to the whole document";
      return false;
    }
    if (s.HasCompressionOrFonts()) {
      *why = "jpeg, rle and fonts belong to the whole document";
      return false;
    }
    if (!s.layoutItems.empty()) {
      *why = "the page layout belongs to the whole document";
      return false;
    }
    // The driver keeps a job's TrueType handling across a reset.
    if (s.trueType) {
      *why = "the TrueType handling belongs to the whole document";
      return false;
    }
  }
  pending_ = true;
  return true;
}

DocumentReader::~DocumentReader() {
  if (fd_ >= 0) ::close(fd_);
}

bool DocumentReader::Fail(const std::string& what, std::string* error, bool atLine) const {
  *error = (path_.empty() ? "" : path_ + ": ") + (atLine ? "line " + std::to_string(line_) + ": " : "") + what;
  return false;
}

// More of the file after what is at hand: false at its end (the file is
// closed) or with `error` set when it cannot be read.
bool DocumentReader::Fill(std::string* error) {
  if (fd_ < 0) return false;
  // The lines taken go; what is left is the start of one line.
  buffer_.erase(0, at_);
  scanned_ -= at_;
  at_ = 0;
  // A block, or as much again as a long line holds already.
  const size_t held = buffer_.size(), room = std::max<size_t>(65536, held);
  buffer_.resize(held + room);
  ssize_t n;
  do {
    n = ::read(fd_, buffer_.data() + held, room);
  } while (n < 0 && errno == EINTR);
  const int why = errno;
  buffer_.resize(held + size_t(std::max<ssize_t>(n, 0)));
  text_ = buffer_;
  if (n > 0) return true;
  ::close(fd_);
  fd_ = -1;
  // A folder reads as nothing.
  if (n < 0 && why != EISDIR) {
    *error = "cannot read '" + path_ + "': " + std::strerror(why);
    return false;
  }
  return false;
}

// The next line without its '\n'; false at the end of the description, or
// with `error` set.
bool DocumentReader::ReadLine(std::string_view* line, std::string* error) {
  for (;;) {
    const void* newline =
        scanned_ < text_.size() ? std::memchr(text_.data() + scanned_, '\n', text_.size() - scanned_) : nullptr;
    if (newline != nullptr) {
      const size_t end = size_t(static_cast<const char*>(newline) - text_.data());
      *line = text_.substr(at_, end - at_);
      at_ = scanned_ = end + 1;
      ++line_;
      return true;
    }
    scanned_ = text_.size();
    if (!Fill(error)) {
      if (!error->empty() || at_ == text_.size()) return false;
      // A last line without a '\n' still counts.
      *line = text_.substr(at_);
      at_ = scanned_ = text_.size();
      ++line_;
      return true;
    }
  }
}

bool DocumentReader::Open(const std::string& path, std::string* error) {
  path_ = path;
  const size_t slash = path.rfind('/');
  folder_ = slash == std::string::npos ? "." : path.substr(0, slash);
  fd_ = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd_ < 0) {
    *error = "cannot read '" + path + "'";
    return false;
  }
  return ReadHead(error);
}

bool DocumentReader::Start(std::string_view text, std::string* error) {
  text_ = text;
  return ReadHead(error);
}

// The lines up to the first page's: the document's name and settings.
bool DocumentReader::ReadHead(std::string* error) {
  error->clear();
  std::string_view line;
  std::string why;
  while (ReadLine(&line, error)) {
    if (size_t hash = CommentStart(line); hash != std::string_view::npos) line = line.substr(0, hash);
    if (!SplitWords(line, &words_, &why)) return Fail(why, error);
    if (words_.empty()) continue;
    if (IsKeyword(words_[0].text, "document")) {
      if (seenDocument_) return Fail("a second 'document' line", error);
      if (words_.size() < 2) return Fail("'document' needs the document's name", error);
      seenDocument_ = true;
      doc_.name = words_[1].text;
      for (size_t i = 2; i < words_.size(); ++i) {
        if (!ParseSetting(std::string(words_[i].text), &doc_.settings, &why)) return Fail(why, error);
      }
    } else if (IsKeyword(words_[0].text, "page")) {
      return PageLine(&why) || Fail(why, error);
    } else {
      return Fail("'" + std::string(words_[0].text) + "' before the first page", error);
    }
  }
  return error->empty() && Fail("the document has no page", error, false);
}

// A call of the page being read, in the room a call of an earlier page left.
Drawing& DocumentReader::NewDrawing() {
  if (spare_.empty()) return page_.drawings.emplace_back();
  page_.drawings.push_back(std::move(spare_.back()));
  spare_.pop_back();
  return page_.drawings.back();
}

const Page* DocumentReader::Next(std::string* error) {
  error->clear();
  if (!pending_) return nullptr;
  pending_ = false;
  page_.line = next_.line;
  std::swap(page_.settings, next_.settings);
  // The calls of the page before keep their room for this page's.
  while (!page_.drawings.empty()) {
    spare_.push_back(std::move(page_.drawings.back()));
    page_.drawings.pop_back();
  }
  std::string_view line;
  std::string why;
  while (ReadLine(&line, error)) {
    if (size_t hash = CommentStart(line); hash != std::string_view::npos) line = line.substr(0, hash);
    bool ok = SplitWords(line, &words_, &why);
    if (ok && words_.empty()) continue;
    if (ok && IsKeyword(words_[0].text, "document")) {
      why = seenDocument_ ? "a second 'document' line" : "'document' must come before the pages";
      ok = false;
    } else if (ok && IsKeyword(words_[0].text, "page")) {
      if (PageLine(&why)) break;
      ok = false;
    } else if (ok) {
      Drawing& drawing = NewDrawing();
      ok = ParseDrawing(words_, &drawing, &why);
      drawing.line = line_;
    }
    if (!ok) {
      Fail(why, error);
      return nullptr;
    }
  }
  if (!error->empty()) return nullptr;
  if (!folder_.empty()) ResolvePageFiles(&page_, folder_);
  return &page_;
}

namespace {

// Every page of the reader's description into `doc`.
bool ReadWhole(DocumentReader& reader, Document* doc, std::string* error) {
  *doc = reader.document();
  while (const Page* page = reader.Next(error)) doc->pages.push_back(*page);
  return error->empty();
}

}  // namespace

bool ParseDocument(const std::string& text, Document* doc, std::string* error) {
  *doc = Document{};
  DocumentReader reader;
  return reader.Start(text, error) && ReadWhole(reader, doc, error);
}

bool ReadDocumentFile(const std::string& path, Document* doc, std::string* error) {
  *doc = Document{};
  DocumentReader reader;
  return reader.Open(path, error) && ReadWhole(reader, doc, error);
}

}  // namespace pxlprint
