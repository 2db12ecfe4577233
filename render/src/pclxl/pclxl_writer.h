// The lowest two layers of the PCL XL encoder: byte writers and data-type
// writers. Every function takes the PDEV first and answers 0, or -1 when the
// output refused a byte (the job is then marked failed and every later write
// fails too).
//
// The emitters compose each operator in an XlOut, which gathers the bytes of
// one operator and hands them to the output router in one piece.
#pragma once

#include <cstddef>

#include "pclxl/pclxl_codes.h"
#include "win/base.h"

struct PDEV;

// Byte writers.
int xl_PutByte(PDEV* pdev, BYTE value);
int xl_PutWord(PDEV* pdev, WORD value);
int xl_PutDword(PDEV* pdev, DWORD value);
int xl_PutReal(PDEV* pdev, FLOAT value);
int xl_PutBytes(PDEV* pdev, const void* bytes, DWORD count);
int xl_Tag(PDEV* pdev, BYTE tag);

// Data-type writers: the tag, then the value.
int xl_UByte(PDEV* pdev, BYTE value);
int xl_UInt16(PDEV* pdev, WORD value);
int xl_UInt32(PDEV* pdev, DWORD value);
int xl_SInt16(PDEV* pdev, SHORT value);
int xl_Real32(PDEV* pdev, FLOAT value);
int xl_UByteXY(PDEV* pdev, BYTE x, BYTE y);
int xl_UInt16XY(PDEV* pdev, WORD x, WORD y);
int xl_SInt16XY(PDEV* pdev, SHORT x, SHORT y);
int xl_Real32XY(PDEV* pdev, FLOAT x, FLOAT y);
int xl_UByteBox(PDEV* pdev, BYTE left, BYTE top, BYTE right, BYTE bottom);
int xl_SInt16Box(PDEV* pdev, SHORT left, SHORT top, SHORT right, SHORT bottom);
int xl_AttrId(PDEV* pdev, WORD id);
int xl_UByteArrayHead(PDEV* pdev, DWORD count);
int xl_UInt16ArrayHead(PDEV* pdev, DWORD count);
int xl_SInt16ArrayHead(PDEV* pdev, DWORD count);
int xl_ArrayBytes(PDEV* pdev, const BYTE* elements, DWORD count);
int xl_ArrayWords(PDEV* pdev, const WORD* elements, DWORD count);
int xl_UByteArray(PDEV* pdev, const BYTE* elements, DWORD count);
int xl_UInt16Array(PDEV* pdev, const WORD* elements, DWORD count);
int xl_SInt16Array(PDEV* pdev, const SHORT* elements, DWORD count);
int xl_PointXY(PDEV* pdev, LONG x, LONG y);
int xl_PointBox(PDEV* pdev, LONG left, LONG top, LONG right, LONG bottom);
int xl_DataLength(PDEV* pdev, DWORD length);
int xl_DataBytes(PDEV* pdev, const void* bytes, DWORD length);
int xl_EmbeddedData(PDEV* pdev, const void* bytes, DWORD length);

// Gathers the bytes of one operator (attributes, operator, embedded data) and
// hands them to the output router in as few pieces as it can; large data goes
// straight through. Done() answers 0 when every byte was taken, else -1.
class XlOut {
 public:
  explicit XlOut(PDEV* pdev) : pdev_(pdev) {}
  ~XlOut() = default;
  XlOut(const XlOut&) = delete;
  XlOut& operator=(const XlOut&) = delete;

  XlOut& Byte(BYTE v) {
    if (used_ == sizeof buf_) Flush();
    buf_[used_++] = v;
    return *this;
  }
  XlOut& Word(WORD v) { return Byte(BYTE(v)).Byte(BYTE(v >> 8)); }
  XlOut& Dword(DWORD v) { return Word(WORD(v)).Word(WORD(v >> 16)); }
  XlOut& Real(FLOAT v);
  XlOut& Bytes(const void* bytes, size_t count);

  XlOut& UByte(BYTE v) { return Byte(xl::kUByte).Byte(v); }
  XlOut& UInt16(WORD v) { return Byte(xl::kUInt16).Word(v); }
  XlOut& UInt32(DWORD v) { return Byte(xl::kUInt32).Dword(v); }
  XlOut& SInt16(SHORT v) { return Byte(xl::kSInt16).Word(WORD(v)); }
  XlOut& Real32(FLOAT v) { return Byte(xl::kReal32).Real(v); }
  XlOut& UByteXY(BYTE x, BYTE y) { return Byte(xl::kUByteXy).Byte(x).Byte(y); }
  XlOut& UInt16XY(WORD x, WORD y) { return Byte(xl::kUInt16Xy).Word(x).Word(y); }
  XlOut& SInt16XY(SHORT x, SHORT y) { return Byte(xl::kSInt16Xy).Word(WORD(x)).Word(WORD(y)); }
  XlOut& Real32XY(FLOAT x, FLOAT y) { return Byte(xl::kReal32Xy).Real(x).Real(y); }
  XlOut& UByteBox(BYTE l, BYTE t, BYTE r, BYTE b) {
    return Byte(xl::kUByteBox).Byte(l).Byte(t).Byte(r).Byte(b);
  }
  XlOut& SInt16Box(SHORT l, SHORT t, SHORT r, SHORT b) {
    return Byte(xl::kSInt16Box).Word(WORD(l)).Word(WORD(t)).Word(WORD(r)).Word(WORD(b));
  }
  XlOut& Attr(WORD id) {
    return id < 256 ? Byte(xl::kAttrUByte).Byte(BYTE(id)) : Byte(xl::kAttrUInt16).Word(id);
  }
  // An array's tag and its element count (a ubyte below 256, else a uint16).
  XlOut& ArrayHead(BYTE tag, DWORD count) {
    Byte(tag);
    return count < 256 ? UByte(BYTE(count)) : UInt16(WORD(count));
  }
  XlOut& ArrayWords(const WORD* elements, DWORD count);
  XlOut& UByteArray(const BYTE* e, DWORD n) { return ArrayHead(xl::kUByteArray, n).Bytes(e, n); }
  XlOut& UInt16Array(const WORD* e, DWORD n) { return ArrayHead(xl::kUInt16Array, n).ArrayWords(e, n); }
  XlOut& SInt16Array(const SHORT* e, DWORD n) {
    return ArrayHead(xl::kSInt16Array, n).ArrayWords(reinterpret_cast<const WORD*>(e), n);
  }
  XlOut& PointXY(LONG x, LONG y);
  XlOut& PointBox(LONG l, LONG t, LONG r, LONG b);
  XlOut& DataLength(DWORD length) {
    return length < 256 ? Byte(xl::kDataLengthByte).Byte(BYTE(length))
                        : Byte(xl::kDataLength).Dword(length);
  }
  XlOut& EmbeddedData(const void* bytes, DWORD length) { return DataLength(length).Bytes(bytes, length); }
  XlOut& Op(BYTE op) { return Byte(op); }

  int Done();

 private:
  void Flush();
  void Write(const void* bytes, size_t count);

  PDEV* pdev_;
  bool failed_ = false;
  size_t used_ = 0;
  BYTE buf_[512];
};

// Writes one operator (or value) composed by `write` and answers 0 or -1.
template <class F>
int XlEmit(PDEV* pdev, F&& write) {
  XlOut out(pdev);
  write(out);
  return out.Done();
}
