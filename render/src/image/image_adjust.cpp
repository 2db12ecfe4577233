// The image-adjustment library (pxlaux), bound by ordinal at the first
// batch of a PDEV and kept until the PDEV ends, and the adjustments of
// 24-bit rows: colour matching, the library's adjustment, colour balance.
#include "image/image_adjust.h"

#include <cstring>
#include <memory>
#include <new>
#include <string>

#include "colour/colour_match.h"
#include "image/image.h"
#include "job/outside_library.h"
#include "model/conversions.h"
#include "model/item_ids.h"
#include "model/model_query.h"
#include "model/modeldb.h"
#include "model/printer_record.h"
#include "pxlaux/image_adjust.h"
#include "win/winspool.h"

namespace {

constexpr WORD kStringAdjustData = 3000;
constexpr DWORD kAdjustImages = 0x4;
constexpr char kLibrary[] = "libpxlaux.so";

struct IMAGEADJUSTLIB {
  HMODULE module;
  PFN_IMGADJOPEN open;
  PFN_IMGADJSETMODE setMode;
  PFN_IMGADJANALYZE analyze;
  PFN_IMGADJPREPARE prepare;
  PFN_IMGADJAPPLY apply;
  PFN_IMGADJCLOSE close;
};

IMAGEADJUSTLIB* Library(PDEV* pdev) { return static_cast<IMAGEADJUSTLIB*>(pdev->pImageAdjustLib); }

template <typename F>
F Proc(HMODULE module, WORD ordinal) {
  return reinterpret_cast<F>(GetProcAddress(module, MAKEINTRESOURCEA(ordinal)));
}

// The library with all six operations, or null: without it the images
// print unadjusted.
IMAGEADJUSTLIB* BindLibrary(PDEV* pdev) {
  if (IMAGEADJUSTLIB* lib = Library(pdev)) return lib;
  HMODULE module = LoadOutsideLibrary(kLibrary);
  if (module == nullptr) return nullptr;
  IMAGEADJUSTLIB bound{module,
                       Proc<PFN_IMGADJOPEN>(module, kImgAdjOpenOrdinal),
                       Proc<PFN_IMGADJSETMODE>(module, kImgAdjSetModeOrdinal),
                       Proc<PFN_IMGADJANALYZE>(module, kImgAdjAnalyzeOrdinal),
                       Proc<PFN_IMGADJPREPARE>(module, kImgAdjPrepareOrdinal),
                       Proc<PFN_IMGADJAPPLY>(module, kImgAdjApplyOrdinal),
                       Proc<PFN_IMGADJCLOSE>(module, kImgAdjCloseOrdinal)};
  auto* lib = static_cast<IMAGEADJUSTLIB*>(PdevAlloc(pdev, sizeof(IMAGEADJUSTLIB)));
  if (lib == nullptr || !bound.open || !bound.setMode || !bound.analyze || !bound.prepare || !bound.apply ||
      !bound.close) {
    PdevFree(pdev, lib);
    FreeLibrary(module);
    return nullptr;
  }
  *lib = bound;
  pdev->pImageAdjustLib = lib;
  return lib;
}

// The data file: the driver's folder and the model's string 3000.
std::u16string AdjustDataPath(PDEV* pdev) {
  WCHAR* name = nullptr;
  if (GetModelStringById(pdev->pModelFile, pdev->pLinkedModelFile, kStringAdjustData, &name) != MODEL_OK) {
    return {};
  }
  std::u16string file(name);
  FreeModelMemory(name);
  auto* driver = static_cast<DRIVER_INFO_2W*>(GetPrinterDriverInfo(pdev->hPrinter, 2));
  if (driver == nullptr) return {};
  std::u16string path = driver->pDriverPath ? driver->pDriverPath : u"";
  FreePrinterInfo(driver);
  const size_t slash = path.find_last_of(u"\\/");
  if (slash == std::u16string::npos) return {};
  return path.substr(0, slash + 1) + file;
}

// The pixels the analysis sees: colour-matched as they will print.
const BYTE* MatchedForAnalysis(PDEV* pdev, const BYTE* rows, uint64_t pixels, std::unique_ptr<BYTE[]>* copy) {
  if (PdevGetItemValue(pdev, kItemColorMatchMode) == 0 || pdev->pImageColorMatch == nullptr) return rows;
  *copy = AllocImageBuffer(pixels * 3);
  if (!*copy) return rows;
  MatchColors(static_cast<const COLORMATCH*>(pdev->pImageColorMatch), rows, copy->get(), DWORD(pixels));
  return copy->get();
}

}  // namespace

int PrepareImageAdjust(PDEV* pdev, const IMAGEVIEW* images, size_t count) {
  if (count == 0) return 0;
  const WORD mode = PdevGetItemValue(pdev, kItemImageAdjustMode);
  if (mode == 0) return -1;
  IMAGEADJUSTLIB* lib = BindLibrary(pdev);
  if (lib == nullptr) return -1;
  if (pdev->hImageAdjust == nullptr) {
    const std::u16string path = AdjustDataPath(pdev);
    if (path.empty()) return -1;
    pdev->hImageAdjust = lib->open(path.c_str());
    if (pdev->hImageAdjust == nullptr) return -1;
  }
  if (lib->setMode(pdev->hImageAdjust, BYTE(mode)) != 0) return -1;
  for (size_t i = 0; i < count; ++i) {
    std::unique_ptr<BYTE[]> copy;
    const uint64_t pixels = uint64_t(images[i].width) * images[i].height;
    lib->analyze(pdev->hImageAdjust, MatchedForAnalysis(pdev, images[i].rows, pixels, &copy), images[i].width,
                 images[i].height);
  }
  pdev->bImageAdjustUsable = lib->prepare(pdev->hImageAdjust) == 0;
  return pdev->bImageAdjustUsable ? 1 : -1;
}

void EndImageAdjustBatch(PDEV* pdev) {
  if (IMAGEADJUSTLIB* lib = Library(pdev); lib && pdev->hImageAdjust) lib->close(pdev->hImageAdjust);
}

void ReleaseImageAdjust(PDEV* pdev) {
  IMAGEADJUSTLIB* lib = Library(pdev);
  if (lib == nullptr) return;
  // The library has no call that gives a handle back: it stays with the
  // library, which is freed here once the PDEV has no use for it.
  pdev->hImageAdjust = nullptr;
  FreeLibrary(lib->module);
  PdevFree(pdev, lib);
  pdev->pImageAdjustLib = nullptr;
}

void AdjustImageRows(PDEV* pdev, BYTE* rows, DWORD width, DWORD height) {
  const uint64_t pixels = uint64_t(width) * height;
  if (pixels == 0) return;
  if (PdevGetItemValue(pdev, kItemColorMatchMode) != 0 && pdev->pImageColorMatch != nullptr) {
    MatchColors(static_cast<const COLORMATCH*>(pdev->pImageColorMatch), rows, rows, DWORD(pixels));
  }
  IMAGEADJUSTLIB* lib = Library(pdev);
  if (pdev->bImageAdjustUsable && lib && pdev->hImageAdjust) {
    // An image the library cannot adjust prints as it is; the rest of the
    // batch is not lost for it.
    if (std::unique_ptr<BYTE[]> out = AllocImageBuffer(pixels * 3)) {
      if (lib->apply(pdev->hImageAdjust, rows, out.get(), width, height) == 0) {
        std::memcpy(rows, out.get(), size_t(pixels * 3));
      }
    }
  }
  if ((PdevGetItem32(pdev, kItemAdjustMask) & kAdjustImages) && pdev->pImageMatrix != nullptr) {
    ApplyColorMatrix(static_cast<const COLORMATRIX*>(pdev->pImageMatrix), rows, rows, LONG(pixels));
  }
}
