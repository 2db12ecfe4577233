// Encoding a parsed description into the two model files.
#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <set>
#include <sstream>

#include "modelc/modelc.h"
#include "picturegen/picture_description.h"
#include "record_kinds.h"

namespace modelc {
namespace {

// The only exception type used here. Throw, and DrawnBitmapFile for drawing errors, raise it.
// Encode catches it and turns it into false with the message.
struct EncodeError {
  std::string message;
};

[[noreturn]] void Throw(int line, const std::string& what) {
  throw EncodeError{"line " + std::to_string(line) + ": " + what};
}

// Little-endian byte sink that remembers where the lists' lengths went and
// where every number it wrote lies (the fields a structure-aware test or
// fuzzer changes).
struct Bytes {
  // Each number's span is recorded before its bytes are pushed, so the offset is the number's
  // first byte. Bytes from Put, Raw and Zeros get no span.
  std::vector<std::uint8_t> v;
  std::vector<std::uint32_t> list_lengths;
  std::vector<FieldSpan> fields;
  // Only the characters of inverted record texts and text lists are flagged. Their u16 lengths are
  // not.
  bool in_text = false;  // numbers written now are characters of a text
  void Mark(std::uint8_t width) {
    fields.push_back(FieldSpan{static_cast<std::uint32_t>(v.size()), width, in_text});
  }
  void Put(unsigned x) { v.push_back(static_cast<std::uint8_t>(x)); }
  void U8(unsigned x) {
    Mark(1);
    Put(x & 0xFF);
  }
  void U16(unsigned x) {
    Mark(2);
    Put(x & 0xFF);
    Put((x >> 8) & 0xFF);
  }
  void U32(std::uint32_t x) {
    Mark(4);
    for (int i = 0; i < 4; ++i) Put((x >> (8 * i)) & 0xFF);
  }
  // Hex data, bitmap bytes and UTF-16 texts enter through here, so they never appear as fields.
  void Raw(const std::vector<std::uint8_t>& b) { v.insert(v.end(), b.begin(), b.end()); }
  // Another sink's bytes with their fields and list lengths.
  void Append(const Bytes& b) {
    // The appended sink's spans are rebased onto this one. For example, a field at offset 2 of a
    // body appended when v already holds 10 bytes lands at 12.
    const auto base = static_cast<std::uint32_t>(v.size());
    for (FieldSpan f : b.fields) {
      f.offset += base;
      fields.push_back(f);
    }
    for (std::uint32_t l : b.list_lengths) list_lengths.push_back(base + l);
    Raw(b.v);
  }
  void Zeros(std::size_t n) { v.insert(v.end(), n, 0); }
  // Overwrites four bytes already reserved and adds no span. FixedPart's U32(0) at offset 224 has
  // already marked that slot.
  void PutU32At(std::size_t at, std::uint32_t x) {
    for (int i = 0; i < 4; ++i) v[at + i] = static_cast<std::uint8_t>(x >> (8 * i));
  }
  // A list: u32 length of what follows, then the body.
  void List(const Bytes& body) {
    // The length counts only the body, not itself. Two identifiers make a 6-byte body (count and
    // two ids), so the length is 6 and the list takes 10 bytes.
    list_lengths.push_back(static_cast<std::uint32_t>(v.size()));
    U32(static_cast<std::uint32_t>(body.v.size()));
    Append(body);
  }
};

// Splits a value into words; "..." keeps spaces and takes \" and \\.
std::vector<std::string> Tokens(const std::string& s, int line) {
  // A backslash takes the next character literally, whatever it is. A backslash at the very end of
  // the value is kept as an ordinary character.
  std::vector<std::string> out;
  std::size_t i = 0;
  while (i < s.size()) {
    if (std::isspace(static_cast<unsigned char>(s[i]))) {
      ++i;
      continue;
    }
    std::string t;
    if (s[i] == '"') {
      ++i;
      bool closed = false;
      while (i < s.size()) {
        if (s[i] == '\\' && i + 1 < s.size()) {
          t += s[i + 1];
          i += 2;
        } else if (s[i] == '"') {
          ++i;
          closed = true;
          break;
        } else {
          t += s[i++];
        }
      }
      if (!closed) Throw(line, "unterminated quoted text");
      // Because an opening quote always starts a quoted token, only text tokens begin with a
      // quote. The empty text "" becomes the one-character token consisting of a quote.
      out.push_back("\"" + t);  // a leading quote marks a text token
    } else {
      while (i < s.size() && !std::isspace(static_cast<unsigned char>(s[i]))) t += s[i++];
      out.push_back(t);
    }
  }
  return out;
}

bool IsText(const std::string& token) { return !token.empty() && token[0] == '"'; }

// A text field: one quoted text, or the bare rest of the line.
std::string TextOf(const std::string& value, int line) {
  // A quoted value must be exactly one token. A bare value is returned whole, inner spaces
  // included, with no escape processing.
  if (!value.empty() && value[0] == '"') {
    std::vector<std::string> t = Tokens(value, line);
    if (t.size() != 1) Throw(line, "expected one quoted text");
    return t[0].substr(1);
  }
  return value;
}

long long Number(const std::string& token, long long lo, long long hi, int line) {
  errno = 0;
  char* end = nullptr;
  // Base 0 accepts 0x hex and also treats a leading 0 as octal, so "010" reads as 8. errno catches
  // values too large for long long.
  long long v = std::strtoll(token.c_str(), &end, 0);
  // The empty check is needed because strtoll leaves end at the terminator for an empty token,
  // which would otherwise pass as 0.
  if (token.empty() || *end != 0 || errno != 0 || v < lo || v > hi)
    Throw(line, "'" + token + "' is not a number in " + std::to_string(lo) + ".." + std::to_string(hi));
  return v;
}

std::vector<long long> Numbers(const std::string& value, std::size_t count, long long lo,
                               long long hi, int line) {
  std::vector<std::string> t = Tokens(value, line);
  // A count of 0 accepts any number of words, including none.
  if (count && t.size() != count) Throw(line, "expected " + std::to_string(count) + " numbers");
  std::vector<long long> out;
  for (const std::string& w : t) out.push_back(Number(w, lo, hi, line));
  return out;
}

// UTF-8 text as single-byte ANSI (code points up to 255).
std::vector<std::uint8_t> Ansi(const std::string& utf8, int line) {
  std::vector<std::uint8_t> out;
  for (std::size_t i = 0; i < utf8.size();) {
    unsigned char c = static_cast<unsigned char>(utf8[i]);
    if (c < 0x80) {
      out.push_back(c);
      ++i;
    } else if ((c & 0xE0) == 0xC0 && i + 1 < utf8.size()) {
      unsigned cp = (c & 0x1F) << 6 | (static_cast<unsigned char>(utf8[i + 1]) & 0x3F);
      if (cp > 0xFF) Throw(line, "text has a character outside the single-byte range");
      out.push_back(static_cast<std::uint8_t>(cp));
      i += 2;
    } else {
      Throw(line, "text has a character outside the single-byte range");
    }
  }
  return out;
}

// Each single-byte character is widened to a little-endian u16 with a zero high byte, then a
// two-byte terminator is added. "ab" gives 6 bytes.
std::vector<std::uint8_t> Utf16(const std::string& utf8, int line) {
  std::vector<std::uint8_t> out;
  for (std::uint8_t b : Ansi(utf8, line)) {
    out.push_back(b);
    out.push_back(0);
  }
  out.push_back(0);
  out.push_back(0);
  return out;
}

// Whitespace anywhere is dropped, so "0A 1b" and "0a1B" give the same two bytes. Each digit pair
// goes through Number as "0x..", so a non-hex digit fails there.
std::vector<std::uint8_t> Hex(const std::string& value, int line) {
  std::string digits;
  for (char c : value)
    if (!std::isspace(static_cast<unsigned char>(c))) digits += c;
  if (digits.size() % 2) Throw(line, "hex bytes need an even number of digits");
  std::vector<std::uint8_t> out;
  for (std::size_t i = 0; i < digits.size(); i += 2)
    out.push_back(static_cast<std::uint8_t>(Number("0x" + digits.substr(i, 2), 0, 255, line)));
  return out;
}

// Record text: u16 length, the ANSI bytes inverted.
void InvertedText(Bytes& b, const std::string& text, int line) {
  // Each character is stored as its complement, so 'A' (0x41) is stored as 0xBE. An empty text
  // writes only the u16 length 0.
  std::vector<std::uint8_t> a = Ansi(text, line);
  if (a.size() > 0xFFFF) Throw(line, "text too long");
  b.U16(static_cast<unsigned>(a.size()));
  b.in_text = true;
  for (std::uint8_t c : a) b.U8(static_cast<std::uint8_t>(~c));
  b.in_text = false;
}

// "<type> <literal>": the value type byte, u16 size, the value.
void TypedValue(Bytes& b, const std::string& type, const std::string& literal, int line) {
  // Writes type bytes 1, 5, 6, 10, 11, 20 and 30, each with its u16 byte size. "none" writes the
  // literal itself as the type byte, with size 0 and no value.
  if (type == "bool") {
    b.U8(1);
    b.U16(1);
    b.U8(static_cast<unsigned>(Number(literal, 0, 1, line)));
  } else if (type == "i16" || type == "u16") {
    b.U8(type == "i16" ? 5 : 6);
    b.U16(2);
    // A negative i16 is stored in two's complement: -1 is masked to 0xFFFF.
    b.U16(static_cast<unsigned>(Number(literal, type == "i16" ? -32768 : 0,
                                       type == "i16" ? 32767 : 65535, line)) & 0xFFFF);
  } else if (type == "i32" || type == "u32") {
    b.U8(type == "i32" ? 10 : 11);
    b.U16(4);
    b.U32(static_cast<std::uint32_t>(Number(literal, type == "i32" ? INT32_MIN : 0,
                                            type == "i32" ? INT32_MAX : UINT32_MAX, line)));
  } else if (type == "text") {
    // The size includes the two-byte terminator. The UTF-16 bytes go in raw, so they carry no
    // field spans.
    std::vector<std::uint8_t> w = Utf16(IsText(literal) ? literal.substr(1) : literal, line);
    b.U8(20);
    b.U16(static_cast<unsigned>(w.size()));
    b.Raw(w);
  } else if (type == "float") {
    char* end = nullptr;
    // Only checks that strtof used the whole literal. No range check is made.
    float f = std::strtof(literal.c_str(), &end);
    if (literal.empty() || *end != 0) Throw(line, "'" + literal + "' is not a float");
    std::uint32_t bits;
    std::memcpy(&bits, &f, 4);
    b.U8(30);
    b.U16(4);
    b.U32(bits);
  } else if (type == "none") {
    b.U8(static_cast<unsigned>(Number(literal, 0, 255, line)));
    b.U16(0);
  } else {
    Throw(line, "unknown value type '" + type + "'");
  }
}

// The fields of one section, each to be taken once; leftovers are typos.
class Fields {
 public:
  // Holds a reference to the section, so the section must outlive this object. One rejects a
  // duplicated key on any lookup and marks the key used only when it is present.
  explicit Fields(const Section& s) : s_(s) {}
  const Field* One(const std::string& key) {
    const Field* found = nullptr;
    for (const Field& f : s_.fields) {
      if (f.key != key) continue;
      if (found) Throw(f.line, "'" + key + "' given twice");
      found = &f;
    }
    if (found) used_.insert(key);
    return found;
  }
  // Marks the key used even when no line has it.
  std::vector<const Field*> All(const std::string& key) {
    std::vector<const Field*> out;
    for (const Field& f : s_.fields)
      if (f.key == key) out.push_back(&f);
    used_.insert(key);
    return out;
  }
  std::string Text(const std::string& key, const std::string& fallback = "") {
    const Field* f = One(key);
    return f ? TextOf(f->value, f->line) : fallback;
  }
  long long Num(const std::string& key, long long lo, long long hi, long long fallback = 0) {
    const Field* f = One(key);
    return f ? Number(f->value, lo, hi, f->line) : fallback;
  }
  std::vector<long long> Nums(const std::string& key, std::size_t count, long long lo,
                              long long hi) {
    const Field* f = One(key);
    return f ? Numbers(f->value, count, lo, hi, f->line) : std::vector<long long>{};
  }
  // Must run after every lookup of the section; a key read only after this call would be reported
  // as unknown.
  void CheckAllUsed() const {
    for (const Field& f : s_.fields)
      if (!used_.count(f.key)) Throw(f.line, "unknown field '" + f.key + "' in [" + s_.kind + "]");
  }
  int line() const { return s_.line; }

 private:
  const Section& s_;
  std::set<std::string> used_;
};

// A record text field, inverted; errors name the field's line.
void RecordText(Bytes& b, Fields& f, const std::string& key) {
  // An absent text writes the same u16 0 as an empty one.
  const Field* field = f.One(key);
  if (field) InvertedText(b, TextOf(field->value, field->line), field->line);
  else b.U16(0);
}

// An identifier list: u32 length, u16 count, u16 identifiers.
void IdList(Bytes& b, Fields& f, const std::string& key) {
  Bytes body;
  // Count 0: the list may hold any number of identifiers, none included.
  std::vector<long long> ids = f.Nums(key, 0, 0, 0xFFFF);
  body.U16(static_cast<unsigned>(ids.size()));
  for (long long id : ids) body.U16(static_cast<unsigned>(id));
  b.List(body);
}

// A value element: "<operator> <item> <type> <literal> [<connective>]".
void Element(Bytes& b, const Field& f, bool with_flag) {
  // Layout: u16 0, u8 operator, u16 item, the typed value, then the u8 connective only when
  // with_flag is set.
  std::vector<std::string> t = Tokens(f.value, f.line);
  if (t.size() != (with_flag ? 5u : 4u))
    Throw(f.line, with_flag ? "expected: operator item type value connective"
                            : "expected: operator item type value");
  b.U16(0);
  b.U8(static_cast<unsigned>(Number(t[0], 0, 255, f.line)));
  b.U16(static_cast<unsigned>(Number(t[1], 0, 0xFFFF, f.line)));
  TypedValue(b, t[2], t[3], f.line);
  if (with_flag) b.U8(static_cast<unsigned>(Number(t[4], 0, 255, f.line)));
}

void ValueList(Bytes& b, Fields& f, const std::string& key, bool with_flag) {
  Bytes body;
  // Every line with the key becomes one element, in source order. No lines give a 2-byte body
  // holding the count 0.
  std::vector<const Field*> items = f.All(key);
  body.U16(static_cast<unsigned>(items.size()));
  for (const Field* item : items) Element(body, *item, with_flag);
  b.List(body);
}

// Not a List, so there is no u32 length. It holds the u16 count, then every u16 length, then all
// inverted characters run together. Ansi errors here name the section's line.
void TextList(Bytes& b, Fields& f, const std::string& key) {
  std::vector<std::string> texts;
  if (const Field* field = f.One(key)) {
    for (const std::string& t : Tokens(field->value, field->line)) {
      if (!IsText(t)) Throw(field->line, "a text list takes quoted texts");
      texts.push_back(t.substr(1));
    }
  }
  b.U16(static_cast<unsigned>(texts.size()));
  std::vector<std::vector<std::uint8_t>> ansi;
  for (const std::string& t : texts) {
    ansi.push_back(Ansi(t, f.line()));
    b.U16(static_cast<unsigned>(ansi.back().size()));
  }
  b.in_text = true;
  for (const auto& a : ansi)
    for (std::uint8_t c : a) b.U8(static_cast<std::uint8_t>(~c));
  b.in_text = false;
}

std::vector<std::uint8_t> HexField(Fields& f, const std::string& key) {
  const Field* field = f.One(key);
  return field ? Hex(field->value, field->line) : std::vector<std::uint8_t>{};
}

// Two u16 the reader keeps without meaning ("extra = a b").
void ExtraPair(Bytes& b, Fields& f) {
  // An absent field gives two zeros. A present one must hold exactly two numbers.
  std::vector<long long> extra = f.Nums("extra", 2, 0, 0xFFFF);
  b.U16(extra.empty() ? 0 : static_cast<unsigned>(extra[0]));
  b.U16(extra.empty() ? 0 : static_cast<unsigned>(extra[1]));
}

// u16 skip length k and k zero bytes ("skip = k").
void SkippedBytes(Bytes& b, Fields& f) {
  const long long skip = f.Num("skip", 0, 0xFFFF);
  b.U16(static_cast<unsigned>(skip));
  // The k zero bytes carry no span; only the u16 k is a field.
  b.Zeros(static_cast<std::size_t>(skip));
}

// u32 size and the bytes of the full record ("data = hex").
void SizedData(Bytes& b, Fields& f) {
  std::vector<std::uint8_t> data = HexField(f, "data");
  b.U32(static_cast<std::uint32_t>(data.size()));
  b.Raw(data);
}

// A 24-bit bitmap file drawn by the picture description's lines ("draw =
// rect 0 0 16 12 0xFF00FF", one a line; see picturegen).
std::vector<std::uint8_t> DrawnBitmapFile(int width, int height, const std::vector<const Field*>& draws) {
  // Callers pass at least one draw line, and the first one gives the picture's line. Picturegen's
  // message is thrown without a line prefix.
  std::vector<std::pair<int, std::string>> lines;
  for (const Field* d : draws) lines.emplace_back(d->line, d->value);
  picturegen::Picture picture;
  picture.width = width;
  picture.height = height;
  picture.line = draws.front()->line;
  std::string error;
  if (!picturegen::DrawPicture(lines, picturegen::Definitions{}, &picture, &error)) throw EncodeError{error};
  return picturegen::BitmapFile(picture);
}

// A 24-bit bottom-up bitmap file of the given size with a simple gradient.
std::vector<std::uint8_t> MakeBitmapFile(int width, int height) {
  // Rows are padded to a multiple of four bytes: width 5 needs 15 bytes, so the stride is 16.
  const std::uint32_t stride = (static_cast<std::uint32_t>(width) * 3 + 3) & ~3u;
  const std::uint32_t image = stride * static_cast<std::uint32_t>(height);
  Bytes b;
  b.U8('B');
  b.U8('M');
  // The 14-byte file header and the 40-byte info header come before the pixels. The positive
  // height makes the rows bottom-up.
  b.U32(14 + 40 + image);
  b.U32(0);
  b.U32(14 + 40);
  b.U32(40);
  b.U32(static_cast<std::uint32_t>(width));
  b.U32(static_cast<std::uint32_t>(height));
  b.U16(1);
  b.U16(24);
  b.U32(0);
  b.U32(image);
  b.U32(2835);
  b.U32(2835);
  b.U32(0);
  b.U32(0);
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      // std::max keeps a width or height of 1 from dividing by zero. The only column or row then
      // gets 0.
      b.U8(static_cast<unsigned>(x * 255 / std::max(1, width - 1)));   // blue
      b.U8(static_cast<unsigned>(y * 255 / std::max(1, height - 1)));  // green
      b.U8(0x80);                                                       // red
    }
    b.Zeros(stride - static_cast<std::uint32_t>(width) * 3);
  }
  // Only the bytes are returned; the spans marked while building them are dropped.
  return b.v;
}

// Size records (type 17) the writer makes for papers, ranges and size
// ranges given by their numbers: identifiers from 16384 up, in source order.
class GeneratedPairs {
 public:
  // Explicit type-17 identifiers are collected first so that generated ones never take them.
  explicit GeneratedPairs(const Description& d) {
    for (const Section& s : d.sections)
      if (s.type == 17) used_.insert(s.id);
  }
  std::uint16_t Add(const Section& owner, const std::vector<long long>& four, int line) {
    while (used_.count(next_)) ++next_;
    if (next_ == 0) Throw(line, "no identifiers left for size records");
    Section s;
    s.kind = "pairs";
    s.type = 17;
    s.id = next_;
    // The generated record copies its owner's file and listing, so it lands beside the owner. Its
    // numbers are stored as text fields that EncodeBody's type-17 case reads back.
    s.file = owner.file;
    s.listed = owner.listed;
    s.line = line;
    s.generated = true;
    s.fields.push_back({"first", std::to_string(four[0]) + " " + std::to_string(four[1]), line});
    s.fields.push_back({"second", std::to_string(four[2]) + " " + std::to_string(four[3]), line});
    made_.push_back(s);
    used_.insert(next_);
    return next_++;
  }
  // Encode reads this public list after every body has been encoded.
  std::vector<Section> made_;

 private:
  std::set<std::uint16_t> used_;
  std::uint16_t next_ = 16384;
};

// A size-record reference: an explicit identifier under `id_key`, or four
// numbers under `numbers_key` that become a generated record.
void PairsRef(Bytes& b, Fields& f, const Section& s, GeneratedPairs& gen,
              const std::string& id_key, const std::string& numbers_key) {
  // Both keys are looked up before the check so that both count as used. With neither present, the
  // reference is written as 0.
  const Field* id = f.One(id_key);
  const Field* numbers = f.One(numbers_key);
  if (id && numbers) Throw(id->line, "give '" + id_key + "' or '" + numbers_key + "', not both");
  if (numbers) b.U16(gen.Add(s, Numbers(numbers->value, 4, 0, 0xFFFF, numbers->line), numbers->line));
  else b.U16(id ? static_cast<unsigned>(Number(id->value, 0, 0xFFFF, id->line)) : 0);
}

void OptionValue(Bytes& b, Fields& f) {
  const Field* v = f.One("value");
  if (!v) Throw(f.line(), "an option needs a value");
  std::vector<std::string> t = Tokens(v->value, v->line);
  if (t.size() != 2) Throw(v->line, "expected: type value");
  TypedValue(b, t[0], t[1], v->line);
}

void MainValue(Bytes& b, Fields& f) {
  const Field* v = f.One("main");
  if (!v) Throw(f.line(), "a constraint needs its main condition");
  Element(b, *v, false);
}

// The record's body after the 4 unread bytes and the identifier.
void EncodeBody(const Section& s, Bytes& b, GeneratedPairs& gen) {
  Fields f(s);
  switch (s.type) {
    case 3:
    case 4:
      RecordText(b, f, "text");
      b.U8(static_cast<unsigned>(f.Num("list-kind", 0, 255)));
      b.U16(static_cast<unsigned>(f.Num("default", 0, 0xFFFF)));
      PairsRef(b, f, s, gen, "range", "size-range");
      IdList(b, f, "options");
      IdList(b, f, "constraints");
      IdList(b, f, "main-constraints");
      break;
    case 5:
    case 6:
      RecordText(b, f, "text");
      PairsRef(b, f, s, gen, "pairs", "bounds");
      b.U16(static_cast<unsigned>(f.Num("value", 0, 0xFFFF)));
      IdList(b, f, "papers");
      break;
    case 7:
    case 8:
      MainValue(b, f);
      b.U16(static_cast<unsigned>(f.Num("flags", 0, 0xFFFF)));
      RecordText(b, f, "text");
      ValueList(b, f, "condition", true);
      ValueList(b, f, "assign", false);
      break;
    case 9: {
      ValueList(b, f, "condition", true);
      std::vector<long long> at = f.Nums("at", 3, 0, 0xFFFF);
      if (at.empty()) Throw(s.line, "a picture reference needs 'at = x y picture'");
      for (long long v : at) b.U16(static_cast<unsigned>(v));
      break;
    }
    case 10: {
      RecordText(b, f, "text");
      b.U8(static_cast<unsigned>(f.Num("flag", 0, 255)));
      // R1: size and imageable area; R2: the extents; R3: the margins.
      const Field* size = f.One("size");
      const Field* imageable = f.One("imageable");
      if (static_cast<bool>(size) != static_cast<bool>(imageable))
        Throw(s.line, "'size' and 'imageable' come together");
      if (size) {
        std::vector<long long> a = Numbers(size->value, 2, 0, 0xFFFF, size->line);
        std::vector<long long> c = Numbers(imageable->value, 2, 0, 0xFFFF, imageable->line);
        // The size record for R1 is generated before those for R2 and R3, so in source order their
        // identifiers run R1, R2, R3.
        b.U16(gen.Add(s, {a[0], a[1], c[0], c[1]}, size->line));
      } else {
        b.U16(static_cast<unsigned>(f.Num("r1", 0, 0xFFFF)));
      }
      Bytes r2, r3;
      PairsRef(r2, f, s, gen, "r2", "extents");
      PairsRef(r3, f, s, gen, "r3", "margins");
      b.Append(r2);
      b.Append(r3);
      ExtraPair(b, f);
      break;
    }
    case 11: {
      RecordText(b, f, "text");
      RecordText(b, f, "text2");
      TextList(b, f, "first");
      TextList(b, f, "second");
      std::vector<std::uint8_t> blob = HexField(f, "blob");
      b.U16(static_cast<unsigned>(blob.size()));
      for (std::uint8_t c : blob) b.U8(static_cast<std::uint8_t>(~c));
      ExtraPair(b, f);
      SkippedBytes(b, f);
      SizedData(b, f);
      break;
    }
    case 12: {
      // The picture kind defaults to 1 when the field is absent.
      b.U8(static_cast<unsigned>(f.Num("kind", 0, 255, 1)));
      ExtraPair(b, f);
      SkippedBytes(b, f);
      std::vector<long long> image = f.Nums("image", 2, 1, 4096);
      if (image.empty()) Throw(s.line, "a picture needs 'image = width height'");
      const std::vector<const Field*> draws = f.All("draw");
      std::vector<std::uint8_t> file = draws.empty()
                                           ? MakeBitmapFile(static_cast<int>(image[0]), static_cast<int>(image[1]))
                                           : DrawnBitmapFile(static_cast<int>(image[0]), static_cast<int>(image[1]), draws);
      // 'total' overrides the stated size T (tests of damaged files).
      b.U32(static_cast<std::uint32_t>(f.Num("total", 0, UINT32_MAX, static_cast<long long>(file.size()))));
      b.Raw(file);
      break;
    }
    case 13:
    case 14: {
      RecordText(b, f, "text");
      std::vector<long long> refers = f.Nums("refers", 2, 0, 0xFFFF);
      b.U16(refers.empty() ? 0 : static_cast<unsigned>(refers[0]));
      b.U16(refers.empty() ? 0 : static_cast<unsigned>(refers[1]));
      PairsRef(b, f, s, gen, "range", "size-range");
      IdList(b, f, "constraints");
      IdList(b, f, "main-constraints");
      OptionValue(b, f);
      break;
    }
    case 15:
      b.U16(static_cast<unsigned>(f.Num("extra", 0, 0xFFFF)));
      ValueList(b, f, "condition", true);
      RecordText(b, f, "text");
      RecordText(b, f, "text2");
      break;
    case 16: {
      ValueList(b, f, "condition", true);
      std::vector<long long> flags = f.Nums("flags", 2, 0, 255);
      b.U8(flags.empty() ? 0 : static_cast<unsigned>(flags[0]));
      b.U8(flags.empty() ? 0 : static_cast<unsigned>(flags[1]));
      std::vector<std::uint8_t> data = HexField(f, "data");
      b.U16(static_cast<unsigned>(data.size()));
      b.Raw(data);
      break;
    }
    case 17: {
      std::vector<long long> first = f.Nums("first", 2, 0, 0xFFFF);
      std::vector<long long> second = f.Nums("second", 2, 0, 0xFFFF);
      // Both pairs are required. Nums has already checked that each has exactly two numbers.
      if (first.empty() || second.empty()) Throw(s.line, "a size record needs 'first' and 'second'");
      for (long long v : first) b.U16(static_cast<unsigned>(v));
      for (long long v : second) b.U16(static_cast<unsigned>(v));
      break;
    }
    case 18: {
      SkippedBytes(b, f);
      SizedData(b, f);
      break;
    }
    case 19: RecordText(b, f, "text"); break;
    default: Throw(s.line, "record type " + std::to_string(s.type) + " cannot be written");
  }
  f.CheckAllUsed();
}

// Defaults used when a field is absent: max_copies 1 and pair 0 0.
struct FileHeader {
  std::string title, version, name, linked;
  unsigned picture = 0;
  std::vector<long long> values;
  unsigned max_copies = 1, colour = 0, extended = 0;
  std::string form_prefix;
  std::vector<long long> pair{0, 0};
  unsigned gap = 0;
};

// A [linked] header reads only title, version, name and gap, so any other key there fails as
// unknown.
FileHeader ReadHeader(const Section* s, bool named) {
  FileHeader h;
  if (s == nullptr) Throw(0, named ? "the description needs a [model] section" : "the model links a file but has no [linked] section");
  Fields f(*s);
  h.title = f.Text("title");
  h.version = f.Text("version");
  h.name = f.Text("name");
  h.gap = static_cast<unsigned>(f.Num("gap", 0, 0xFFFF));
  if (named) {
    h.linked = f.Text("linked");
    h.picture = static_cast<unsigned>(f.Num("picture", 0, 0xFFFF));
    h.values = f.Nums("values", 0, 0, 0xFFFF);
    h.max_copies = static_cast<unsigned>(f.Num("max-copies", 0, 0xFFFF, 1));
    h.colour = static_cast<unsigned>(f.Num("colour", 0, 255));
    h.extended = static_cast<unsigned>(f.Num("extended", 0, 255));
    h.form_prefix = f.Text("form-prefix");
    std::vector<long long> pair = f.Nums("pair", 2, 0, 0xFFFF);
    if (!pair.empty()) h.pair = pair;
  }
  f.CheckAllUsed();
  // The version field holds at most 32 ANSI bytes and the other texts 64. A text that exactly
  // fills its field gets no terminator.
  for (const std::string* t : {&h.title, &h.version, &h.name, &h.linked})
    if (Ansi(*t, s->line).size() > (t == &h.version ? 32u : 64u))
      Throw(s->line, "header text '" + *t + "' does not fit its field");
  if (Ansi(h.form_prefix, s->line).size() > 9) Throw(s->line, "the form prefix has at most 9 characters");
  return h;
}

// Writes into the already zeroed area with no bounds check, relying on ReadHeader's length checks.
// Header texts get no spans.
void PlainField(Bytes& b, std::size_t at, const std::string& text, int line) {
  std::vector<std::uint8_t> a = Ansi(text, line);
  std::copy(a.begin(), a.end(), b.v.begin() + static_cast<std::ptrdiff_t>(at));
}

// Header area and fixed fields, up to L + 63 and the gap.
Bytes FixedPart(const FileHeader& h, int line) {
  Bytes b;
  b.Zeros(224);
  PlainField(b, 0, h.title, line);
  PlainField(b, 64, h.version, line);
  PlainField(b, 96, h.name, line);
  PlainField(b, 160, h.linked, line);
  b.U32(0);  // X, set when the directory's place is known
  b.U16(h.picture);
  b.Zeros(4);
  b.U16(static_cast<unsigned>(h.values.size()));
  for (long long v : h.values) b.U16(static_cast<unsigned>(v));
  // L = 236 + 2 × the number of values. Three values give L = 242, so the fixed fields end at 305.
  const std::size_t L = b.v.size();
  b.Zeros(63);
  b.v[L] = static_cast<std::uint8_t>(h.max_copies & 0xFF);
  b.v[L + 1] = static_cast<std::uint8_t>(h.max_copies >> 8);
  b.v[L + 2] = static_cast<std::uint8_t>(h.colour);
  b.v[L + 7] = static_cast<std::uint8_t>(h.extended);
  PlainField(b, L + 22, h.form_prefix, line);
  b.v[L + 59] = static_cast<std::uint8_t>(h.pair[0] & 0xFF);
  b.v[L + 60] = static_cast<std::uint8_t>(h.pair[0] >> 8);
  b.v[L + 61] = static_cast<std::uint8_t>(h.pair[1] & 0xFF);
  b.v[L + 62] = static_cast<std::uint8_t>(h.pair[1] >> 8);
  // These fields are set by index rather than through U16/U8, so their spans are added by hand.
  for (auto [at, width] : {std::pair<std::size_t, std::uint8_t>{L, 2}, {L + 2, 1}, {L + 7, 1}, {L + 59, 2}, {L + 61, 2}})
    b.fields.push_back(FieldSpan{static_cast<std::uint32_t>(at), width, false});
  b.Zeros(h.gap);
  return b;
}

struct Encoded {
  const Section* section;
  Bytes body;  // whole record: 4 unread bytes, identifier, fields
  std::uint32_t offset = 0;
};

}  // namespace

// Collects the headers and records, encodes each body, lays out both files, then writes
// directories and records. Output is filled only after every step succeeds.
bool Encode(const Description& d, const Knobs& knobs, Output* out, std::string* error) {
  try {
    *out = Output{};
    const Section* model = nullptr;
    const Section* linked_header = nullptr;
    std::vector<const Section*> records;
    // Keyed by type and identifier, so the same identifier may be used in different record types.
    std::set<std::pair<int, unsigned>> seen;
    for (const Section& s : d.sections) {
      if (s.kind == "model") {
        if (model) Throw(s.line, "a second [model]");
        model = &s;
      } else if (s.kind == "linked") {
        if (linked_header) Throw(s.line, "a second [linked]");
        linked_header = &s;
      } else {
        if (!seen.insert({s.type, s.id}).second)
          Throw(s.line, "record " + s.kind + " " + std::to_string(s.id) + " given twice");
        records.push_back(&s);
      }
    }
    const FileHeader named_h = ReadHeader(model, true);
    const bool has_linked = !named_h.linked.empty();
    FileHeader linked_h;
    if (has_linked) linked_h = ReadHeader(linked_header, false);
    else if (linked_header) Throw(linked_header->line, "[linked] without 'linked = <file name>' in [model]");
    for (const Section* s : records)
      if (!has_linked && (s->file == Place::kLinked || s->listed == Place::kLinked))
        Throw(s->line, "record placed in the linked file, but the model links none");

    // Encode every record body; generated size records join at the end.
    GeneratedPairs gen(d);
    std::vector<Encoded> enc;
    for (const Section* s : records) {
      Encoded e{s, {}, 0};
      e.body.Zeros(4);
      e.body.U16(s->id);
      EncodeBody(*s, e.body, gen);
      enc.push_back(std::move(e));
    }
    // Copied so that the Encoded pointers below stay valid. The vector is never resized after
    // this.
    std::vector<Section> generated = gen.made_;  // stable storage for the pointers below
    for (const Section& s : generated) {
      Encoded e{&s, {}, 0};
      e.body.Zeros(4);
      e.body.U16(s.id);
      // A type-17 body never calls Add, so this empty generator never adds records.
      GeneratedPairs none(d);
      EncodeBody(s, e.body, none);
      enc.push_back(std::move(e));
    }

    // Lay out each file: fixed part, directory, sections, then its records.
    Bytes files[2] = {FixedPart(named_h, model->line), has_linked ? FixedPart(linked_h, linked_header->line) : Bytes{}};
    FileLayout* layouts[2] = {&out->layout.named, &out->layout.linked};
    std::map<int, std::vector<const Encoded*>> listed[2];
    // Grouped by the listing file, not the storing file. A record may lie in one file and be
    // listed in the other, and its entry's file code tells which.
    for (const Encoded& e : enc) listed[e.section->listed == Place::kNamed ? 0 : 1][e.section->type].push_back(&e);
    std::uint32_t record_start[2] = {};
    for (int f = 0; f < (has_linked ? 2 : 1); ++f) {
      const std::uint32_t directory = static_cast<std::uint32_t>(files[f].v.size());
      layouts[f]->fixed_end = directory - (f == 0 ? named_h.gap : linked_h.gap);
      layouts[f]->directory = directory;
      // The directory is 4 zero bytes and the u16 count (6 bytes), then 17 entries of 3 zeros and
      // a u32 offset. That 17 must match the number of kinds in kDirectoryOrder.
      std::uint32_t at = directory + 6 + 7 * 17;
      for (int kind : kDirectoryOrder) {
        layouts[f]->sections[kind] = at;
        // Each section is 4 zeros and a u16 count, then 7 bytes per entry. Two listed records make
        // 20 bytes.
        at += 4 + 2 + 7 * static_cast<std::uint32_t>(listed[f][kind].size());
      }
      record_start[f] = at;
    }
    for (Encoded& e : enc) {
      const int f = e.section->file == Place::kNamed ? 0 : 1;
      // Offsets are assigned in enc order (source records, then generated ones), the same order in
      // which the records are written below.
      e.offset = record_start[f];
      record_start[f] += static_cast<std::uint32_t>(e.body.v.size());
    }
    for (int f = 0; f < (has_linked ? 2 : 1); ++f) {
      Bytes& b = files[f];
      const FileLayout& lay = *layouts[f];
      // Knobs change only the named file.
      const bool knobbed = f == 0;
      // X counts from the byte after it (offset 228). A directory at 305 gives X = 77.
      b.PutU32At(224, knobbed && knobs.directory_link ? *knobs.directory_link : lay.directory - 228);
      b.Zeros(4);
      b.U16(17);
      for (int kind : kDirectoryOrder) {
        b.Zeros(3);
        auto o = knobs.section_offset.find(kind);
        b.U32(knobbed && o != knobs.section_offset.end() ? o->second : lay.sections.at(kind));
      }
      for (int kind : kDirectoryOrder) {
        b.Zeros(4);
        auto c = knobs.section_count.find(kind);
        b.U16(knobbed && c != knobs.section_count.end() ? c->second
                                                         : static_cast<unsigned>(listed[f][kind].size()));
        for (const Encoded* e : listed[f][kind]) {
          // File code 2 marks the named file and 1 the linked file.
          b.U8(e->section->file == Place::kNamed ? 2 : 1);
          b.U16(e->section->id);
          b.U32(e->offset);
        }
      }
      for (const Encoded& e : enc) {
        if ((e.section->file == Place::kNamed ? 0 : 1) != f) continue;
        RecordSpan span;
        span.type = e.section->type;
        span.id = e.section->id;
        span.file = e.section->file;
        // Because the layout sizes above match the bytes written, this size equals the e.offset
        // given in the directory.
        span.offset = static_cast<std::uint32_t>(b.v.size());
        for (std::uint32_t l : e.body.list_lengths) span.list_lengths.push_back(span.offset + l);
        for (FieldSpan field : e.body.fields) {
          field.offset += span.offset;
          span.fields.push_back(field);
        }
        b.Raw(e.body.v);
        span.end = static_cast<std::uint32_t>(b.v.size());
        out->layout.records.push_back(span);
      }
    }
    out->layout.named.fields = std::move(files[0].fields);
    out->layout.linked.fields = std::move(files[1].fields);
    out->named = std::move(files[0].v);
    out->linked = std::move(files[1].v);
    out->linked_name = named_h.linked;
    return true;
  } catch (const EncodeError& e) {
    if (error) *error = e.message;
    return false;
  }
}

// Error messages are prefixed with the source path. Encode's Output does not change what is
// written here.
bool CompileFile(const std::string& source, const std::string& directory,
                 const std::string& named_name, std::string* error) {
  std::ifstream in(source, std::ios::binary);
  if (!in) {
    if (error) *error = "cannot read " + source;
    return false;
  }
  std::stringstream text;
  text << in.rdbuf();
  Description d;
  Output out;
  if (!Parse(text.str(), &d, error) || !Encode(d, Knobs{}, &out, error)) {
    if (error) *error = source + ": " + *error;
    return false;
  }
  auto write = [&](const std::string& name, const std::vector<std::uint8_t>& bytes) {
    const std::string path = directory + "/" + name;
    std::ofstream o(path, std::ios::binary | std::ios::trunc);
    o.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    if (!o) {
      if (error) *error = "cannot write " + path;
      return false;
    }
    return true;
  };
  // The named file is written first, so if the linked write fails the named file stays on disk.
  // The linked file takes the name from the header and goes in the same folder.
  if (!write(named_name, out.named)) return false;
  return out.linked_name.empty() || write(out.linked_name, out.linked);
}

}  // namespace modelc
