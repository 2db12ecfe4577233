// The model-file writer: compiles the readable description of a printer
// model (format: data/models/README.md) into the pair of model files the
// driver reads. Its encoder is written apart from the driver's reader, so a
// fault in either shows against the other.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace modelc {

enum class Place { kNamed, kLinked };

// One line "key = value" of a section, in source order.
struct Field {
  std::string key;
  std::string value;
  int line = 0;
};

// One [section] of the description: the model header, the linked file's
// header, or a record.
struct Section {
  std::string kind;   // "model", "linked" or a record kind ("paper", "option", ...)
  int type = 0;       // record type, 0 for the two headers
  std::uint16_t id = 0;
  Place file = Place::kNamed;   // where the record's bytes lie
  Place listed = Place::kNamed; // whose directory lists it
  std::vector<Field> fields;
  int line = 0;
  bool generated = false;  // a size record the writer made for a paper, range or size range
};

struct Description {
  std::vector<Section> sections;
};

// Parses a description; false with a message naming the line on error.
bool Parse(std::string_view text, Description* out, std::string* error);

// Changes the encoder makes on purpose, so tests can build damaged files.
struct Knobs {
  std::optional<std::uint32_t> directory_link;              // X of the named file
  std::map<int, std::uint32_t> section_offset;              // kind -> O in the named file
  std::map<int, std::uint16_t> section_count;               // kind -> c in the named file
};

// One number the writer put into a file: a count, length, identifier,
// offset, type byte, value, or (text) one character of a record text.
struct FieldSpan {
  std::uint32_t offset = 0;
  std::uint8_t width = 0;  // 1, 2 or 4 bytes, little-endian
  bool text = false;
};

// Where things landed, for tests that cut or patch the files.
struct RecordSpan {
  int type = 0;
  std::uint16_t id = 0;
  Place file = Place::kNamed;
  std::uint32_t offset = 0;  // first byte of the record
  std::uint32_t end = 0;     // one past its last byte
  std::vector<std::uint32_t> list_lengths;  // offsets of the u32 length of each list in it
  std::vector<FieldSpan> fields;            // every number of the record, in file offsets
};
struct FileLayout {
  std::uint32_t fixed_end = 0;   // L + 63
  std::uint32_t directory = 0;   // D
  std::map<int, std::uint32_t> sections;  // kind -> O
  // Every number of the file: fixed fields, directory and section entries
  // and the records' fields (the records' also in their RecordSpan).
  std::vector<FieldSpan> fields;
};
struct Layout {
  FileLayout named;
  FileLayout linked;
  std::vector<RecordSpan> records;
};

struct Output {
  std::vector<std::uint8_t> named;
  std::vector<std::uint8_t> linked;  // empty when the model links to no file
  std::string linked_name;           // the linked file's name as the header gives it
  Layout layout;
};

// Encodes a parsed description; false with a message on a field it cannot encode.
bool Encode(const Description& description, const Knobs& knobs, Output* out, std::string* error);

// Parse and Encode, then write <directory>/<named_name> and the linked file
// beside it.
bool CompileFile(const std::string& source, const std::string& directory,
                 const std::string& named_name, std::string* error);

}  // namespace modelc
