// rescomp: compiles a resource script into a C++ source file that carries
// the resources as a directory a library exports (see user/resources.h).
//
//   rescomp SCRIPT OUTPUT.cpp
//
// The script is UTF-8, one statement a line; '#' starts a comment line.
//   STRING id "text"                       a string (\n \t \\ \" escapes)
//   DIALOG id x y cx cy "caption"          a dialog template, up to END:
//     STYLE styles                         the dialog's styles
//     FONT points "face"
//     CONTROL id class "text" styles x y cx cy [exstyles]
//   END
//   ICON | BITMAP | CURSOR id width height 0xRRGGBB [0xRRGGBB]
//                                          a picture: a frame of the second
//                                          colour around a fill of the first
//   CUSTOM "TYPE" id item...               custom bytes; items are
//                                          WORDS n..., DWORDS n..., BYTES n...,
//                                          TEXT "text" (UTF-16 with terminator),
//                                          ANSI "text" (one byte a character, code
//                                          points up to 255, with terminator)
//   VERSION id language codepage a.b.c.d "key" "value"...
//                                          version information (type 16): the
//                                          file version a.b.c.d and the texts
//                                          of one language and code page
// Styles are names joined by '|' (WS_TABSTOP|BS_AUTOCHECKBOX) or numbers; a
// name after '!' is taken away. Controls have WS_CHILD|WS_VISIBLE unless
// taken away; a picture control's text "#id" names its icon or bitmap.
#include <cctype>
#include <cstdint>
#include <cstdlib>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "user/winuser.h"

namespace {

struct Resource {
  std::string type_name;  // empty: numeric
  unsigned type = 0;
  unsigned name = 0;
  std::vector<std::uint8_t> bytes;
};

[[noreturn]] void Die(const std::string& file, int line, const std::string& message) {
  std::fprintf(stderr, "%s:%d: %s\n", file.c_str(), line, message.c_str());
  std::exit(1);
}

const std::map<std::string, DWORD>& StyleNames() {
  static const std::map<std::string, DWORD> names = {
      {"WS_POPUP", WS_POPUP}, {"WS_CHILD", WS_CHILD}, {"WS_VISIBLE", WS_VISIBLE}, {"WS_DISABLED", WS_DISABLED},
      {"WS_CLIPSIBLINGS", WS_CLIPSIBLINGS}, {"WS_CLIPCHILDREN", WS_CLIPCHILDREN}, {"WS_CAPTION", WS_CAPTION},
      {"WS_BORDER", WS_BORDER}, {"WS_DLGFRAME", WS_DLGFRAME}, {"WS_VSCROLL", WS_VSCROLL}, {"WS_HSCROLL", WS_HSCROLL},
      {"WS_SYSMENU", WS_SYSMENU}, {"WS_THICKFRAME", WS_THICKFRAME}, {"WS_GROUP", WS_GROUP},
      {"WS_TABSTOP", WS_TABSTOP}, {"WS_EX_CLIENTEDGE", WS_EX_CLIENTEDGE},
      {"WS_EX_CONTROLPARENT", WS_EX_CONTROLPARENT}, {"WS_EX_NOPARENTNOTIFY", WS_EX_NOPARENTNOTIFY},
      {"DS_3DLOOK", DS_3DLOOK}, {"DS_SETFONT", DS_SETFONT}, {"DS_MODALFRAME", DS_MODALFRAME},
      {"DS_CONTROL", DS_CONTROL}, {"DS_CENTER", DS_CENTER},
      {"BS_PUSHBUTTON", BS_PUSHBUTTON}, {"BS_DEFPUSHBUTTON", BS_DEFPUSHBUTTON}, {"BS_CHECKBOX", BS_CHECKBOX},
      {"BS_AUTOCHECKBOX", BS_AUTOCHECKBOX}, {"BS_RADIOBUTTON", BS_RADIOBUTTON}, {"BS_3STATE", BS_3STATE},
      {"BS_AUTO3STATE", BS_AUTO3STATE}, {"BS_GROUPBOX", BS_GROUPBOX}, {"BS_AUTORADIOBUTTON", BS_AUTORADIOBUTTON},
      {"BS_OWNERDRAW", BS_OWNERDRAW},
      {"ES_LEFT", ES_LEFT}, {"ES_MULTILINE", ES_MULTILINE}, {"ES_UPPERCASE", ES_UPPERCASE},
      {"ES_LOWERCASE", ES_LOWERCASE}, {"ES_PASSWORD", ES_PASSWORD}, {"ES_AUTOHSCROLL", ES_AUTOHSCROLL},
      {"ES_READONLY", ES_READONLY}, {"ES_NUMBER", ES_NUMBER},
      {"LBS_NOTIFY", LBS_NOTIFY}, {"LBS_SORT", LBS_SORT}, {"LBS_MULTIPLESEL", LBS_MULTIPLESEL},
      {"LBS_OWNERDRAWFIXED", LBS_OWNERDRAWFIXED}, {"LBS_OWNERDRAWVARIABLE", LBS_OWNERDRAWVARIABLE},
      {"LBS_HASSTRINGS", LBS_HASSTRINGS}, {"LBS_USETABSTOPS", LBS_USETABSTOPS},
      {"LBS_NOINTEGRALHEIGHT", LBS_NOINTEGRALHEIGHT}, {"LBS_WANTKEYBOARDINPUT", LBS_WANTKEYBOARDINPUT},
      {"CBS_SIMPLE", CBS_SIMPLE}, {"CBS_DROPDOWN", CBS_DROPDOWN}, {"CBS_DROPDOWNLIST", CBS_DROPDOWNLIST},
      {"CBS_OWNERDRAWFIXED", CBS_OWNERDRAWFIXED}, {"CBS_OWNERDRAWVARIABLE", CBS_OWNERDRAWVARIABLE},
      {"CBS_SORT", CBS_SORT}, {"CBS_HASSTRINGS", CBS_HASSTRINGS},
      {"SS_LEFT", SS_LEFT}, {"SS_CENTER", SS_CENTER}, {"SS_RIGHT", SS_RIGHT}, {"SS_ICON", SS_ICON},
      {"SS_BLACKRECT", SS_BLACKRECT}, {"SS_OWNERDRAW", SS_OWNERDRAW}, {"SS_BITMAP", SS_BITMAP},
      {"SS_ETCHEDHORZ", SS_ETCHEDHORZ}, {"SS_ETCHEDFRAME", SS_ETCHEDFRAME}, {"SS_NOTIFY", SS_NOTIFY},
      {"SBS_HORZ", SBS_HORZ}, {"SBS_VERT", SBS_VERT},
      // Up-down, list view and tree view styles (common controls).
      {"UDS_WRAP", 0x1}, {"UDS_SETBUDDYINT", 0x2}, {"UDS_ALIGNRIGHT", 0x4}, {"UDS_ALIGNLEFT", 0x8},
      {"UDS_AUTOBUDDY", 0x10}, {"UDS_ARROWKEYS", 0x20}, {"UDS_HORZ", 0x40}, {"UDS_NOTHOUSANDS", 0x80},
      {"LVS_REPORT", 0x1}, {"LVS_SINGLESEL", 0x4}, {"LVS_SHOWSELALWAYS", 0x8}, {"LVS_NOCOLUMNHEADER", 0x4000},
      {"TVS_HASBUTTONS", 0x1}, {"TVS_HASLINES", 0x2}, {"TVS_LINESATROOT", 0x4}, {"TVS_SHOWSELALWAYS", 0x20},
  };
  return names;
}

// Splits a line into words; quoted texts stay one word (quotes kept).
std::vector<std::string> Words(const std::string& line, const std::string& file, int n) {
  std::vector<std::string> out;
  std::size_t i = 0;
  while (i < line.size()) {
    if (line[i] == ' ' || line[i] == '\t' || line[i] == '\r') {
      ++i;
      continue;
    }
    std::string word;
    if (line[i] == '"') {
      word += line[i++];
      while (i < line.size() && line[i] != '"') {
        if (line[i] == '\\' && i + 1 < line.size()) word += line[i++];
        word += line[i++];
      }
      if (i >= line.size()) Die(file, n, "unterminated text");
      word += line[i++];
    } else {
      while (i < line.size() && line[i] != ' ' && line[i] != '\t' && line[i] != '\r') word += line[i++];
    }
    out.push_back(word);
  }
  return out;
}

std::u16string Utf16(const std::string& utf8, const std::string& file, int n) {
  std::u16string out;
  for (std::size_t i = 0; i < utf8.size();) {
    unsigned char c = static_cast<unsigned char>(utf8[i]);
    std::uint32_t cp;
    int extra;
    if (c < 0x80) cp = c, extra = 0;
    else if ((c & 0xE0) == 0xC0) cp = c & 0x1F, extra = 1;
    else if ((c & 0xF0) == 0xE0) cp = c & 0x0F, extra = 2;
    else if ((c & 0xF8) == 0xF0) cp = c & 0x07, extra = 3;
    else Die(file, n, "text is not UTF-8");
    for (int k = 1; k <= extra; ++k) {
      if (i + k >= utf8.size() || (static_cast<unsigned char>(utf8[i + k]) & 0xC0) != 0x80)
        Die(file, n, "text is not UTF-8");
      cp = (cp << 6) | (static_cast<unsigned char>(utf8[i + k]) & 0x3F);
    }
    i += static_cast<std::size_t>(extra) + 1;
    if (cp >= 0x10000) {
      cp -= 0x10000;
      out += static_cast<char16_t>(0xD800 + (cp >> 10));
      out += static_cast<char16_t>(0xDC00 + (cp & 0x3FF));
    } else {
      out += static_cast<char16_t>(cp);
    }
  }
  return out;
}

std::u16string Text(const std::string& word, const std::string& file, int n) {
  if (word.size() < 2 || word.front() != '"' || word.back() != '"') Die(file, n, "expected a quoted text, got " + word);
  std::string raw;
  for (std::size_t i = 1; i + 1 < word.size(); ++i) {
    if (word[i] == '\\') {
      char e = word[++i];
      raw += e == 'n' ? '\n' : e == 't' ? '\t' : e;
    } else {
      raw += word[i];
    }
  }
  return Utf16(raw, file, n);
}

long Number(const std::string& word, const std::string& file, int n) {
  try {
    std::size_t used = 0;
    long v = std::stol(word, &used, 0);
    if (used != word.size()) throw std::invalid_argument(word);
    return v;
  } catch (...) {
    Die(file, n, "expected a number, got '" + word + "'");
  }
}

DWORD Styles(const std::string& word, DWORD base, const std::string& file, int n) {
  DWORD style = base;
  std::stringstream parts(word);
  std::string part;
  while (std::getline(parts, part, '|')) {
    bool remove = !part.empty() && part[0] == '!';
    if (remove) part.erase(0, 1);
    DWORD v;
    auto it = StyleNames().find(part);
    if (it != StyleNames().end()) v = it->second;
    else if (!part.empty() && (std::isdigit(static_cast<unsigned char>(part[0])))) v = static_cast<DWORD>(Number(part, file, n));
    else Die(file, n, "unknown style '" + part + "'");
    style = remove ? (style & ~v) : (style | v);
  }
  return style;
}

void Put16(std::vector<std::uint8_t>& b, unsigned v) {
  b.push_back(static_cast<std::uint8_t>(v));
  b.push_back(static_cast<std::uint8_t>(v >> 8));
}
void Put32(std::vector<std::uint8_t>& b, std::uint32_t v) {
  Put16(b, v & 0xFFFF);
  Put16(b, v >> 16);
}
void PutText(std::vector<std::uint8_t>& b, const std::u16string& t) {
  Put16(b, static_cast<unsigned>(t.size()));
  for (char16_t c : t) Put16(b, c);
}

std::vector<std::uint8_t> Picture(long width, long height, std::uint32_t fill, std::uint32_t frame) {
  std::vector<std::uint8_t> b;
  Put32(b, 40);
  Put32(b, static_cast<std::uint32_t>(width));
  Put32(b, static_cast<std::uint32_t>(height));
  Put16(b, 1);
  Put16(b, 32);
  Put32(b, 0);
  Put32(b, static_cast<std::uint32_t>(width * height * 4));
  for (int i = 0; i < 4; ++i) Put32(b, 0);
  for (long y = 0; y < height; ++y) {
    for (long x = 0; x < width; ++x) {
      const bool edge = x == 0 || y == 0 || x == width - 1 || y == height - 1;
      const std::uint32_t c = edge ? frame : fill;
      b.push_back(static_cast<std::uint8_t>(c));        // blue
      b.push_back(static_cast<std::uint8_t>(c >> 8));   // green
      b.push_back(static_cast<std::uint8_t>(c >> 16));  // red
      b.push_back(0xFF);
    }
  }
  return b;
}

// Picture colours are written 0xRRGGBB; Picture stores them as B, G, R bytes.
std::uint32_t Colour(const std::string& word, const std::string& file, int n) {
  return static_cast<std::uint32_t>(Number(word, file, n)) & 0xFFFFFF;
}

// ---- Version information --------------------------------------------------
// A block is its length, the length of its value (in characters for a text
// value), its type (1 text, 0 binary), its key with a terminator, its value
// and its children, each part starting on a 4-byte boundary of the whole.

void Align4(std::vector<std::uint8_t>& b) {
  while (b.size() % 4 != 0) b.push_back(0);
}

std::vector<std::uint8_t> VersionBlock(const std::u16string& key, unsigned type, const std::vector<std::uint8_t>& value,
                                       unsigned value_length, const std::vector<std::vector<std::uint8_t>>& children) {
  std::vector<std::uint8_t> b;
  Put16(b, 0);
  Put16(b, value_length);
  Put16(b, type);
  for (char16_t c : key) Put16(b, c);
  Put16(b, 0);
  Align4(b);
  b.insert(b.end(), value.begin(), value.end());
  for (const auto& child : children) {
    Align4(b);
    b.insert(b.end(), child.begin(), child.end());
  }
  b[0] = static_cast<std::uint8_t>(b.size());
  b[1] = static_cast<std::uint8_t>(b.size() >> 8);
  return b;
}

std::vector<std::uint8_t> VersionInfo(unsigned language, unsigned codepage, const unsigned version[4],
                                      const std::vector<std::pair<std::u16string, std::u16string>>& texts) {
  std::vector<std::uint8_t> fixed;
  Put32(fixed, 0xFEEF04BDu);  // the signature
  Put32(fixed, 0x00010000u);  // the structure's version
  for (int twice = 0; twice < 2; ++twice) {  // file and product version
    Put32(fixed, version[0] << 16 | version[1]);
    Put32(fixed, version[2] << 16 | version[3]);
  }
  Put32(fixed, 0x3F);  // flags mask
  for (int i = 0; i < 6; ++i) Put32(fixed, 0);  // flags, system, type, subtype, date
  std::vector<std::vector<std::uint8_t>> strings;
  for (const auto& [k, v] : texts) {
    std::vector<std::uint8_t> value;
    for (char16_t c : v) Put16(value, c);
    Put16(value, 0);
    strings.push_back(VersionBlock(k, 1, value, static_cast<unsigned>(v.size() + 1), {}));
  }
  char table[16];
  std::snprintf(table, sizeof table, "%04X%04X", language & 0xFFFF, codepage & 0xFFFF);
  const std::string table_key(table);
  std::vector<std::uint8_t> translation;
  Put16(translation, language);
  Put16(translation, codepage);
  return VersionBlock(u"VS_VERSION_INFO", 0, fixed, static_cast<unsigned>(fixed.size()),
                      {VersionBlock(u"StringFileInfo", 1, {}, 0,
                                    {VersionBlock(std::u16string(table_key.begin(), table_key.end()), 1, {}, 0, strings)}),
                       VersionBlock(u"VarFileInfo", 1, {}, 0,
                                    {VersionBlock(u"Translation", 0, translation, 4, {})})});
}

std::string Key(const Resource& r) {
  return (r.type_name.empty() ? std::to_string(r.type) : r.type_name) + "/" + std::to_string(r.name);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: rescomp SCRIPT OUTPUT.cpp\n");
    return 2;
  }
  const std::string file = argv[1];
  std::ifstream in(file);
  if (!in) Die(file, 0, "cannot read the script");
  std::vector<Resource> resources;
  std::set<std::string> seen;
  auto add = [&](Resource r, int n) {
    if (!seen.insert(Key(r)).second) Die(file, n, "resource " + Key(r) + " is defined twice");
    resources.push_back(std::move(r));
  };
  std::string line;
  int n = 0;
  Resource* dialog = nullptr;
  std::vector<std::uint8_t> controls;
  unsigned control_count = 0;
  DWORD dialog_style = WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME;
  long dialog_box[4] = {};
  std::u16string caption, font = u"DejaVu Sans";
  unsigned font_points = 8;
  int dialog_line = 0;
  while (std::getline(in, line)) {
    ++n;
    auto w = Words(line, file, n);
    if (w.empty() || w[0][0] == '#') continue;
    const std::string& k = w[0];
    if (dialog) {
      if (k == "END") {
        auto& b = dialog->bytes;
        Put32(b, dialog_style);
        Put32(b, 0);
        for (long v : dialog_box) Put16(b, static_cast<unsigned>(v) & 0xFFFF);
        Put16(b, control_count);
        PutText(b, caption);
        Put16(b, font_points);
        PutText(b, font);
        b.insert(b.end(), controls.begin(), controls.end());
        add(std::move(*dialog), dialog_line);
        delete dialog;
        dialog = nullptr;
      } else if (k == "STYLE" && w.size() == 2) {
        dialog_style = Styles(w[1], 0, file, n);
      } else if (k == "FONT" && w.size() == 3) {
        font_points = static_cast<unsigned>(Number(w[1], file, n));
        font = Text(w[2], file, n);
      } else if (k == "CONTROL" && (w.size() == 9 || w.size() == 10)) {
        Put32(controls, Styles(w[4], WS_CHILD | WS_VISIBLE, file, n));
        Put32(controls, w.size() == 10 ? Styles(w[9], 0, file, n) : 0);
        for (int i = 5; i < 9; ++i) Put16(controls, static_cast<unsigned>(Number(w[i], file, n)) & 0xFFFF);
        Put16(controls, static_cast<unsigned>(Number(w[1], file, n)));
        PutText(controls, Utf16(w[2], file, n));
        PutText(controls, Text(w[3], file, n));
        ++control_count;
      } else {
        Die(file, n, "expected STYLE, FONT, CONTROL id class \"text\" styles x y cx cy, or END");
      }
      continue;
    }
    if (k == "STRING" && w.size() == 3) {
      Resource r{"", 6, static_cast<unsigned>(Number(w[1], file, n)), {}};
      for (char16_t c : Text(w[2], file, n)) Put16(r.bytes, c);
      add(std::move(r), n);
    } else if (k == "DIALOG" && w.size() == 7) {
      dialog = new Resource{"", 5, static_cast<unsigned>(Number(w[1], file, n)), {}};
      for (int i = 0; i < 4; ++i) dialog_box[i] = Number(w[2 + i], file, n);
      caption = Text(w[6], file, n);
      controls.clear();
      control_count = 0;
      dialog_style = WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME;
      font = u"DejaVu Sans";
      font_points = 8;
      dialog_line = n;
    } else if ((k == "ICON" || k == "BITMAP" || k == "CURSOR") && (w.size() == 5 || w.size() == 6)) {
      const unsigned type = k == "ICON" ? 3 : k == "BITMAP" ? 2 : 1;
      const long width = Number(w[2], file, n), height = Number(w[3], file, n);
      if (width <= 0 || height <= 0 || width > 512 || height > 512) Die(file, n, "picture size out of range");
      const std::uint32_t fill = Colour(w[4], file, n);
      const std::uint32_t frame = w.size() == 6 ? Colour(w[5], file, n) : 0x000000;
      add(Resource{"", type, static_cast<unsigned>(Number(w[1], file, n)), Picture(width, height, fill, frame)}, n);
    } else if (k == "VERSION" && w.size() >= 5 && w.size() % 2 == 1) {
      unsigned version[4] = {};
      std::stringstream parts(w[4]);
      std::string part;
      for (int i = 0; i < 4; ++i) {
        if (!std::getline(parts, part, '.')) Die(file, n, "expected a version a.b.c.d, got '" + w[4] + "'");
        version[i] = static_cast<unsigned>(Number(part, file, n)) & 0xFFFF;
      }
      std::vector<std::pair<std::u16string, std::u16string>> texts;
      for (std::size_t i = 5; i + 1 < w.size(); i += 2) texts.emplace_back(Text(w[i], file, n), Text(w[i + 1], file, n));
      add(Resource{"", 16, static_cast<unsigned>(Number(w[1], file, n)),
                   VersionInfo(static_cast<unsigned>(Number(w[2], file, n)), static_cast<unsigned>(Number(w[3], file, n)),
                               version, texts)},
          n);
    } else if (k == "CUSTOM" && w.size() >= 3) {
      std::u16string type = Text(w[1], file, n);
      Resource r{std::string(type.begin(), type.end()), 0, static_cast<unsigned>(Number(w[2], file, n)), {}};
      std::string mode;
      for (std::size_t i = 3; i < w.size(); ++i) {
        if (w[i] == "WORDS" || w[i] == "DWORDS" || w[i] == "BYTES" || w[i] == "TEXT" || w[i] == "ANSI") {
          mode = w[i];
        } else if (mode == "TEXT") {
          for (char16_t c : Text(w[i], file, n)) Put16(r.bytes, c);
          Put16(r.bytes, 0);
        } else if (mode == "ANSI") {
          for (char16_t c : Text(w[i], file, n)) {
            if (c == 0 || c > 0xFF) Die(file, n, "an ANSI text holds characters from 1 to 255 only");
            r.bytes.push_back(static_cast<std::uint8_t>(c));
          }
          r.bytes.push_back(0);
        } else if (mode == "WORDS") {
          Put16(r.bytes, static_cast<unsigned>(Number(w[i], file, n)) & 0xFFFF);
        } else if (mode == "DWORDS") {
          Put32(r.bytes, static_cast<std::uint32_t>(Number(w[i], file, n)));
        } else if (mode == "BYTES") {
          r.bytes.push_back(static_cast<std::uint8_t>(Number(w[i], file, n)));
        } else {
          Die(file, n, "expected WORDS, DWORDS, BYTES, TEXT or ANSI");
        }
      }
      if (r.bytes.empty()) Die(file, n, "a custom resource needs bytes");
      add(std::move(r), n);
    } else {
      Die(file, n, "unknown statement '" + k + "' or wrong number of words");
    }
  }
  if (dialog) Die(file, dialog_line, "DIALOG without END");

  std::ostringstream out;
  out << "// Written by rescomp from " << file << "; do not edit.\n"
      << "#include \"user/resources.h\"\n\nnamespace {\n";
  for (std::size_t i = 0; i < resources.size(); ++i) {
    out << "alignas(4) const unsigned char r" << i << "[] = {";
    // Two zero bytes follow every resource, so texts are terminated and no array is empty.
    auto bytes = resources[i].bytes;
    bytes.push_back(0);
    bytes.push_back(0);
    for (std::size_t b = 0; b < bytes.size(); ++b) out << (b == 0 ? "\n" : b % 24 ? "," : ",\n") << int(bytes[b]);
    out << "};\n";
  }
  out << "}  // namespace\n\nextern \"C\" __attribute__((visibility(\"default\"))) const PxlResourceEntry "
         "pxl_resource_directory[];\n"
      << "extern \"C\" __attribute__((visibility(\"default\"))) const PxlResourceEntry pxl_resource_directory[] = {\n";
  for (std::size_t i = 0; i < resources.size(); ++i) {
    const auto& r = resources[i];
    out << "    {" << (r.type_name.empty() ? "nullptr" : "u\"" + r.type_name + "\"") << ", " << r.type << ", " << r.name
        << ", r" << i << ", " << r.bytes.size() << "},\n";
  }
  out << "    {nullptr, 0, 0, nullptr, 0}};\n";
  std::ofstream o(argv[2]);
  o << out.str();
  return o ? 0 : 1;
}
