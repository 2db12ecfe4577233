// The model's pictures as the picture controls read them, from hostile
// model files: which picture records their conditions show, where, and
// the bitmaps they carry. Nothing may read outside a buffer, crash or
// leak a bitmap.
//
// Two kinds of input:
// - a first byte below 0x80: the rest of the input is written over the
//   bitmap of the sample's printer picture (its header first), within the
//   picture's block: headers and bits of any kind inside a true model file;
// - a first byte of 0x80 or more: structure-aware, as the model reader's
//   target: 6-byte patches of the numbers the model-file writer wrote
//   (fuzz/modeldb/sample_pair.h).
#include <cstdint>
#include <cstring>
#include <vector>

#include "gdi/dc.h"
#include "gdi/dc_draw.h"
#include "keep_until_exit.h"
#include "model/defaults.h"
#include "pictures/pictures.h"
#include "sample_pair.h"

namespace {

// Made once: the settings the pictures' conditions are read from (every
// option installed, A4), and a screen DC.
struct Setup {
  DRVDEVMODE dm{};
  PRINTERDATA pd{};
  HDC screen = nullptr;
  Setup() {
    const modelc::Output& sample = fuzzsample::SamplePair();
    MODELDB db{};
    if (!fuzzsample::LoadPair(&db, sample.named, sample.linked) ||
        !BuildDefaultSettings(&db, &dm, &pd, u"Pictures"))
      __builtin_trap();
    CloseModelFiles(&db.named, &db.linked);
    pd.dwOptions = 0xFFFFFFFFu;
    WriteNumber(8, &dm, &pd, 9);
    screen = GetDC(nullptr);
  }
  ~Setup() { ReleaseDC(nullptr, screen); }
};
Setup* g_setup = nullptr;

// The third bitmap file the writer embedded: the printer's picture.
std::size_t PrinterPicture(const std::vector<std::uint8_t>& file, std::size_t* size) {
  int seen = 0;
  for (std::size_t i = 0; i + 14 + 40 < file.size(); ++i) {
    if (file[i] != 'B' || file[i + 1] != 'M' || ++seen != 3) continue;
    *size = static_cast<std::size_t>(file[i + 2] | file[i + 3] << 8 | file[i + 4] << 16) - 14;
    return i + 14;
  }
  return 0;
}

void Run(MODELDB* db) {
  for (int control : {kDocumentPictures, kOptionPictures}) {
    BITMAPLIST list = nullptr;
    BuildModelPictures(db, control, &g_setup->dm, &g_setup->pd, g_setup->screen, &list);
    FreeBitmapList(list);
  }
  BITMAPLIST own = nullptr;
  BuildModelBitmap(db, g_setup->screen, &own);
  FreeBitmapList(own);
  CloseModelFiles(&db->named, &db->linked);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  g_setup = fuzzcommon::KeepUntilExit(new Setup());
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size > (1u << 16)) return 0;
  if (g_setup == nullptr) LLVMFuzzerInitialize(nullptr, nullptr);
  std::vector<std::uint8_t> files[2];
  const bool structured = size > 0 && data[0] >= 0x80;
  fuzzsample::PatchSamplePair(data, structured ? size : 0, files);
  if (!structured) {
    // The input lies in the printer's picture.
    std::size_t room = 0;
    const std::size_t at = PrinterPicture(files[0], &room);
    if (at == 0) __builtin_trap();  // the sample lost its pictures
    if (size > 1) std::memcpy(files[0].data() + at, data + 1, std::min(size - 1, room));
  }
  MODELDB db{};
  if (fuzzsample::LoadPair(&db, files[0], files[1])) Run(&db);
  return 0;
}
