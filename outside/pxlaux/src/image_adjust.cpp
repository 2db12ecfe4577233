// The image-adjustment stand-in: auto-levels over a batch. Analyze counts
// the lightness of every pixel of every image of the batch; Prepare finds
// the levels below which and above which the mode's share of the pixels
// lie and builds one table that stretches that range to 0-255, mixed with
// the original by the mode's strength; Apply runs every channel through
// the table. The whole batch gets the same table, so bands of one picture
// stay seamless.
//
// The data file (text) gives the levels of each mode:
//   pxlaux-levels 1
//   mode <1-6> <dark share> <light share> <strength>
// shares in thousandths of the pixels (0-499), strength 0-256.
#include <algorithm>
#include <array>
#include <cstring>
#include <cstdio>
#include <fstream>
#include <memory>
#include <mutex>
#include <sstream>
#include <string>
#include <vector>

#include "kernel/module.h"
#include "kernel/ordinals.h"
#include "pxlaux/image_adjust.h"

namespace {

struct Levels {
  bool given = false;
  unsigned dark = 0;
  unsigned light = 0;
  unsigned strength = 0;
};

struct Adjuster {
  std::array<Levels, 7> modes{};  // by mode, 1-6
  unsigned mode = 0;
  std::array<uint64_t, 256> histogram{};
  uint64_t pixels = 0;
  bool prepared = false;
  std::array<BYTE, 256> table{};
};

// Every handle ever opened lives until the library is unloaded: callers
// keep theirs for as long as they print and have no call to give it back.
struct Registry {
  std::mutex lock;
  std::vector<std::unique_ptr<Adjuster>> handles;
  std::string calls;
  std::array<DWORD, 8> failAt{};  // by ordinal: the call that fails, counted down
};

Registry& State() {
  static Registry r;
  return r;
}

// Notes a call and tells whether the test asked it to fail.
bool Record(WORD ordinal, const std::string& line) {
  Registry& r = State();
  std::lock_guard<std::mutex> hold(r.lock);
  r.calls += line;
  r.calls += '\n';
  DWORD& n = r.failAt[ordinal];
  return n != 0 && --n == 0;
}

Adjuster* Find(HANDLE handle) {
  Registry& r = State();
  std::lock_guard<std::mutex> hold(r.lock);
  for (const auto& a : r.handles) {
    if (a.get() == handle) return a.get();
  }
  return nullptr;
}

bool ReadLevels(const std::string& path, Adjuster* a) {
  std::ifstream in(path);
  std::string line;
  bool header = false;
  while (std::getline(in, line)) {
    const size_t start = line.find_first_not_of(" \t\r");
    if (start == std::string::npos || line[start] == '#') continue;
    std::istringstream words(line);
    std::string key;
    words >> key;
    if (!header) {
      unsigned version = 0;
      if (key != "pxlaux-levels" || !(words >> version) || version != 1) return false;
      header = true;
      continue;
    }
    unsigned mode = 0;
    Levels l;
    std::string rest;
    if (key != "mode" || !(words >> mode >> l.dark >> l.light >> l.strength) || (words >> rest) || mode < 1 ||
        mode > 6 || l.dark > 499 || l.light > 499 || l.strength > 256 || a->modes[mode].given) {
      return false;
    }
    l.given = true;
    a->modes[mode] = l;
  }
  return header;
}

BYTE Lightness(const BYTE* bgr) { return BYTE((28 * bgr[0] + 151 * bgr[1] + 77 * bgr[2]) >> 8); }

HANDLE ImgAdjOpen(LPCWSTR dataFile) {
  if (Record(kImgAdjOpenOrdinal, "open") || dataFile == nullptr) return nullptr;
  auto a = std::make_unique<Adjuster>();
  if (!ReadLevels(pxl::PathToUtf8(dataFile), a.get())) return nullptr;
  Registry& r = State();
  std::lock_guard<std::mutex> hold(r.lock);
  r.handles.push_back(std::move(a));
  return r.handles.back().get();
}

WORD ImgAdjSetMode(HANDLE handle, BYTE mode) {
  const bool fail = Record(kImgAdjSetModeOrdinal, "mode " + std::to_string(mode));
  Adjuster* a = Find(handle);
  if (fail || a == nullptr || mode < 1 || mode > 6 || !a->modes[mode].given) return 1;
  a->mode = mode;
  a->histogram.fill(0);
  a->pixels = 0;
  a->prepared = false;
  return 0;
}

WORD ImgAdjAnalyze(HANDLE handle, const BYTE* pixels, DWORD width, DWORD rows) {
  const bool fail = Record(kImgAdjAnalyzeOrdinal, "analyze " + std::to_string(width) + "x" + std::to_string(rows));
  Adjuster* a = Find(handle);
  if (fail || a == nullptr || a->mode == 0 || pixels == nullptr) return 1;
  const uint64_t n = uint64_t(width) * rows;
  for (uint64_t i = 0; i < n; ++i) ++a->histogram[Lightness(pixels + 3 * i)];
  a->pixels += n;
  return 0;
}

WORD ImgAdjPrepare(HANDLE handle) {
  const bool fail = Record(kImgAdjPrepareOrdinal, "prepare");
  Adjuster* a = Find(handle);
  if (fail || a == nullptr || a->mode == 0) return 1;
  if (a->pixels == 0) return 2;  // nothing was analysed
  const Levels& l = a->modes[a->mode];
  const uint64_t darkCount = a->pixels * l.dark / 1000, lightCount = a->pixels * l.light / 1000;
  int low = 0, high = 255;
  for (uint64_t seen = 0; low < 255 && seen + a->histogram[size_t(low)] <= darkCount; ++low) {
    seen += a->histogram[size_t(low)];
  }
  for (uint64_t seen = 0; high > 0 && seen + a->histogram[size_t(high)] <= lightCount; --high) {
    seen += a->histogram[size_t(high)];
  }
  if (high <= low) return 3;  // a flat batch: nothing to stretch
  for (int v = 0; v < 256; ++v) {
    const int stretched = std::clamp((v - low) * 255 / (high - low), 0, 255);
    a->table[size_t(v)] = BYTE(v + (stretched - v) * int(l.strength) / 256);
  }
  a->prepared = true;
  return 0;
}

WORD ImgAdjApply(HANDLE handle, const BYTE* input, BYTE* output, DWORD width, DWORD rows) {
  const bool fail = Record(kImgAdjApplyOrdinal, "apply " + std::to_string(width) + "x" + std::to_string(rows));
  Adjuster* a = Find(handle);
  if (fail || a == nullptr || !a->prepared || input == nullptr || output == nullptr) return 1;
  const uint64_t n = uint64_t(width) * rows * 3;
  for (uint64_t i = 0; i < n; ++i) output[i] = a->table[input[i]];
  return 0;
}

WORD ImgAdjClose(HANDLE handle) {
  Record(kImgAdjCloseOrdinal, "close");
  Adjuster* a = Find(handle);
  if (a == nullptr) return 1;
  a->mode = 0;
  a->pixels = 0;
  a->prepared = false;
  return 0;
}

}  // namespace

PXL_EXPORT size_t PxlAuxCalls(char* out, size_t capacity) {
  Registry& r = State();
  std::lock_guard<std::mutex> hold(r.lock);
  if (out != nullptr && capacity > 0) {
    const size_t n = std::min(capacity - 1, r.calls.size());
    std::memcpy(out, r.calls.data(), n);
    out[n] = '\0';
  }
  return r.calls.size();
}

PXL_EXPORT void PxlAuxReset() {
  Registry& r = State();
  std::lock_guard<std::mutex> hold(r.lock);
  r.calls.clear();
  r.failAt.fill(0);
}

PXL_EXPORT void PxlAuxFailCall(WORD ordinal, DWORD nth) {
  Registry& r = State();
  std::lock_guard<std::mutex> hold(r.lock);
  if (ordinal < r.failAt.size()) r.failAt[ordinal] = nth;
}

PXL_EXPORT const PXL_ORDINAL_ENTRY pxl_ordinals[] = {
    {kImgAdjOpenOrdinal, "ImgAdjOpen", reinterpret_cast<void*>(&ImgAdjOpen)},
    {kImgAdjSetModeOrdinal, "ImgAdjSetMode", reinterpret_cast<void*>(&ImgAdjSetMode)},
    {kImgAdjAnalyzeOrdinal, "ImgAdjAnalyze", reinterpret_cast<void*>(&ImgAdjAnalyze)},
    {kImgAdjPrepareOrdinal, "ImgAdjPrepare", reinterpret_cast<void*>(&ImgAdjPrepare)},
    {kImgAdjCloseOrdinal, "ImgAdjClose", reinterpret_cast<void*>(&ImgAdjClose)},
    {kImgAdjApplyOrdinal, "ImgAdjApply", reinterpret_cast<void*>(&ImgAdjApply)},
    {0, nullptr, nullptr},
};
