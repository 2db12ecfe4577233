// DIRECT_JPEGIMAGE: an outside application sends a JPEG photograph in
// chunks, and the page prints it as it stands (JPEG compression in the
// stream, no decoding here).
//
// The chunks of a packet are held in one block until the last arrives, and
// only then is the image written, from the clip to EndImage, in one piece.
// Written chunk by chunk, the embedded data of ReadImage would be left short
// by a sender that stops, skips or restarts, and any other drawing call
// between two chunks would land in the middle of it: either breaks the rest
// of the job on the printer. A packet that does not complete is dropped
// whole, so the stream stays well-formed whatever the sender does.
#include <cstring>

#include "draw/draw.h"
#include "escapes/escapes.h"
#include "image/image.h"
#include "job/doc_control.h"
#include "kernel/global_memory.h"
#include "pclxl/pclxl_operators.h"

namespace {

constexpr BYTE eDirectPixel = 0;
constexpr BYTE e8Bit = 2;
constexpr BYTE eJPEGCompression = 2;
constexpr BYTE kJpegPadBytes = 3;
constexpr BYTE eGray = 1;
constexpr BYTE eSRGB = 6;

// What the first chunk tells of the image, and the packet's bytes.
struct DIRECTPACKET {
  LONG page;  // nPagesStarted when the packet began
  SHORT x;
  SHORT y;
  SHORT destWidth;
  WORD destHeight;
  WORD srcWidth;
  WORD srcHeight;
  SHORT rotation;
  BYTE rop;
  BYTE components;  // from the frame header, once the packet is complete
  BOOL hasClip;
  RECTL clip;
  DWORD total;
  BYTE data[1];
};

// One chunk's input, every part of it checked to lie inside the input.
struct JPEGCHUNK {
  DWORD total;
  DWORD offset;
  DWORD length;
  WORD packet;
  SHORT rotation;
  const BYTE* desc;
  const BYTE* format;
  const BYTE* clip;  // null: none
  const BYTE* bytes;
};

DIRECTPACKET* Packet(PDEV* pdev) { return static_cast<DIRECTPACKET*>(pdev->pDirectPacket); }

// The `size` bytes at `offset`, or null when the offset is 0 (none) or
// they do not lie wholly inside the first `limit` bytes of the input.
const BYTE* Inside(const BYTE* in, DWORD limit, DWORD offset, DWORD size) {
  if (offset == 0 || offset > limit || size > limit - offset) return nullptr;
  return in + offset;
}

// -4 for a header that does not fit, -1 for a missing or misplaced part.
LONG ReadChunk(ULONG cjIn, const BYTE* in, JPEGCHUNK* c) {
  if (in == nullptr) return DIRECT_BADPOINTER;
  if (cjIn < JPEGESC_HEADER) return DIRECT_BADSIZE;
  DWORD declared = EscDword(in + JPEGESC_SIZE);
  DWORD limit = declared < cjIn ? declared : cjIn;
  if (limit < JPEGESC_HEADER) return DIRECT_BADSIZE;
  c->total = EscDword(in + JPEGESC_TOTAL);
  c->offset = EscDword(in + JPEGESC_CHUNK_OFFSET);
  c->length = EscDword(in + JPEGESC_CHUNK_LENGTH);
  c->packet = EscWord(in + JPEGESC_PACKET);
  c->rotation = SHORT(EscWord(in + JPEGESC_ROTATION));
  if (c->length > DIRECT_CHUNK_MAX) return DIRECT_BADSIZE;
  c->desc = Inside(in, limit, EscDword(in + JPEGESC_DESC), JPEGDESC_SIZE);
  if (c->desc == nullptr) return DIRECT_BADPOINTER;
  c->format = Inside(in, limit, EscDword(c->desc + JPEGDESC_FORMAT), JPEGFMT_SIZE);
  c->bytes = Inside(in, limit, EscDword(c->desc + JPEGDESC_BYTES), c->length);
  const DWORD clipAt = EscDword(in + JPEGESC_CLIP);
  c->clip = Inside(in, limit, clipAt, JPEGCLIP_SIZE);
  if (clipAt != 0 && c->clip == nullptr) return DIRECT_BADPOINTER;
  if (c->format == nullptr || c->bytes == nullptr) return DIRECT_BADPOINTER;
  return 1;
}

// The drawing checks every chunk passes: -1 when one fails.
bool Drawable(const JPEGCHUNK& c) {
  const BYTE* d = c.desc;
  if (EscWord(d + JPEGDESC_RESERVED) != 0 || EscWord(d + JPEGDESC_RESERVED + 2) != 0) return false;
  if (EscWord(d + JPEGDESC_SRC_WIDTH) != EscDword(c.format + JPEGFMT_WIDTH) ||
      EscWord(d + JPEGDESC_SRC_HEIGHT) != EscDword(c.format + JPEGFMT_HEIGHT)) {
    return false;
  }
  if (EscDword(c.format + JPEGFMT_FORMAT) != JPEGFMT_JPEG) return false;
  // Sizes the image operators can carry.
  if (SHORT(EscWord(d + JPEGDESC_DEST_WIDTH)) <= 0 || EscWord(d + JPEGDESC_DEST_HEIGHT) == 0 ||
      EscWord(d + JPEGDESC_SRC_WIDTH) == 0 || EscWord(d + JPEGDESC_SRC_HEIGHT) == 0) {
    return false;
  }
  return c.rotation == 0 || c.rotation == 90 || c.rotation == 180 || c.rotation == 270;
}

// Whether the chunk continues the packet in progress; -4 when not. A chunk
// of another packet drops the one in progress, as does a new page.
LONG Sequence(PDEV* pdev, const JPEGCHUNK& c) {
  if (pdev->wCurrentPacket != 0 && (Packet(pdev) == nullptr || Packet(pdev)->page != pdev->nPagesStarted)) {
    FreeDirectPacket(pdev);
  }
  if (pdev->wCurrentPacket == 0) {
    if (c.offset != 0 || c.packet != 0) return DIRECT_BADSIZE;
    if (c.total == 0 || c.total > DIRECT_PACKET_MAX || c.length > c.total) return DIRECT_BADSIZE;
    return 1;
  }
  if (c.packet != pdev->wCurrentPacket) {
    FreeDirectPacket(pdev);
    return DIRECT_BADSIZE;
  }
  if (c.offset != pdev->cbPacketReceived || c.length > pdev->cbPacketTotal - pdev->cbPacketReceived) {
    return DIRECT_BADSIZE;
  }
  return 1;
}

// The first chunk opens the packet: its image and its block.
LONG BeginPacket(PDEV* pdev, const JPEGCHUNK& c) {
  // The bands queued before the photograph print under it.
  FlushMergedBands(pdev);
  auto* p = static_cast<DIRECTPACKET*>(GlobalAlloc(GMEM_FIXED, offsetof(DIRECTPACKET, data) + c.total));
  if (p == nullptr) return DIRECT_BADPOINTER;
  const BYTE* d = c.desc;
  p->page = pdev->nPagesStarted;
  p->x = SHORT(EscWord(d + JPEGDESC_X));
  p->y = SHORT(EscWord(d + JPEGDESC_Y));
  p->destWidth = SHORT(EscWord(d + JPEGDESC_DEST_WIDTH));
  p->destHeight = EscWord(d + JPEGDESC_DEST_HEIGHT);
  p->srcWidth = EscWord(d + JPEGDESC_SRC_WIDTH);
  p->srcHeight = EscWord(d + JPEGDESC_SRC_HEIGHT);
  p->rotation = c.rotation;
  p->rop = BYTE(EscDword(d + JPEGDESC_ROP) >> 16);
  p->components = 0;
  p->hasClip = c.clip != nullptr;
  if (c.clip != nullptr) {
    p->clip = {SHORT(EscWord(c.clip)), SHORT(EscWord(c.clip + 2)), SHORT(EscWord(c.clip + 4)),
               SHORT(EscWord(c.clip + 6))};
  }
  p->total = c.total;
  pdev->pDirectPacket = p;
  pdev->wPacketId = pdev->wPacketId >= DIRECT_PACKET_ID_MAX ? 1 : WORD(pdev->wPacketId + 1);
  pdev->wCurrentPacket = pdev->wPacketId;
  pdev->cbPacketTotal = c.total;
  pdev->cbPacketReceived = 0;
  return 1;
}

// The whole packet is there: it must be a JPEG the printer reads, of the
// size the description gives (its frame header may lie in any chunk). A
// page in automatic colour mode that has no colour yet turns colour with a
// photograph of more than one component.
bool AcceptPacket(PDEV* pdev, DIRECTPACKET* p) {
  JPEGFRAME frame{};
  if (!CheckDirectJpeg(p->data, p->total, &frame) || frame.width != p->srcWidth || frame.height != p->srcHeight) {
    return false;
  }
  p->components = frame.components;
  UpdateColorMode(pdev, FALSE);
  if (pdev->lColorDecision == COLOR_AUTOMATIC && pdev->lPageColor == 0 && frame.components > 1) {
    pdev->lPageColor = 1;
    EnsurePageOpen(pdev);
  }
  return true;
}

// The whole image, from its clip to EndImage: 0, or -1 when the output failed.
int WriteImage(PDEV* pdev, const DIRECTPACKET& p) {
  CLIPOBJ clip{};
  clip.iDComplexity = DC_RECT;
  clip.rclBounds = p.hasClip ? p.clip : PageSurfaceRect(pdev);
  if (!SelectClip(pdev, &clip, nullptr)) return -1;
  if (xl_SetFillMode(pdev, 1) != 0 || xl_SetPatternTxMode(pdev, 0) != 0 || xl_SetSourceTxMode(pdev, 0) != 0 ||
      xl_SetROP(pdev, p.rop) != 0 || xl_SetColorSpace(pdev, p.components == 1 ? eGray : eSRGB) != 0) {
    return -1;
  }
  const LONG x = p.x, y = p.y, w = p.destWidth, h = p.destHeight;
  LONG cx = x, cy = y;
  switch (p.rotation) {
    case 90: cx = y; cy = -x - h; break;
    case 180: cx = -w - x; cy = -y - h; break;
    case 270: cx = -w - y; cy = x; break;
    default: break;
  }
  if (p.rotation != 0 && xl_SetPageRotation(pdev, 360 - p.rotation) != 0) return -1;
  if (xl_SetCursor(pdev, cx, cy) != 0 ||
      xl_BeginImage(pdev, eDirectPixel, e8Bit, p.srcWidth, p.srcHeight, WORD(w), WORD(h)) != 0 ||
      xl_ReadImage(pdev, 0, p.srcHeight, eJPEGCompression, kJpegPadBytes, p.total) != 0 ||
      xl_DataBytes(pdev, p.data, p.total) != 0 || xl_EndImage(pdev) != 0) {
    return -1;
  }
  if (p.rotation != 0 && xl_SetPageRotation(pdev, p.rotation) != 0) return -1;
  return 0;
}

}  // namespace

void FreeDirectPacket(PDEV* pdev) {
  if (pdev->pDirectPacket != nullptr) GlobalFree(pdev->pDirectPacket);
  pdev->pDirectPacket = nullptr;
  pdev->wCurrentPacket = 0;
  pdev->cbPacketTotal = 0;
  pdev->cbPacketReceived = 0;
}

LONG DirectJpegImage(PDEV* pdev, ULONG cjIn, const BYTE* in) {
  if (!pdev->bDirectEnabled) return 0;
  // The image goes into the page: outside one it would sit between pages.
  if (!(pdev->dwFlags & PDEVF_PAGEOPEN) || PdevWriteFailed(pdev)) return DIRECT_BADSTATE;
  JPEGCHUNK c{};
  if (LONG read = ReadChunk(cjIn, in, &c); read != 1) return read;
  if (LONG sequenced = Sequence(pdev, c); sequenced != 1) return sequenced;
  if (!Drawable(c)) {
    if (pdev->wCurrentPacket != 0) FreeDirectPacket(pdev);
    return DIRECT_BADPOINTER;
  }
  if (pdev->wCurrentPacket == 0) {
    if (LONG begun = BeginPacket(pdev, c); begun != 1) return begun;
  }
  DIRECTPACKET* p = Packet(pdev);
  std::memcpy(p->data + pdev->cbPacketReceived, c.bytes, c.length);
  pdev->cbPacketReceived += c.length;
  const WORD id = pdev->wCurrentPacket;
  if (pdev->cbPacketReceived < pdev->cbPacketTotal) return id;
  // A JPEG the printer cannot read to its end would cost the rest of the
  // job: it is refused whole, and nothing of it is written.
  const bool written = AcceptPacket(pdev, p) && WriteImage(pdev, *p) == 0;
  FreeDirectPacket(pdev);
  return written ? id : DIRECT_BADPOINTER;
}
