// Test support for the model reader and queries: the sample model the build
// compiled, and small models written on the spot with the model-file writer.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <string>
#include <vector>

#include "model/modeldb.h"
#include "modelc/modelc.h"
#include "testing/state_dir.h"

namespace modeltest {

inline std::u16string Wide(const std::string& s) { return std::u16string(s.begin(), s.end()); }

inline std::string Narrow(const WCHAR* w) {
  std::string s;
  for (; w && *w; ++w) s += static_cast<char>(*w);
  return s;
}

inline std::string SampleModelPath() {
  return pxltest::BinaryDir() + "/data/models/KVC4520.DDD";
}

inline std::string SampleSource() {
  std::ifstream in(pxltest::SourceDir() + "/data/models/KVC4520.model");
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// The two files of a model, opened for one test and closed after it.
struct OpenModel {
  MODELFILE named{};
  MODELFILE linked{};
  WORD status = 0xFFFF;
  explicit OpenModel(const std::string& path) {
    std::u16string w = Wide(path);
    status = OpenModelFile(w.c_str(), &named, &linked);
  }
  ~OpenModel() { CloseModelFiles(&named, &linked); }
  OpenModel(const OpenModel&) = delete;
  OpenModel& operator=(const OpenModel&) = delete;
};

// A model compiled from description text into a fresh folder of its own.
struct WrittenModel {
  pxltest::ScopedStateDir dir;
  modelc::Output out;
  std::string path;  // the named file

  explicit WrittenModel(const std::string& text, const modelc::Knobs& knobs = {},
                        const std::string& name = "TEST.DDD") {
    modelc::Description d;
    std::string error;
    if (!modelc::Parse(text, &d, &error) || !modelc::Encode(d, knobs, &out, &error))
      ADD_FAILURE() << "the writer refused the test model: " << error;
    path = dir.path() + "/" + name;
    Write();
  }
  // Writes the files as they now are in `out` (after a test patched them).
  void Write(bool with_linked = true) const {
    WriteBytes(path, out.named);
    if (with_linked && !out.linked_name.empty())
      WriteBytes(dir.path() + "/" + out.linked_name, out.linked);
  }
  static void WriteBytes(const std::string& p, const std::vector<std::uint8_t>& bytes) {
    std::ofstream o(p, std::ios::binary | std::ios::trunc);
    o.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  }
  const modelc::RecordSpan& Span(int type, std::uint16_t id) const {
    for (const auto& r : out.layout.records)
      if (r.type == type && r.id == id) return r;
    ADD_FAILURE() << "no record " << type << "/" << id << " in the layout";
    return out.layout.records.front();
  }
  static void PutU32(std::vector<std::uint8_t>& b, std::uint32_t at, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) b.at(at + i) = static_cast<std::uint8_t>(v >> (8 * i));
  }
  static void PutU16(std::vector<std::uint8_t>& b, std::uint32_t at, std::uint16_t v) {
    b.at(at) = static_cast<std::uint8_t>(v);
    b.at(at + 1) = static_cast<std::uint8_t>(v >> 8);
  }
};

// A small model with one record of most kinds, for tests that change it.
inline std::string SmallModel(const std::string& version = "TEST:1.0.0",
                              const std::string& linked = "") {
  std::string text = "[model]\ntitle = Test model\nversion = " + version +
                     "\nname = Test Printer\npicture = 1\nmax-copies = 99\n";
  if (!linked.empty()) text += "linked = " + linked + "\n[linked]\nversion = TEST:1.0.0\n";
  text += R"(
[feature 8]
text = Paper Size
default = 1
options = 81 82

[option 81]
text = A4
refers = 10 9
value = i16 9

[option 82]
text = Letter
refers = 10 1
value = i16 1

[paper 9]
text = A4
size = 2100 2970
imageable = 2016 2886

[paper 1]
text = Letter
size = 2159 2794
imageable = 2075 2710

[constraint 1]
main = 1 8 i16 9
text = first
[constraint 7]
main = 1 8 i16 1
text = second
[constraint 3]
main = 1 16 i16 2
text = third
condition = 1 775 bool 1 4
assign = 1 16 i16 1

[picture 1]
kind = 1
image = 4 2

[string 4000]
text = Guest

[string 4001]
text = ""
)";
  return text;
}

}  // namespace modeltest
