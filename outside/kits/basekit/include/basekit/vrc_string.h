// A small owning text.
#pragma once

#include <cstddef>
#include <string>

// Comments below are for the class members; the class holds its text in a std::string, so copies
// are deep and c_str stays valid until the next change.
class CVrcString {
 public:
  static constexpr size_t npos = static_cast<size_t>(-1);

  CVrcString() = default;
  explicit CVrcString(const char* text) { assign(text); }

  CVrcString& assign(const CVrcString& other) { text_ = other.text_; return *this; }
  // A NULL text becomes the empty text, and append below treats NULL as nothing to add.
  CVrcString& assign(const char* text) { text_ = text != nullptr ? text : ""; return *this; }
  CVrcString& append(const CVrcString& other) { text_ += other.text_; return *this; }
  CVrcString& append(const char* text) { if (text != nullptr) text_ += text; return *this; }
  const char* c_str() const { return text_.c_str(); }
  size_t size() const { return text_.size(); }
  // Position of text at or after from, or npos.
  size_t find(const char* text, size_t from = 0) const {
    // A NULL text is never found. std::string's not-found value is the same all-ones size_t as
    // npos.
    if (text == nullptr) return npos;
    size_t at = text_.find(text, from);
    return at == std::string::npos ? npos : at;
  }
  // A start at or past the end leaves the text unchanged. An n beyond the end is cut to the end by
  // std::string::erase.
  CVrcString& erase(size_t from, size_t n = npos) {
    if (from < text_.size()) text_.erase(from, n);
    return *this;
  }

 private:
  std::string text_;
};
