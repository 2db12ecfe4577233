// DrvEscape with any input, for every escape code, on a page of a real job:
// the driver must never read or write outside the buffers it is given, and
// the job must stay one stream the strict decoder accepts, whatever order
// of chunks, packet ids, sizes and page ends the input makes.
//
// The input is a list of calls: {u8 kind, u8 flags, u16 input size,
// u16 output size, then edits}. Kinds pick an escape; one kind builds the
// next well-formed JPEG chunk of the packet in progress, which the edits
// then change byte by byte, so that deep states of the protocol are near.
//
// One PDEV serves the whole run, as an application keeps one device
// context, and each input is a page of a document that runs for
// 64 inputs: a document's own work (the spooler's job, the
// job header, the page store) is paid once for them. What the escapes set
// is put back before each input, so every input starts where the first
// did; the stream is read back at the end of each document. An input run
// alone (input_mode.h) is a document of its own, checked as it ends.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "escapes/escapes.h"
#include "gdi/engine_state.h"
#include "render/driver.h"
#include "spooler/spooler_control.h"
#include "testing/pclxl_decoder.h"
#include "input_mode.h"
#include "sample_printer.h"
#include "win/winspool.h"

namespace {

constexpr char16_t kPrinter[] = u"Fuzz Printer";
constexpr ULONG kEscapes[] = {ESC_QUERYESCSUPPORT, ESC_SETCOPYCOUNT,     ESC_GETTECHNOLOGY, ESC_GET_DRVDEVMODE,
                              ESC_GET_PAGENUMBER,  ESC_STAMP_DRAWING,    ESC_DIRECT_CONTROL, ESC_DIRECT_JPEGIMAGE,
                              ESC_DIRECT_MODE,     ESC_DIRECT_STATE,     4213};

int g_inputs_per_document = 64;

struct Device {
  fuzzprinter::SamplePrinter* printer = nullptr;
  HDEV hdev = nullptr;
  PDEV* pdev = nullptr;
  SURFOBJ surface{};
  DRVDEVMODE settings{};
  DWORD copies = 0;
  WORD packet_id = 0;
  DWORD job = 0;  // the document in progress, or 0
  int inputs = 0;  // pages of it so far
};
Device* g_device = nullptr;

void EndDocument() {
  Device* d = g_device;
  if (d == nullptr || d->job == 0) return;
  const DWORD job = d->job;
  d->job = 0;
  d->inputs = 0;
  if (!DrvEndDoc(&d->surface, 0)) std::abort();
  EndDocPrinter(d->printer->handle);
  std::ifstream file(pxl::spooler::JobOutputPath(job), std::ios::binary);
  std::string bytes((std::istreambuf_iterator<char>(file)), {});
  try {
    pxltest::pclxl::DecodeJob(bytes);
  } catch (const std::exception&) {
    std::abort();  // a stream the printer would refuse
  }
  std::remove(pxl::spooler::JobOutputPath(job).c_str());
}

void Setup() {
  auto* d = new Device;
  d->printer = fuzzprinter::MakeSamplePrinter(kPrinter);
  d->hdev = gdi::CreateDevice();
  GDIINFO caps{};
  DEVINFO devinfo{};
  d->pdev = reinterpret_cast<PDEV*>(DrvEnablePDEV(nullptr, nullptr, 0, nullptr, sizeof(caps),
                                                  reinterpret_cast<ULONG*>(&caps), sizeof(devinfo), &devinfo,
                                                  d->hdev, const_cast<LPWSTR>(kPrinter), d->printer->handle));
  if (d->pdev == nullptr) std::abort();
  DrvCompletePDEV(reinterpret_cast<DHPDEV>(d->pdev), d->hdev);
  d->surface.dhpdev = reinterpret_cast<DHPDEV>(d->pdev);
  d->settings = d->pdev->dmJob;
  d->copies = d->pdev->dwCopyCount;
  d->packet_id = d->pdev->wPacketId;
  g_device = d;
}

// What the escapes change, as the PDEV began.
void Restore(Device* d) {
  PDEV* pdev = d->pdev;
  if (pdev->wCurrentPacket != 0) FreeDirectPacket(pdev);
  pdev->dmJob = d->settings;
  pdev->dwCopyCount = d->copies;
  pdev->wPacketId = d->packet_id;
  pdev->bDirectEnabled = FALSE;
  pdev->bDirectMode = FALSE;
  pdev->wDirectSubMode = 0;
  pdev->bStampDrawing = 0;
}

void Put16(std::vector<BYTE>& b, size_t at, WORD v) { std::memcpy(&b[at], &v, 2); }
void Put32(std::vector<BYTE>& b, size_t at, DWORD v) { std::memcpy(&b[at], &v, 4); }

// The next chunk of a 2-component JPEG of 600 bytes sent in 200-byte chunks.
std::vector<BYTE> NextChunk(const PDEV* pdev) {
  static const std::vector<BYTE> jpeg = [] {
    std::vector<BYTE> j = {0xFF, 0xD8, 0xFF, 0xC0, 0x00, 0x0E, 0x08, 0x00, 0x10, 0x00, 0x10, 0x02,
                           0x01, 0x11, 0x00, 0x02, 0x11, 0x00};
    while (j.size() < 598) j.push_back(BYTE(j.size()));
    j.insert(j.end(), {0xFF, 0xD9});
    return j;
  }();
  const DWORD at = pdev->wCurrentPacket ? pdev->cbPacketReceived : 0;
  const DWORD n = std::min<DWORD>(200, DWORD(jpeg.size()) - std::min<DWORD>(at, DWORD(jpeg.size())));
  constexpr DWORD desc = 40, format = 72, bytes = 100;
  std::vector<BYTE> in(bytes + n);
  Put32(in, JPEGESC_SIZE, DWORD(in.size()));
  Put32(in, JPEGESC_DESC, desc);
  Put32(in, JPEGESC_TOTAL, DWORD(jpeg.size()));
  Put32(in, JPEGESC_CHUNK_OFFSET, at);
  Put32(in, JPEGESC_CHUNK_LENGTH, n);
  Put16(in, JPEGESC_PACKET, pdev->wCurrentPacket);
  Put16(in, desc + JPEGDESC_DEST_WIDTH, 160);
  Put16(in, desc + JPEGDESC_DEST_HEIGHT, 160);
  Put16(in, desc + JPEGDESC_SRC_WIDTH, 16);
  Put16(in, desc + JPEGDESC_SRC_HEIGHT, 16);
  Put32(in, desc + JPEGDESC_BYTES, bytes);
  Put32(in, desc + JPEGDESC_FORMAT, format);
  Put32(in, desc + JPEGDESC_ROP, 0xCC0000);
  Put32(in, format + JPEGFMT_WIDTH, 16);
  Put32(in, format + JPEGFMT_HEIGHT, 16);
  Put32(in, format + JPEGFMT_FORMAT, JPEGFMT_JPEG);
  if (n) std::memcpy(&in[bytes], &jpeg[at], n);
  return in;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
  if (fuzzcommon::RunsSingleInputs(argc, argv)) g_inputs_per_document = 1;
  Setup();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  Device* device = g_device;
  Restore(device);
  PDEV* pdev = device->pdev;
  SURFOBJ& so = device->surface;
  if (device->job == 0) {
    DOC_INFO_1W doc{const_cast<LPWSTR>(u"Fuzz"), nullptr, nullptr};
    device->job = StartDocPrinterW(device->printer->handle, 1, reinterpret_cast<LPBYTE>(&doc));
    if (device->job == 0 || !DrvStartDoc(&so, const_cast<LPWSTR>(u"Fuzz"), device->job)) std::abort();
  }
  if (!DrvStartPage(&so)) std::abort();

  size_t i = 0;
  for (int calls = 0; i + 6 <= size && calls < 64; ++calls) {
    const BYTE kind = data[i], flags = data[i + 1];
    const size_t cjIn = (data[i + 2] | data[i + 3] << 8) % 1024, cjOut = (data[i + 4] | data[i + 5] << 8) % 4096;
    i += 6;
    std::vector<BYTE> in;
    ULONG escape = kEscapes[kind % std::size(kEscapes)];
    if (kind >= 0xF0) {
      // A well-formed chunk, then up to 4 edits {u8 position, u8 value}.
      escape = ESC_DIRECT_JPEGIMAGE;
      in = NextChunk(pdev);
      for (int e = 0; e < (flags & 3) && i + 2 <= size; ++e, i += 2) in[data[i] % in.size()] = data[i + 1];
    } else {
      const size_t n = std::min(cjIn, size - i);
      in.assign(data + i, data + i + n);
      i += n;
    }
    // Buffers exactly as large as their sizes, so any access beyond is seen.
    std::vector<BYTE> out(cjOut);
    DrvEscape(&so, escape, ULONG(in.size()), (flags & 0x10) ? nullptr : in.data(), ULONG(out.size()),
              (flags & 0x20) ? nullptr : out.data());
    if (flags & 0x40) {
      // The page ends between two calls.
      if (!DrvSendPage(&so) || !DrvStartPage(&so)) std::abort();
    }
  }
  if (!DrvSendPage(&so)) std::abort();
  if (++device->inputs == g_inputs_per_document) EndDocument();
  return 0;
}
