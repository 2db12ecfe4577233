/*
 * Encodes PCL XL values little end first into a 512-byte buffer per operator. Bytes large enough
 * spill past the buffer straight to the output. Write offers buffer-sized pieces to BufferOutput
 * and otherwise sends them through WriteOutput in pieces. A failure sticks for the life of that
 * XlOut, and Done flushes and reports it. Each public xl_ function builds its own XlOut through
 * XlEmit, so every call is flushed on its own.
 */
#include "pclxl/pclxl_writer.h"

#include <bit>
#include <cstring>

#include "render/pdev.h"

// The float's IEEE bit pattern goes out as a dword, low byte first; memcpy reads the bits without
// breaking aliasing rules.
XlOut& XlOut::Real(FLOAT v) {
  DWORD bits;
  static_assert(sizeof bits == sizeof v);
  std::memcpy(&bits, &v, sizeof bits);
  return Dword(bits);
}

XlOut& XlOut::Bytes(const void* bytes, size_t count) {
  if (count == 0) return *this;
  // Copies into the room that is left: with 500 bytes used, 12 more fit and 13 force a flush.
  if (count <= sizeof buf_ - used_) {
    std::memcpy(buf_ + used_, bytes, count);
    used_ += count;
    return *this;
  }
  Flush();
  // After the flush, data of half the buffer or more (256 bytes and up) is written directly rather
  // than copied. For example, 300 bytes go straight out and 100 start a fresh buffer.
  if (count >= sizeof buf_ / 2) {
    Write(bytes, count);
  } else {
    std::memcpy(buf_, bytes, count);
    used_ = count;
  }
  return *this;
}

XlOut& XlOut::ArrayWords(const WORD* elements, DWORD count) {
  // The stream is low byte first, as the words are in memory here.
  if constexpr (std::endian::native == std::endian::little) return Bytes(elements, size_t(count) * 2);
  // On a big-endian host, Word splits each element into its low byte and then its high byte.
  for (DWORD i = 0; i < count; ++i) Word(elements[i]);
  return *this;
}

XlOut& XlOut::PointXY(LONG x, LONG y) {
  // For example, (10, 300) takes the SInt16 form because y passes 255; both values must fit for
  // the shorter UByte form.
  if (x >= 0 && x <= 255 && y >= 0 && y <= 255) return UByteXY(BYTE(x), BYTE(y));
  return SInt16XY(SHORT(x), SHORT(y));
}

XlOut& XlOut::PointBox(LONG l, LONG t, LONG r, LONG b) {
  auto fits = [](LONG v) { return v >= 0 && v <= 255; };
  // All four edges must be in 0..255, or all four go out as SInt16.
  if (fits(l) && fits(t) && fits(r) && fits(b)) return UByteBox(BYTE(l), BYTE(t), BYTE(r), BYTE(b));
  return SInt16Box(SHORT(l), SHORT(t), SHORT(r), SHORT(b));
}

void XlOut::Write(const void* bytes, size_t count) {
  // Once one write has failed, later ones on this XlOut do nothing and Done answers -1.
  if (failed_) return;
  // An operator's bytes mostly fit the output buffer: straight in, as the
  // router would put them, without the calls through it.
  if (count <= sizeof buf_ && BufferOutput(pdev_, bytes, DWORD(count))) return;
  const BYTE* p = static_cast<const BYTE*>(bytes);
  while (count > 0) {
    // Pieces are capped at 1 GiB so each count fits the LONG that WriteOutput answers; 3 GiB goes
    // out as three pieces.
    DWORD piece = count > 0x40000000u ? 0x40000000u : DWORD(count);
    // A short or refused write stops the loop and marks this XlOut failed.
    if (WriteOutput(pdev_, p, piece) != LONG(piece)) {
      failed_ = true;
      return;
    }
    p += piece;
    count -= piece;
  }
}

void XlOut::Flush() {
  if (used_ > 0) Write(buf_, used_);
  // The buffer is emptied even after a failure, so its bytes are never sent twice.
  used_ = 0;
}

int XlOut::Done() {
  Flush();
  return failed_ ? -1 : 0;
}

// The public writers, one value each.

int xl_PutByte(PDEV* p, BYTE v) { return XlEmit(p, [&](XlOut& o) { o.Byte(v); }); }
int xl_PutWord(PDEV* p, WORD v) { return XlEmit(p, [&](XlOut& o) { o.Word(v); }); }
int xl_PutDword(PDEV* p, DWORD v) { return XlEmit(p, [&](XlOut& o) { o.Dword(v); }); }
int xl_PutReal(PDEV* p, FLOAT v) { return XlEmit(p, [&](XlOut& o) { o.Real(v); }); }
int xl_PutBytes(PDEV* p, const void* b, DWORD n) { return XlEmit(p, [&](XlOut& o) { o.Bytes(b, n); }); }
// A tag is a bare byte; nothing marks its type.
int xl_Tag(PDEV* p, BYTE tag) { return xl_PutByte(p, tag); }

int xl_UByte(PDEV* p, BYTE v) { return XlEmit(p, [&](XlOut& o) { o.UByte(v); }); }
int xl_UInt16(PDEV* p, WORD v) { return XlEmit(p, [&](XlOut& o) { o.UInt16(v); }); }
int xl_UInt32(PDEV* p, DWORD v) { return XlEmit(p, [&](XlOut& o) { o.UInt32(v); }); }
int xl_SInt16(PDEV* p, SHORT v) { return XlEmit(p, [&](XlOut& o) { o.SInt16(v); }); }
int xl_Real32(PDEV* p, FLOAT v) { return XlEmit(p, [&](XlOut& o) { o.Real32(v); }); }
int xl_UByteXY(PDEV* p, BYTE x, BYTE y) { return XlEmit(p, [&](XlOut& o) { o.UByteXY(x, y); }); }
int xl_UInt16XY(PDEV* p, WORD x, WORD y) { return XlEmit(p, [&](XlOut& o) { o.UInt16XY(x, y); }); }
int xl_SInt16XY(PDEV* p, SHORT x, SHORT y) { return XlEmit(p, [&](XlOut& o) { o.SInt16XY(x, y); }); }
int xl_Real32XY(PDEV* p, FLOAT x, FLOAT y) { return XlEmit(p, [&](XlOut& o) { o.Real32XY(x, y); }); }
int xl_UByteBox(PDEV* p, BYTE l, BYTE t, BYTE r, BYTE b) {
  return XlEmit(p, [&](XlOut& o) { o.UByteBox(l, t, r, b); });
}
int xl_SInt16Box(PDEV* p, SHORT l, SHORT t, SHORT r, SHORT b) {
  return XlEmit(p, [&](XlOut& o) { o.SInt16Box(l, t, r, b); });
}
int xl_AttrId(PDEV* p, WORD id) { return XlEmit(p, [&](XlOut& o) { o.Attr(id); }); }
int xl_UByteArrayHead(PDEV* p, DWORD n) { return XlEmit(p, [&](XlOut& o) { o.ArrayHead(xl::kUByteArray, n); }); }
int xl_UInt16ArrayHead(PDEV* p, DWORD n) {
  return XlEmit(p, [&](XlOut& o) { o.ArrayHead(xl::kUInt16Array, n); });
}
int xl_SInt16ArrayHead(PDEV* p, DWORD n) {
  return XlEmit(p, [&](XlOut& o) { o.ArrayHead(xl::kSInt16Array, n); });
}
// Raw bytes with no head: the caller writes the array head (or the data length) first.
int xl_ArrayBytes(PDEV* p, const BYTE* e, DWORD n) { return xl_PutBytes(p, e, n); }
int xl_ArrayWords(PDEV* p, const WORD* e, DWORD n) { return XlEmit(p, [&](XlOut& o) { o.ArrayWords(e, n); }); }
int xl_UByteArray(PDEV* p, const BYTE* e, DWORD n) { return XlEmit(p, [&](XlOut& o) { o.UByteArray(e, n); }); }
int xl_UInt16Array(PDEV* p, const WORD* e, DWORD n) { return XlEmit(p, [&](XlOut& o) { o.UInt16Array(e, n); }); }
int xl_SInt16Array(PDEV* p, const SHORT* e, DWORD n) { return XlEmit(p, [&](XlOut& o) { o.SInt16Array(e, n); }); }
int xl_PointXY(PDEV* p, LONG x, LONG y) { return XlEmit(p, [&](XlOut& o) { o.PointXY(x, y); }); }
int xl_PointBox(PDEV* p, LONG l, LONG t, LONG r, LONG b) {
  return XlEmit(p, [&](XlOut& o) { o.PointBox(l, t, r, b); });
}
int xl_DataLength(PDEV* p, DWORD n) { return XlEmit(p, [&](XlOut& o) { o.DataLength(n); }); }
int xl_DataBytes(PDEV* p, const void* b, DWORD n) { return xl_PutBytes(p, b, n); }
// Length and data share one XlOut. For 300 bytes, a 4-byte kDataLength goes first, then the data
// is flushed past the buffer.
int xl_EmbeddedData(PDEV* p, const void* b, DWORD n) { return XlEmit(p, [&](XlOut& o) { o.EmbeddedData(b, n); }); }
