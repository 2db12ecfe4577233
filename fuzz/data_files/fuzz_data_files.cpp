// The model's outside data files: the data files (.dt?) listed in the
// driver folder, and the image-adjustment file its library reads. A data
// file passes only when it is whole and checked, and gives texts ended in
// their fields; an adjustment file is taken or refused, and a batch run with
// whatever it gave keeps the pixels inside the buffers.
//
// Input: a first byte choosing the file, then its bytes.
// - 0: a data file as stored (scrambled, with its check value);
// - 1: a data file in plain form, scrambled here with a check value that
//   matches, so that its fields reach the conversion;
// - 2, 3: the text of an image-adjustment file, then a batch in mode
//   (first byte / 4) % 7 over a small picture.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "keep_until_exit.h"
#include "kernel/module.h"
#include "kernel/ordinals.h"
#include "kernel/utf.h"
#include "model/data_files.h"
#include "pxlaux/image_adjust.h"
#include "testing/state_dir.h"
#include "write_file.h"

namespace {

struct Adjust {
  PFN_IMGADJOPEN open;
  PFN_IMGADJSETMODE set_mode;
  PFN_IMGADJANALYZE analyze;
  PFN_IMGADJPREPARE prepare;
  PFN_IMGADJAPPLY apply;
  PFN_IMGADJCLOSE close;
  PFN_PXLAUXRESET reset;
  PFN_PXLAUXFREEHANDLES free_handles;
};

pxltest::ScopedStateDir* g_state = nullptr;
Adjust g_adjust{};

// Scrambles a plain header as the data-file writer stores it: the check
// value of bytes 8-459 at 6, then each byte from 6 on chained to the one
// stored before it.
std::vector<std::uint8_t> Scrambled(const std::uint8_t* data, std::size_t size) {
  std::vector<std::uint8_t> b(DATAFILE_SIZE, 0);
  std::memcpy(b.data(), data, size < b.size() ? size : b.size());
  const WORD check = ComputeDataFileCrc(b.data() + 8, DATAFILE_SIZE - 8);
  b[6] = static_cast<std::uint8_t>(check);
  b[7] = static_cast<std::uint8_t>(check >> 8);
  b[6] ^= DATAFILE_SEED;
  for (std::size_t i = 7; i < b.size(); ++i) b[i] ^= b[i - 1];
  return b;
}

bool Ended(const WCHAR* text, std::size_t chars) {
  for (std::size_t i = 0; i < chars; ++i)
    if (text[i] == 0) return true;
  return false;
}

void DataFile(const std::uint8_t* data, std::size_t size, bool plain) {
  const std::string folder = g_state->path();
  if (plain) {
    const std::vector<std::uint8_t> stored = Scrambled(data, size);
    fuzzcommon::WriteWholeFile(folder + "/KVC45201.dtf", stored.data(), stored.size());
  } else {
    fuzzcommon::WriteWholeFile(folder + "/KVC45201.dtf", data, size);
  }
  const std::u16string directory = pxl::Utf8ToUtf16(folder);
  if (EnumDataFiles(directory.c_str(), u"KVC452", nullptr, 0) != 1) std::abort();
  DATAFILEREC records[2];
  const int read = EnumDataFiles(directory.c_str(), u"KVC452", records, 2);
  if (read < 0 || read > 1) std::abort();
  if (plain && read != 1 && size >= 8 && std::memcmp(data, "QZDT\xCC\x01", 6) == 0) std::abort();
  if (read == 1 && (!Ended(records[0].name, 33) || !Ended(records[0].description, 129))) std::abort();
}

void AdjustmentFile(const std::uint8_t* data, std::size_t size, BYTE mode) {
  const std::string path = g_state->path() + "/KVC4520.adj";
  fuzzcommon::WriteWholeFile(path, data, size);
  g_adjust.reset();
  const std::u16string wide = pxl::Utf8ToUtf16(path);
  HANDLE h = g_adjust.open(wide.c_str());
  if (h == nullptr) return;
  // A picture of 7 x 3 pixels in a buffer of exactly its bytes.
  constexpr DWORD kWidth = 7, kRows = 3;
  std::vector<BYTE> pixels(kWidth * kRows * 3), out(pixels.size());
  for (std::size_t i = 0; i < pixels.size(); ++i) pixels[i] = static_cast<BYTE>(i * 37);
  if (g_adjust.set_mode(h, mode) == 0 && g_adjust.analyze(h, pixels.data(), kWidth, kRows) == 0 &&
      g_adjust.prepare(h) == 0) {
    g_adjust.apply(h, pixels.data(), out.data(), kWidth, kRows);
  }
  g_adjust.close(h);
  // The library keeps every handle it opened until it is unloaded: freed
  // here, each input gives back what it took, so the run's memory stays
  // flat and the fuzzer's leak check (run again for any input that ends
  // with more blocks than it began with) is not set off by every input.
  g_adjust.free_handles();
}

template <typename F>
F Proc(HMODULE module, unsigned ordinal) {
  auto* proc = reinterpret_cast<F>(GetProcAddress(module, MAKEINTRESOURCEA(ordinal)));
  if (proc == nullptr) std::abort();
  return proc;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  g_state = fuzzcommon::KeepUntilExit(new pxltest::ScopedStateDir);
  // Loaded once and kept for the whole run.
  HMODULE module = LoadLibraryW(pxl::Utf8ToUtf16(PXLAUX_LIBRARY).c_str());
  if (module == nullptr) std::abort();
  g_adjust = {Proc<PFN_IMGADJOPEN>(module, kImgAdjOpenOrdinal),
              Proc<PFN_IMGADJSETMODE>(module, kImgAdjSetModeOrdinal),
              Proc<PFN_IMGADJANALYZE>(module, kImgAdjAnalyzeOrdinal),
              Proc<PFN_IMGADJPREPARE>(module, kImgAdjPrepareOrdinal),
              Proc<PFN_IMGADJAPPLY>(module, kImgAdjApplyOrdinal),
              Proc<PFN_IMGADJCLOSE>(module, kImgAdjCloseOrdinal),
              reinterpret_cast<PFN_PXLAUXRESET>(GetProcAddress(module, kPxlAuxReset)),
              reinterpret_cast<PFN_PXLAUXFREEHANDLES>(GetProcAddress(module, kPxlAuxFreeHandles))};
  if (g_adjust.reset == nullptr || g_adjust.free_handles == nullptr) std::abort();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0 || size > 16 * 1024) return 0;
  switch (data[0] % 4) {
    case 0: DataFile(data + 1, size - 1, false); break;
    case 1: DataFile(data + 1, size - 1, true); break;
    default: AdjustmentFile(data + 1, size - 1, static_cast<BYTE>((data[0] / 4) % 7)); break;
  }
  return 0;
}
