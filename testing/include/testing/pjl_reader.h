// Reads the PJL text of a print job (the header before the PCL XL stream and
// the trailer after it) into lines that a test can query by command.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace pxltest {

// A job that a printer would refuse. `offset` is the byte offset in the job
// (or in the bytes handed to the reader) where the fault was found; what()
// reads "offset N: reason".
class DecodeError : public std::runtime_error {
 public:
  DecodeError(size_t offset, const std::string& reason);
  size_t offset() const { return offset_; }
  const std::string& reason() const { return reason_; }

 private:
  size_t offset_;
  std::string reason_;
};

namespace pjl {

// The Universal Exit Language sequence.
inline constexpr std::string_view kUel = "\x1b%-12345X";

struct Line {
  std::string text;  // without its line feed
  size_t offset = 0;  // of the line's first byte
};

// PJL lines in the order of the job, and where the UELs between them stood.
class Lines {
 public:
  std::vector<Line> lines;
  std::vector<size_t> uel_offsets;

  size_t size() const { return lines.size(); }
  const std::string& operator[](size_t i) const { return lines.at(i).text; }
  std::vector<std::string> Texts() const;
  bool Contains(std::string_view line) const;
  // Index of the first line equal to `line`, if any.
  std::optional<size_t> IndexOf(std::string_view line) const;

  // The value of the first "@PJL SET <name>=<value>" line, quotes removed
  // from a quoted value; every such value in order for SetAll.
  std::optional<std::string> Set(std::string_view name) const;
  std::vector<std::string> SetAll(std::string_view name) const;
  // The value of "@PJL SET JOBATTR="<attr>=<value>"" for an attribute such
  // as "@HOAD".
  std::optional<std::string> JobAttr(std::string_view attr) const;
  // The value of "@PJL COMMENT <key>=<value>".
  std::optional<std::string> Comment(std::string_view key) const;
  // The language of "@PJL ENTER LANGUAGE=<language>".
  std::optional<std::string> EnterLanguage() const;

  std::string Dump() const;
};

struct ReadResult {
  Lines pjl;
  size_t end = 0;  // offset of the first byte after what was read
};

// Reads PJL from `bytes` (whose first byte sits at job offset `base`): UELs
// and lines "@PJL ...\n". Stops right after the "@PJL ENTER LANGUAGE=" line
// when `stop_after_enter_language` is set (and fails when there is none),
// else at the end of the bytes. Rejects a line that is not PJL, holds a
// control byte, lacks its line feed, or whose SET value carries a stray quote.
ReadResult Read(std::span<const uint8_t> bytes, size_t base, bool stop_after_enter_language);

}  // namespace pjl
}  // namespace pxltest
