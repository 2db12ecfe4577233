// Escapes through the front end's ExtEscape on a printer DC: the queries
// and watermark escapes with short, exact and missing buffers (each buffer
// exactly as large as its size says, so AddressSanitizer sees any access
// beyond it), and direct JPEG packets with every way a sender can break
// the sequence, the job read back by the strict decoder.
#include <cstring>
#include <functional>
#include <vector>

#include "draw/draw_fixture.h"
#include "escapes/escapes.h"
#include "gdi/dc_escape.h"
#include "model/model_query.h"
#include "setting_helpers.h"

namespace rendertest {
namespace {

// Builds the four bytes of v lowest first, the order the driver reads its DWORD fields in. For
// example, 0x01020304 becomes {04, 03, 02, 01}.
std::vector<BYTE> Le32(DWORD v) { return {BYTE(v), BYTE(v >> 8), BYTE(v >> 16), BYTE(v >> 24)}; }
// Writes v at byte `at` in host order. The caller keeps `at + 2` (for Put32, `at + 4`) within b,
// because indexing the vector does not grow it.
void Put16(std::vector<BYTE>& b, size_t at, WORD v) { std::memcpy(&b[at], &v, 2); }
void Put32(std::vector<BYTE>& b, size_t at, DWORD v) { std::memcpy(&b[at], &v, 4); }

// The parts of a small JPEG stream, each a marker segment.
struct JpegSpec {
  // 1 builds a gray image and 3 a colour one. The cases below also try 2 and 4.
  BYTE components = 3;
  WORD width = 48, height = 32;
  // The frame-header marker. The tests swap in other frame kinds (0xC1, 0xC2, 0xC3, 0xC9) to get
  // the matching fault.
  BYTE frame = 0xC0;       // baseline
  BYTE precision = 8;
  bool separateScans = false;  // one scan per component, not one for all
  size_t application = 4;  // bytes of the APP1 segment before the frame (EXIF)
  // Target length. The scan filler is sized so that header, filler and EOI come to about this. At
  // or below the header length plus 40, the scans get no filler at all.
  size_t size = 300;       // about this many bytes in all
};

// Writes the marker, then a big-endian length that counts the two length bytes but not the marker,
// then the body. A 65-byte body gets the length 67, written 0x00 0x43.
void Segment(std::vector<BYTE>& j, BYTE marker, const std::vector<BYTE>& body) {
  j.insert(j.end(), {0xFF, marker, BYTE((body.size() + 2) >> 8), BYTE(body.size() + 2)});
  j.insert(j.end(), body.begin(), body.end());
}

// SOI, an APP1 segment, a quantisation table, the frame header, a DC and an
// AC table, the scans (entropy filler with stuffed 0xFF and a restart
// marker), EOI: a JPEG as the printer reads it, structurally.
std::vector<BYTE> Jpeg(const JpegSpec& spec) {
  // SOI.
  std::vector<BYTE> j = {0xFF, 0xD8};
  // The APP1 body is `application` bytes of 0x45. A large value pushes the frame header far past
  // the first chunks of a packet.
  Segment(j, 0xE1, std::vector<BYTE>(spec.application, 0x45));
  // Precision/id byte 0 (8-bit table 0), then 64 entries of 1. Each component's quant selector
  // names this table 0.
  std::vector<BYTE> quant(65, 1);
  quant[0] = 0x00;
  Segment(j, 0xDB, quant);
  // Precision, height and width (big-endian), component count. Each component then gets id c+1,
  // sampling 0x11 and quant table 0. A height of 0 is what the check reports as a late height.
  std::vector<BYTE> frame = {spec.precision, BYTE(spec.height >> 8), BYTE(spec.height), BYTE(spec.width >> 8),
                             BYTE(spec.width), spec.components};
  for (BYTE c = 0; c < spec.components; ++c) frame.insert(frame.end(), {BYTE(c + 1), 0x11, 0x00});
  Segment(j, spec.frame, frame);
  // Class/id byte, 16 code-length counts with a single code of length 1, then one symbol 0: 18
  // bytes in all. Written first as DC table 0, then with 0x10 as AC table 0.
  std::vector<BYTE> table(17, 0);
  table[1] = 1;
  table.push_back(0);
  Segment(j, 0xC4, table);
  table[0] = 0x10;
  Segment(j, 0xC4, table);
  // A separate-scan image has one scan per component, each naming a single component.
  const int scans = spec.separateScans ? spec.components : 1;
  // Bytes left per scan after the headers and the 2-byte EOI. With the defaults the headers take
  // 142 bytes, so per = (300 - 142 - 2) / 1 = 156. Small sizes fall back to 8, which leaves no
  // room for filler.
  const size_t per = spec.size > j.size() + 40 ? (spec.size - j.size() - 2) / size_t(scans) : 8;
  for (int scan = 0; scan < scans; ++scan) {
    // Component count, then an (id, table selector 0) pair per component, then spectral range
    // 0..63 and approximation 0, as a sequential scan has.
    std::vector<BYTE> header = {BYTE(spec.separateScans ? 1 : spec.components)};
    for (BYTE c = 0; c < header[0]; ++c) header.insert(header.end(), {BYTE(spec.separateScans ? scan + 1 : c + 1), 0x00});
    header.insert(header.end(), {0, 63, 0});
    Segment(j, 0xDA, header);
    // The scan segment itself takes 2n + 8 bytes (n components), so that is subtracted from per.
    // Defaults: start 156, end 156 + 156 - 6 - 8 = 298, then EOI makes about 300.
    const size_t start = j.size(), end = start + per - 2 * size_t(header[0]) - 8;
    while (j.size() < end) {
      // Filler derived from the position. Any 0xFF is turned into 0xFE, so a marker appears only
      // where the next two lines put one on purpose.
      const BYTE b = j.size() % 97 == 0 ? 0xFF : BYTE(j.size() * 7);
      j.push_back(b == 0xFF ? 0xFE : b);
      // At each length that is a multiple of 97, a stuffed FF 00 pair goes in, which a reader must
      // skip as data.
      if (j.size() % 97 == 0) j.insert(j.end(), {0xFF, 0x00});
      // When the scan's own bytes reach exactly 40, a restart marker FF D0 goes in.
      if (j.size() - start == 40) j.insert(j.end(), {0xFF, 0xD0});
    }
  }
  // EOI.
  j.insert(j.end(), {0xFF, 0xD9});
  return j;
}

// The JPEG of the default spec with one change.
std::vector<BYTE> JpegWith(const std::function<void(JpegSpec&)>& change) {
  // Starts from the default spec, so each case differs from it in just what the lambda changes.
  JpegSpec spec;
  change(spec);
  return Jpeg(spec);
}

// Shorthand for the spec with only the component count and approximate size set.
std::vector<BYTE> Jpeg(BYTE components, size_t size) {
  JpegSpec spec;
  spec.components = components;
  spec.size = size;
  return Jpeg(spec);
}

// One DIRECT_JPEGIMAGE packet. `total` is the whole JPEG's length and offset/length place this
// chunk in it. `packet` is 0 on a first chunk and otherwise the id the first chunk was answered
// with. `bytes` must hold `length` bytes, and `clip` adds a clip rectangle.
struct Chunk {
  DWORD total;
  DWORD offset;
  DWORD length;
  WORD packet;
  SHORT rotation = 0;
  const BYTE* bytes = nullptr;
  bool clip = false;
};

// This test's own layout of the input. Header from 0, description at 40, format block at 72, and
// an 8-byte clip at 92 that ends exactly where the JPEG bytes start, at 100.
constexpr DWORD kDescAt = 40, kFormatAt = 72, kClipAt = 92, kBytesAt = 100;

// One DIRECT_JPEGIMAGE input: a 48 x 32 source drawn 480 x 320 at
// (100, 200), ROP 0xCC.
std::vector<BYTE> ChunkInput(const Chunk& c) {
  // The buffer is exactly header area plus chunk, and the size field repeats that length. Cases
  // that resize the vector without rewriting the field make the two disagree.
  std::vector<BYTE> in(kBytesAt + c.length);
  Put32(in, JPEGESC_SIZE, DWORD(in.size()));
  Put32(in, JPEGESC_DESC, kDescAt);
  Put32(in, JPEGESC_TOTAL, c.total);
  Put32(in, JPEGESC_CHUNK_OFFSET, c.offset);
  Put32(in, JPEGESC_CHUNK_LENGTH, c.length);
  Put16(in, JPEGESC_PACKET, c.packet);
  Put16(in, JPEGESC_ROTATION, WORD(c.rotation));
  // The clip offset is set only here; otherwise the zero-filled buffer leaves it 0. The rectangle
  // 10, 20, 300, 400 is what SetClipRectangle must show.
  if (c.clip) {
    Put32(in, JPEGESC_CLIP, kClipAt);
    Put16(in, kClipAt, 10), Put16(in, kClipAt + 2, 20), Put16(in, kClipAt + 4, 300), Put16(in, kClipAt + 6, 400);
  }
  // Position, destination and source sizes, and the offsets of the bytes and format block. The
  // ROP's high byte, 0xCC, is what SetROP must carry.
  Put16(in, kDescAt + JPEGDESC_X, 100);
  Put16(in, kDescAt + JPEGDESC_Y, 200);
  Put16(in, kDescAt + JPEGDESC_DEST_WIDTH, 480);
  Put16(in, kDescAt + JPEGDESC_DEST_HEIGHT, 320);
  Put16(in, kDescAt + JPEGDESC_SRC_WIDTH, 48);
  Put16(in, kDescAt + JPEGDESC_SRC_HEIGHT, 32);
  Put32(in, kDescAt + JPEGDESC_BYTES, kBytesAt);
  Put32(in, kDescAt + JPEGDESC_FORMAT, kFormatAt);
  Put32(in, kDescAt + JPEGDESC_ROP, 0xCC0000);
  // The format block repeats the 48 x 32 source. The "source size differs" case breaks this match.
  Put32(in, kFormatAt + JPEGFMT_WIDTH, 48);
  Put32(in, kFormatAt + JPEGFMT_HEIGHT, 32);
  Put32(in, kFormatAt + JPEGFMT_FORMAT, JPEGFMT_JPEG);
  // Copies only for a nonzero length, so a first chunk with no bytes may pass a null pointer.
  if (c.length) std::memcpy(&in[kBytesAt], c.bytes, c.length);
  return in;
}

class EscapeTest : public DrawTest {
 protected:
  // Passes each vector with its exact size, or null and 0 when absent, so the driver sees just
  // what the vector holds.
  int Esc(int escape, const std::vector<BYTE>* in, std::vector<BYTE>* out = nullptr) {
    return ExtEscape(hdc_, escape, in ? int(in->size()) : 0,
                     in ? reinterpret_cast<LPCSTR>(in->data()) : nullptr, out ? int(out->size()) : 0,
                     out ? reinterpret_cast<LPSTR>(out->data()) : nullptr);
  }
  // An 8-byte control input: DWORD size 8, WORD subcommand, WORD query row.
  int Control(WORD sub, WORD query = 0, std::vector<BYTE>* out = nullptr) {
    std::vector<BYTE> in(8);
    Put32(in, 0, 8), Put16(in, 4, sub), Put16(in, 6, query);
    return Esc(int(ESC_DIRECT_CONTROL), &in, out);
  }
  int Send(const Chunk& c) {
    std::vector<BYTE> in = ChunkInput(c);
    return Esc(int(ESC_DIRECT_JPEGIMAGE), &in);
  }
  // The PDEV behind the DC changes across ResetDC. Tests therefore look it up on each use instead
  // of keeping it.
  PDEV* Pdev() {
    gdi::DcRecord r{};
    EXPECT_TRUE(gdi::GetDcRecord(hdc_, &r));
    return reinterpret_cast<PDEV*>(r.dhpdev);
  }
  // Sends the JPEG in chunks of `step` bytes; the packet id of each answer.
  std::vector<int> SendAll(const std::vector<BYTE>& jpeg, DWORD step, SHORT rotation = 0, bool clip = false) {
    // The first chunk sends id 0, and each later one sends whatever the previous answer was, error
    // codes included. Example: 2500 bytes in steps of 1000 go as 0+1000, 1000+1000 and 2000+500,
    // giving three answers.
    std::vector<int> ids;
    WORD id = 0;
    for (DWORD at = 0; at < jpeg.size(); at += step) {
      DWORD n = std::min<DWORD>(step, DWORD(jpeg.size()) - at);
      ids.push_back(Send({DWORD(jpeg.size()), at, n, id, rotation, jpeg.data() + at, clip}));
      id = WORD(ids.back());
    }
    return ids;
  }
};

TEST_F(EscapeTest, QueryEscapeSupportAnswersEachEscape) {
  Begin();
  struct Case {
    DWORD queried;
    int answer;
  } cases[] = {{ESC_GETTECHNOLOGY, 4209}, {ESC_SETCOPYCOUNT, 999}, {ESC_QUERYESCSUPPORT, 1},
               {ESC_GET_DRVDEVMODE, 1},   {ESC_GET_PAGENUMBER, 1}, {ESC_STAMP_DRAWING, 1},
               {ESC_DIRECT_CONTROL, 1},   {ESC_DIRECT_JPEGIMAGE, 0}, {ESC_DIRECT_MODE, 0},
               {ESC_DIRECT_STATE, 0},     {4213, 0},               {0x10008, 1}};
  for (const Case& c : cases) {
    std::vector<BYTE> in = Le32(c.queried);
    EXPECT_EQ(Esc(int(ESC_QUERYESCSUPPORT), &in), c.answer) << c.queried;
  }
  // Before DIRECT_ENABLE the three direct escapes are answered 0 above; enabling turns each of
  // them to 1.
  ASSERT_EQ(Control(DIRECT_ENABLE), 1);
  for (DWORD e : {ESC_DIRECT_JPEGIMAGE, ESC_DIRECT_MODE, ESC_DIRECT_STATE}) {
    std::vector<BYTE> in = Le32(e);
    EXPECT_EQ(Esc(int(ESC_QUERYESCSUPPORT), &in), 1) << e;
  }
  // A one-byte input cannot hold the 4-byte escape number, so the answer is 0, as it is with no
  // input.
  std::vector<BYTE> shortIn = {BYTE(ESC_GETTECHNOLOGY)};
  EXPECT_EQ(Esc(int(ESC_QUERYESCSUPPORT), &shortIn), 0);
  EXPECT_EQ(Esc(int(ESC_QUERYESCSUPPORT), nullptr), 0);
  // Without a valid PDEV the direct state is not read.
  std::vector<BYTE> jpegQuery = Le32(ESC_DIRECT_JPEGIMAGE);
  // Called on the driver entry itself. An empty SURFOBJ gets 0 for the JPEG query, while the
  // copy-count query still gets 999 even with a null SURFOBJ.
  SURFOBJ none{};
  EXPECT_EQ(DrvEscape(&none, ESC_QUERYESCSUPPORT, 4, jpegQuery.data(), 0, nullptr), 0u);
  EXPECT_EQ(LONG(DrvEscape(nullptr, ESC_QUERYESCSUPPORT, 4, Le32(ESC_SETCOPYCOUNT).data(), 0, nullptr)), 999);
  Finish();
}

TEST_F(EscapeTest, OutputsAreWrittenOnlyWhenTheyFit) {
  Begin();
  // The 0xEE fill shows whether anything was written. The five-byte answer includes its
  // terminating zero.
  std::vector<BYTE> tech(5, 0xEE), small(4, 0xEE);
  EXPECT_EQ(Esc(int(ESC_GETTECHNOLOGY), nullptr, &tech), 1);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(tech.data()), 5), std::string("ZRT2\0", 5));
  SetLastError(0);
  // One byte short: nothing is written, the call fails, and the last error is set.
  EXPECT_EQ(Esc(int(ESC_GETTECHNOLOGY), nullptr, &small), 0);
  EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
  EXPECT_EQ(small, std::vector<BYTE>(4, 0xEE));

  // One byte short of a DRVDEVMODE: the call still answers 1 but leaves the buffer as it was. A
  // full-sized buffer gets the job's DEVMODE.
  std::vector<BYTE> dm(sizeof(DRVDEVMODE) - 1, 0xEE);
  EXPECT_EQ(Esc(int(ESC_GET_DRVDEVMODE), nullptr, &dm), 1);
  EXPECT_EQ(dm, std::vector<BYTE>(sizeof(DRVDEVMODE) - 1, 0xEE));
  dm.assign(sizeof(DRVDEVMODE), 0);
  EXPECT_EQ(Esc(int(ESC_GET_DRVDEVMODE), nullptr, &dm), 1);
  EXPECT_EQ(std::memcmp(dm.data(), &Pdev()->dmJob, sizeof(DRVDEVMODE)), 0);

  std::vector<BYTE> page(4), page3(3, 0xEE);
  EXPECT_EQ(Esc(int(ESC_GET_PAGENUMBER), nullptr, &page), 1);
  EXPECT_EQ(page, Le32(1));
  // A three-byte buffer answers 1 and stays untouched.
  EXPECT_EQ(Esc(int(ESC_GET_PAGENUMBER), nullptr, &page3), 1);
  EXPECT_EQ(page3, std::vector<BYTE>(3, 0xEE));

  // The stamp flag: old value out, new value in, one buffer for both.
  std::vector<BYTE> stamp = Le32(1);
  // The same buffer serves as input and output, so the new value must be read before the old one,
  // 0, is written over it.
  EXPECT_EQ(Esc(int(ESC_STAMP_DRAWING), &stamp, &stamp), 1);
  EXPECT_EQ(stamp, Le32(0));
  EXPECT_EQ(Pdev()->bStampDrawing, 1u);
  std::vector<BYTE> off = Le32(0), old(4);
  EXPECT_EQ(Esc(int(ESC_STAMP_DRAWING), &off, &old), 1);
  EXPECT_EQ(old, Le32(1));
  // A three-byte input is too short to be taken: the flag stays 0 although every byte is 1.
  std::vector<BYTE> three(3, 1);
  EXPECT_EQ(Esc(int(ESC_STAMP_DRAWING), &three, &three), 1);
  EXPECT_EQ(Pdev()->bStampDrawing, 0u);
  // DIRECT_STATE needs no input. An escape number the driver does not handle answers 0.
  EXPECT_EQ(Esc(int(ESC_DIRECT_STATE), nullptr), 1);
  EXPECT_EQ(Esc(0x7777, nullptr), 0);
  Finish();
}

TEST_F(EscapeTest, CopyCountIsLimitedToTheModel) {
  Begin();
  // The upper limit comes from a word of the model header. Asked counts are held between 1 and it.
  const DWORD maximum = ReadModelHeaderWordOf(PdevModel(Pdev()));
  ASSERT_GT(maximum, 0u);
  struct Case {
    DWORD asked, set;
  } cases[] = {{0, 1}, {1, 1}, {maximum - 1, maximum - 1}, {maximum, maximum}, {maximum + 1, maximum},
               {0xFFFFFFFF, maximum}};
  for (const Case& c : cases) {
    std::vector<BYTE> in = Le32(c.asked), out(4);
    EXPECT_EQ(Esc(int(ESC_SETCOPYCOUNT), &in, &out), 1);
    EXPECT_EQ(Pdev()->dwCopyCount, c.set) << c.asked;
    EXPECT_EQ(out, Le32(c.set));
  }
  // Inputs shorter than a DWORD, or absent, answer -1 and change nothing.
  std::vector<BYTE> shortIn = {5, 0};
  EXPECT_EQ(Esc(int(ESC_SETCOPYCOUNT), &shortIn), -1);
  EXPECT_EQ(Esc(int(ESC_SETCOPYCOUNT), nullptr), -1);
  // The old Escape call passes the copy count's output as one int.
  int copies = 0;
  DWORD two = 2;
  // Through the old call, the output buffer is a single int that receives the count.
  EXPECT_EQ(Escape(hdc_, int(ESC_SETCOPYCOUNT), 4, reinterpret_cast<LPCSTR>(&two), &copies), 1);
  EXPECT_EQ(copies, 2);
  Finish();
}

TEST_F(EscapeTest, DirectControlChecksItsSizes) {
  Begin();
  // Each buffer is one byte short of, or exactly, its answer, filled with 0xEE to show untouched
  // bytes.
  std::vector<BYTE> id(4), id3(3, 0xEE), caps(18, 0xEE), caps17(17, 0xEE);
  EXPECT_EQ(Control(DIRECT_IDENTIFY, 0, &id), 1);
  EXPECT_EQ(std::memcmp(id.data(), DIRECT_DRIVER_ID, 4), 0);
  EXPECT_EQ(Control(DIRECT_IDENTIFY, 0, &id3), DIRECT_BADSIZE);
  EXPECT_EQ(id3, std::vector<BYTE>(3, 0xEE));
  EXPECT_EQ(Control(DIRECT_IDENTIFY), DIRECT_BADPOINTER);

  // Row 4357 fills bytes 4 to 17. The first four bytes of the buffer keep their 0xEE fill.
  EXPECT_EQ(Control(DIRECT_QUERYCAPS, 4357, &caps), 1);
  std::vector<BYTE> want(18, 0xEE);
  Put16(want, 4, 4213), Put32(want, 6, 783), Put32(want, 10, 11), Put32(want, 14, 0);
  EXPECT_EQ(caps, want);
  // A 17-byte buffer is too small for the row and is left untouched. An unknown row, an unknown
  // subcommand and a missing buffer each get their own code.
  EXPECT_EQ(Control(DIRECT_QUERYCAPS, 4357, &caps17), DIRECT_BADSIZE);
  EXPECT_EQ(caps17, std::vector<BYTE>(17, 0xEE));
  EXPECT_EQ(Control(DIRECT_QUERYCAPS, 4360, &caps), DIRECT_UNKNOWN);
  EXPECT_EQ(Control(DIRECT_QUERYCAPS, 4357), DIRECT_BADPOINTER);
  EXPECT_EQ(Control(77), DIRECT_UNKNOWN);

  // A 7-byte input, an input whose size field (12) disagrees with its length, and no input are
  // each refused. None of them enables direct drawing.
  std::vector<BYTE> seven(7, 0), badSize(8, 0);
  Put32(badSize, 0, 12), Put16(badSize, 4, DIRECT_ENABLE);
  EXPECT_EQ(Esc(int(ESC_DIRECT_CONTROL), &seven), DIRECT_BADSIZE);
  EXPECT_EQ(Esc(int(ESC_DIRECT_CONTROL), &badSize), DIRECT_BADSIZE);
  EXPECT_EQ(Esc(int(ESC_DIRECT_CONTROL), nullptr), DIRECT_BADPOINTER);
  EXPECT_FALSE(Pdev()->bDirectEnabled);
  // An escape reaches no driver through a DC that is not one.
  SetLastError(0);
  // A handle that names no DC answers 0 with ERROR_INVALID_HANDLE.
  EXPECT_EQ(ExtEscape(reinterpret_cast<HDC>(0x5151), int(ESC_GETTECHNOLOGY), 0, nullptr, 8, nullptr), 0);
  EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
  Finish();
}

TEST_F(EscapeTest, CapabilityFlagsFollowEachJobsSetting) {
  // A job with direct drawing off reports row 4353 without bit 2; the next
  // job, with it on, reports the whole row again.
  for (LONG on : {0, 1, 0, 1}) {
    Begin();
    SetNumber(&Pdev()->dmJob, Pdev()->pPrinterData, kItemDirectDrawing, on);
    std::vector<BYTE> caps(18);
    ASSERT_EQ(Control(DIRECT_QUERYCAPS, 4353, &caps), 1);
    DWORD flags;
    // The flags DWORD sits at offset 6 of the row. 7 and 3 differ only in the bit of value 4.
    std::memcpy(&flags, &caps[6], 4);
    EXPECT_EQ(flags, on ? 7u : 3u);
    Finish();
  }
}

TEST_F(EscapeTest, DirectModeIsSetBeforeTheDocument) {
  // A DC without StartDoc, so the escapes here run before any document.
  hdc_ = CreateDCW(nullptr, kPrinter, nullptr, nullptr);
  ASSERT_NE(hdc_, nullptr);
  SetNumber(&Pdev()->dmJob, Pdev()->pPrinterData, kItemDirectDrawing, 1);
  auto mode = [&](WORD code) {
    std::vector<BYTE> in = {BYTE(code), BYTE(code >> 8)};
    return Esc(int(ESC_DIRECT_MODE), &in);
  };
  // Before the document, DIRECT_MODE_COLOR is refused as a state error and 4608 and 4614 are
  // unknown. ON and MONO are taken, setting sub-mode 2 and 0.
  EXPECT_EQ(mode(DIRECT_MODE_COLOR), DIRECT_BADSTATE);
  EXPECT_EQ(mode(4608), DIRECT_UNKNOWN);
  EXPECT_EQ(mode(4614), DIRECT_UNKNOWN);
  EXPECT_EQ(mode(DIRECT_MODE_ON), 1);
  EXPECT_EQ(Pdev()->wDirectSubMode, 2);
  EXPECT_EQ(mode(DIRECT_MODE_MONO), 1);
  EXPECT_EQ(Pdev()->wDirectSubMode, 0);
  std::vector<BYTE> one = {0x01};
  // A one-byte input cannot hold the 16-bit mode code.
  EXPECT_EQ(Esc(int(ESC_DIRECT_MODE), &one), DIRECT_BADPOINTER);
  DOCINFOW doc{sizeof(DOCINFOW), u"Direct mode", nullptr, nullptr, 0};
  doc_ = StartDocW(hdc_, &doc);
  ASSERT_GT(StartPage(hdc_), 0);
  // Inside a page OFF is refused while COLOR is taken, setting sub-mode 1 and direct mode. Once
  // the job's direct-drawing setting is cleared, COLOR answers 0.
  EXPECT_EQ(mode(DIRECT_MODE_OFF), DIRECT_BADSTATE);
  EXPECT_EQ(mode(DIRECT_MODE_COLOR), 1);
  EXPECT_EQ(Pdev()->wDirectSubMode, 1);
  EXPECT_TRUE(Pdev()->bDirectMode);
  SetNumber(&Pdev()->dmJob, Pdev()->pPrinterData, kItemDirectDrawing, 0);
  EXPECT_EQ(mode(DIRECT_MODE_COLOR), 0);
  Finish();
}

TEST_F(EscapeTest, JpegInChunksIsOneImageOfTheSameBytes) {
  Begin();
  // Before DIRECT_ENABLE a JPEG packet answers 0. The temporary JPEG lives until Send returns.
  ASSERT_EQ(Send({100, 0, 100, 0, 0, Jpeg(3, 100).data()}), 0) << "refused before direct drawing is on";
  ASSERT_EQ(Control(DIRECT_ENABLE), 1);
  std::vector<BYTE> jpeg = Jpeg(3, 2500);
  // 2500 bytes in three chunks with the clip. Every chunk is answered with the same nonzero id.
  std::vector<int> ids = SendAll(jpeg, 1000, 0, true);
  ASSERT_EQ(ids.size(), 3u);
  EXPECT_GT(ids[0], 0);
  EXPECT_EQ(ids[1], ids[0]);
  EXPECT_EQ(ids[2], ids[0]);
  xl::Operators page = FinishPage();
  ASSERT_EQ(page.Count("ReadImage"), 1u) << page.Dump();
  const xl::Operator& read = page.Get("ReadImage");
  // The page holds one image whose data is the chunks joined back into the original bytes.
  EXPECT_EQ(*read.data, jpeg);
  EXPECT_EQ(read.Enum("CompressMode"), 2);
  // BlockHeight equals the 32-row source height; the position, destination size, ROP and clip come
  // from ChunkInput.
  EXPECT_EQ(read.Int("BlockHeight"), 32);
  const xl::Operator& begin = page.Get("BeginImage");
  EXPECT_EQ(begin.Ints("SourceWidth"), (std::vector<int64_t>{48}));
  EXPECT_EQ(begin.Ints("DestinationSize"), (std::vector<int64_t>{480, 320}));
  EXPECT_EQ(page.Get("SetColorSpace").Enum("ColorSpace"), 6);
  EXPECT_EQ(page.Get("SetROP").Enum("ROP3"), 0xCC);
  EXPECT_EQ(page.Get("SetClipRectangle").Ints("BoundingBox"), (std::vector<int64_t>{10, 20, 300, 400}));
  EXPECT_EQ(page.Get("SetCursor").Ints("Point"), (std::vector<int64_t>{100, 200}));
  EXPECT_EQ(page.Count("EndImage"), 1u);
}

// Picture bands held back for the image adjustment print under a
// photograph that comes through the escape after them.
TEST_F(EscapeTest, QueuedBandsPrintBeforeTheJpeg) {
  // The settings are set by numeric id on a default DEVMODE before the job starts.
  DRVDEVMODE dm = Defaults();
  SetNumber(&dm, nullptr, 275, 2);                // colour
  SetNumber(&dm, nullptr, 322, 3);                // image adjustment on: bands are merged
  SetNumber(&dm, nullptr, 462, 0);                // no quarter turn
  Begin(&dm);
  ASSERT_EQ(Control(DIRECT_ENABLE), 1);
  BITMAPINFO bmi{};
  // 4 x 2 pixels, 24-bit, top-down (negative height). Each 12-byte row is already DWORD aligned,
  // so the bits are 24 bytes.
  bmi.bmiHeader = {sizeof(BITMAPINFOHEADER), 4, -2, 1, 24, BI_RGB, 0, 0, 0, 0, 0};
  std::vector<BYTE> bits(4 * 3 * 2);
  for (size_t i = 0; i < bits.size(); ++i) bits[i] = BYTE(i * 9);
  // Two bands drawn at y = 0 and y = 2. Each StretchDIBits returns 2 scan lines.
  for (int band = 0; band < 2; ++band) {
    ASSERT_EQ(StretchDIBits(hdc_, 0, 2 * band, 4, 2, 0, 0, 4, 2, bits.data(), &bmi, DIB_RGB_COLORS, SRCCOPY), 2);
  }
  std::vector<BYTE> jpeg = Jpeg(3, 300);
  ASSERT_GT(SendAll(jpeg, 100).back(), 0);
  xl::Operators page = FinishPage();
  // Three images: the two held-back bands (width 4) come out ahead of the photograph (width 48).
  ASSERT_EQ(page.Count("BeginImage"), 3u) << page.Dump();
  EXPECT_EQ(page.Get("BeginImage", 0).Int("SourceWidth"), 4);
  EXPECT_EQ(page.Get("BeginImage", 1).Int("SourceWidth"), 4);
  EXPECT_EQ(page.Get("BeginImage", 2).Int("SourceWidth"), 48);  // the photograph, last
}

TEST_F(EscapeTest, RotationTurnsThePageAroundTheImage) {
  struct Case {
    SHORT rotation;
    std::vector<int64_t> cursor;
  } cases[] = {{90, {200, -100 - 320}}, {180, {-480 - 100, -200 - 320}}, {270, {-480 - 200, 100}}};
  for (const Case& c : cases) {
    Begin();
    ASSERT_EQ(Control(DIRECT_ENABLE), 1);
    std::vector<BYTE> gray = Jpeg(1, 300);
    ASSERT_GT(SendAll(gray, 300, c.rotation).back(), 0);
    xl::Operators page = FinishPage();
    // The page's own placement comes first; the image turns the page and back.
    ASSERT_EQ(page.Count("SetPageRotation"), 3u) << page.Dump();
    // The second rotation turns the page by 360 minus the image's angle and the third turns it
    // back. A one-component JPEG sets ColorSpace 1.
    EXPECT_EQ(page.Get("SetPageRotation", 1).Int("PageAngle"), 360 - c.rotation);
    EXPECT_EQ(page.Get("SetPageRotation", 2).Int("PageAngle"), c.rotation);
    EXPECT_EQ(page.Get("SetCursor").Ints("Point"), c.cursor);
    EXPECT_EQ(page.Get("SetColorSpace").Enum("ColorSpace"), 1);
    EXPECT_EQ(*page.Get("ReadImage").data, gray);
  }
}

// Each broken sequence leaves no image and a stream the decoder accepts.
TEST_F(EscapeTest, BrokenSequencesLeaveAWellFormedPage) {
  // Each case sends the first 1000 bytes and then breaks the sequence in its own way. The later
  // chunks it sends are refused, or the image never gets its last chunk.
  const std::vector<BYTE> jpeg = Jpeg(3, 3000);
  const DWORD total = DWORD(jpeg.size());
  struct Case {
    const char* what;
    std::function<void(int id)> after_first;
  } cases[] = {
      {"wrong id", [&](int id) { EXPECT_EQ(Send({total, 1000, 1000, WORD(id + 1), 0, &jpeg[1000]}), DIRECT_BADSIZE); }},
      {"gap", [&](int id) { EXPECT_EQ(Send({total, 1500, 1000, WORD(id), 0, &jpeg[1500]}), DIRECT_BADSIZE); }},
      {"restart", [&](int id) { EXPECT_EQ(Send({total, 0, 1000, WORD(id), 0, &jpeg[0]}), DIRECT_BADSIZE); }},
      {"overlong", [&](int id) { EXPECT_EQ(Send({total, 1000, 2500, WORD(id), 0, &jpeg[1000]}), DIRECT_BADSIZE); }},
      {"drawing between", [&](int id) {
         EXPECT_TRUE(Rectangle(hdc_, 10, 10, 200, 200));
         // A drawing between chunks does not stop the next chunk being taken under the same id.
         // The chunk at 2000 is never sent, so the image stays unfinished.
         EXPECT_EQ(Send({total, 1000, 1000, WORD(id), 0, &jpeg[1000]}), id);
       }},
      {"early end", [&](int) {}},
      {"page end", [&](int id) {
         // After the page ends, the packet begun on it takes no more chunks.
         NextPage();
         EXPECT_EQ(Send({total, 1000, 1000, WORD(id), 0, &jpeg[1000]}), DIRECT_BADSIZE);
         EXPECT_EQ(Send({total, 2000, 1000, WORD(id), 0, &jpeg[2000]}), DIRECT_BADSIZE);
       }},
      {"switched off", [&](int id) {
         // Disabling and re-enabling drops the unfinished packet.
         EXPECT_EQ(Control(DIRECT_DISABLE), 1);
         EXPECT_EQ(Control(DIRECT_ENABLE), 1);
         EXPECT_EQ(Send({total, 1000, 1000, WORD(id), 0, &jpeg[1000]}), DIRECT_BADSIZE);
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Begin();
    ASSERT_EQ(Control(DIRECT_ENABLE), 1);
    int id = Send({total, 0, 1000, 0, 0, jpeg.data()});
    ASSERT_GT(id, 0);
    c.after_first(id);
    Finish();  // throws on a malformed stream
    // No page may hold an image, since no case completes its JPEG.
    for (const xl::Page& p : job_.xl.Pages()) EXPECT_EQ(p.body.Count("ReadImage"), 0u) << p.body.Dump();
  }
}

TEST_F(EscapeTest, InputsThatDoNotHoldTheirPartsAreRefused) {
  Begin();
  ASSERT_EQ(Control(DIRECT_ENABLE), 1);
  const std::vector<BYTE> jpeg = Jpeg(3, 400);
  // One chunk holding the whole 400-byte image. Each case below breaks one part of it.
  const Chunk whole{400, 0, 400, 0, 0, jpeg.data()};
  struct Case {
    const char* what;
    std::function<void(std::vector<BYTE>&)> change;
    int answer;
  } cases[] = {
      {"size field beyond the buffer", [](std::vector<BYTE>& in) { in.resize(in.size() - 50); }, DIRECT_BADPOINTER},
      {"size field short of the bytes", [](std::vector<BYTE>& in) { Put32(in, 0, DWORD(in.size() - 1)); }, DIRECT_BADPOINTER},
      {"header cut", [](std::vector<BYTE>& in) { in.resize(39); }, DIRECT_BADSIZE},
      {"size field under the header", [](std::vector<BYTE>& in) { Put32(in, 0, 20); }, DIRECT_BADSIZE},
      {"no description", [](std::vector<BYTE>& in) { Put32(in, JPEGESC_DESC, 0); }, DIRECT_BADPOINTER},
      {"description past the end", [](std::vector<BYTE>& in) { Put32(in, JPEGESC_DESC, DWORD(in.size() - 8)); }, DIRECT_BADPOINTER},
      {"bytes offset wraps", [](std::vector<BYTE>& in) { Put32(in, kDescAt + JPEGDESC_BYTES, 0xFFFFFFF0); }, DIRECT_BADPOINTER},
      {"clip past the end", [](std::vector<BYTE>& in) { Put32(in, JPEGESC_CLIP, DWORD(in.size() - 4)); }, DIRECT_BADPOINTER},
      {"chunk over the limit", [](std::vector<BYTE>& in) { Put32(in, JPEGESC_CHUNK_LENGTH, DIRECT_CHUNK_MAX + 1); }, DIRECT_BADSIZE},
      {"total over the cap", [](std::vector<BYTE>& in) { Put32(in, JPEGESC_TOTAL, DIRECT_PACKET_MAX + 1); }, DIRECT_BADSIZE},
      {"format not JPEG", [](std::vector<BYTE>& in) { Put32(in, kFormatAt + JPEGFMT_FORMAT, 3); }, DIRECT_BADPOINTER},
      {"source size differs", [](std::vector<BYTE>& in) { Put32(in, kFormatAt + JPEGFMT_WIDTH, 47); }, DIRECT_BADPOINTER},
      {"reserved field set", [](std::vector<BYTE>& in) { Put16(in, kDescAt + 14, 1); }, DIRECT_BADPOINTER},
      {"rotation 45", [](std::vector<BYTE>& in) { Put16(in, JPEGESC_ROTATION, 45); }, DIRECT_BADPOINTER},
      {"first chunk not at 0", [](std::vector<BYTE>& in) { Put32(in, JPEGESC_CHUNK_OFFSET, 10); }, DIRECT_BADSIZE},
  };
  for (const Case& c : cases) {
    std::vector<BYTE> in = ChunkInput(whole);
    c.change(in);
    // Copied into a buffer of exactly its size.
    std::vector<BYTE> exact(in.begin(), in.end());
    EXPECT_EQ(Esc(int(ESC_DIRECT_JPEGIMAGE), &exact), c.answer) << c.what;
    // A refused first chunk leaves no packet open.
    EXPECT_EQ(Pdev()->wCurrentPacket, 0) << c.what;
  }
  EXPECT_EQ(Esc(int(ESC_DIRECT_JPEGIMAGE), nullptr), DIRECT_BADPOINTER);
  // Refused first chunks used no packet id.
  EXPECT_EQ(Send(whole), 1);
  EXPECT_EQ(FinishPage().Count("ReadImage"), 1u);
}

// A JPEG the printer cannot read through is refused at its last chunk and
// nothing of it is written: the pages around it all print. One whose frame
// header lies beyond its first chunks prints whole, and turns an automatic
// colour page colour.
TEST_F(EscapeTest, OnlyJpegsThePrinterReadsReachThePage) {
  std::vector<BYTE> truncated = Jpeg(3, 3000);
  truncated.resize(truncated.size() - 100);
  std::vector<BYTE> doubled = Jpeg(3, 1500);
  doubled.insert(doubled.end(), doubled.begin(), doubled.end());
  // About 30000 bytes of APP1 put the frame header beyond the first 16384-byte chunk.
  const std::vector<BYTE> exif = JpegWith([](JpegSpec& s) { s.application = 30000; s.size = 32000; });
  struct Case {
    const char* what;
    std::vector<BYTE> jpeg;
    DWORD chunk;
    bool printed;
  } cases[] = {
      {"CMYK", JpegWith([](JpegSpec& s) { s.components = 4; }), 1000, false},
      {"truncated", truncated, 1000, false},
      {"doubled", doubled, 1000, false},
      {"progressive", JpegWith([](JpegSpec& s) { s.frame = 0xC2; }), 1000, false},
      {"of another size than its description", JpegWith([](JpegSpec& s) { s.width = 40; }), 1000, false},
      {"frame header past the first chunk", exif, 16384, true},
      {"chunks smaller than any segment", exif, 7, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    DRVDEVMODE dm = Defaults();
    SetNumber(&dm, nullptr, 275, 2);  // automatic colour
    // Page 1 gets a rectangle, page 2 the JPEG, and page 3 another rectangle.
    SetNumber(&dm, nullptr, 478, 1);
    Begin(&dm);
    ASSERT_EQ(Control(DIRECT_ENABLE), 1);
    EXPECT_TRUE(Rectangle(hdc_, 10, 10, 200, 200));
    NextPage();
    const std::vector<int> ids = SendAll(c.jpeg, c.chunk);
    // Every chunk but the last is taken. Only the last chunk's answer tells whether the image was
    // accepted.
    for (size_t i = 0; i + 1 < ids.size(); ++i) ASSERT_GT(ids[i], 0) << "chunk " << i;
    EXPECT_EQ(ids.back() > 0, c.printed);
    if (!c.printed) {
      EXPECT_EQ(ids.back(), DIRECT_BADPOINTER);
    }
    // Whether taken or refused, the packet is closed after its last chunk.
    EXPECT_EQ(Pdev()->wCurrentPacket, 0);
    EXPECT_TRUE(Rectangle(hdc_, 10, 10, 200, 200));
    NextPage();
    EXPECT_TRUE(Rectangle(hdc_, 10, 10, 200, 200));
    Finish();  // throws on a malformed stream
    const auto pages = job_.xl.Pages();
    // All three pages print, so a refused JPEG cost neither the page after it nor the rest of the
    // stream.
    ASSERT_EQ(pages.size(), 3u);
    EXPECT_EQ(pages[1].body.Count("ReadImage"), c.printed ? 1u : 0u);
    if (c.printed) {
      EXPECT_EQ(*pages[1].body.Get("ReadImage").data, c.jpeg);
    }
    // The second page's colour comment: a colour photograph makes it a
    // colour page; without it the page is gray.
    std::string colour;
    int begins = 0;
    // Keeps the last Comment starting "QZPC=" seen before the second BeginPage, which is the
    // comment heading page 2.
    for (const xl::Operator& op : job_.xl.ops()) {
      if (op.name == "Comment" && op.Text("CommentData").rfind("QZPC=", 0) == 0) colour = op.Text("CommentData");
      if (op.name == "BeginPage" && ++begins == 2) break;
    }
    EXPECT_EQ(colour, c.printed ? "QZPC=03" : "QZPC=01");
  }
}

TEST_F(EscapeTest, PacketIdsRestartAfterTheLast) {
  Begin();
  ASSERT_EQ(Control(DIRECT_ENABLE), 1);
  // Puts the counter just below its top so that the next two images show the wrap.
  Pdev()->wPacketId = DIRECT_PACKET_ID_MAX - 1;
  const std::vector<BYTE> jpeg = Jpeg(1, 200);
  EXPECT_EQ(SendAll(jpeg, 200).back(), DIRECT_PACKET_ID_MAX);
  // After the highest id the count restarts at 1, skipping 0, which a first chunk sends.
  EXPECT_EQ(SendAll(jpeg, 200).back(), 1);
  EXPECT_EQ(FinishPage().Count("ReadImage"), 2u);
}

TEST_F(EscapeTest, DirectStateCrossesAReset) {
  hdc_ = CreateDCW(nullptr, kPrinter, nullptr, nullptr);
  SetNumber(&Pdev()->dmJob, Pdev()->pPrinterData, kItemDirectDrawing, 1);
  // Direct mode is set before StartDoc, the only time ON is taken.
  std::vector<BYTE> on = {BYTE(DIRECT_MODE_ON), BYTE(DIRECT_MODE_ON >> 8)};
  ASSERT_EQ(Esc(int(ESC_DIRECT_MODE), &on), 1);
  DOCINFOW doc{sizeof(DOCINFOW), u"Reset", nullptr, nullptr, 0};
  doc_ = StartDocW(hdc_, &doc);
  ASSERT_GT(StartPage(hdc_), 0);
  ASSERT_EQ(Control(DIRECT_ENABLE), 1);
  const std::vector<BYTE> jpeg = Jpeg(1, 200);
  ASSERT_EQ(SendAll(jpeg, 200).back(), 1);
  ASSERT_GT(EndPage(hdc_), 0);
  PDEV* before = Pdev();
  // ResetDC brings a new PDEV. Direct enabling, mode and sub-mode 2 carry over, and so does the
  // packet counter.
  ASSERT_EQ(ResetDCW(hdc_, nullptr), hdc_);
  ASSERT_NE(Pdev(), before);
  EXPECT_TRUE(Pdev()->bDirectEnabled);
  EXPECT_TRUE(Pdev()->bDirectMode);
  EXPECT_EQ(Pdev()->wDirectSubMode, 2);
  ASSERT_GT(StartPage(hdc_), 0);
  EXPECT_EQ(SendAll(jpeg, 200).back(), 2) << "the ids go on from the last";
  Finish();
  ASSERT_EQ(job_.xl.Pages().size(), 2u);
  for (const xl::Page& p : job_.xl.Pages()) EXPECT_EQ(p.body.Count("ReadImage"), 1u);
}

TEST_F(EscapeTest, JpegOutsideAPageIsRefused) {
  hdc_ = CreateDCW(nullptr, kPrinter, nullptr, nullptr);
  // With no document or page open, direct drawing can still be enabled, but a JPEG packet is
  // refused as a state error.
  ASSERT_EQ(Control(DIRECT_ENABLE), 1);
  const std::vector<BYTE> jpeg = Jpeg(1, 200);
  EXPECT_EQ(Send({200, 0, 200, 0, 0, jpeg.data()}), DIRECT_BADSTATE);
}

// Only a JPEG the printer reads through to its end goes out: anything
// else would cost the rest of the job.
TEST(JpegCheck, PassesOnlyWhatThePrinterReads) {
  const std::vector<BYTE> good = Jpeg(JpegSpec{});
  // Index of the first FF followed by the given marker, or the image size if there is none.
  // Markers of the headers come before any filler, so this finds the header segments.
  auto find = [&](BYTE marker) {
    for (size_t i = 0; i + 1 < good.size(); ++i) {
      if (good[i] == 0xFF && good[i + 1] == marker) return i;
    }
    return good.size();
  };
  // The first n bytes of the good image.
  auto cut = [&](size_t n) { return std::vector<BYTE>(good.begin(), good.begin() + std::ptrdiff_t(n)); };
  // The good image with one byte replaced.
  auto edited = [&](size_t at, BYTE value) {
    std::vector<BYTE> j = good;
    j.at(at) = value;
    return j;
  };
  std::vector<BYTE> doubled = good;
  doubled.insert(doubled.end(), good.begin(), good.end());
  std::vector<BYTE> trailing = good;
  trailing.insert(trailing.end(), {0, 0, 0});
  const size_t frame = find(0xC0), scan = find(0xDA), dht = find(0xC4);
  std::vector<BYTE> twoFrames = good;
  // End of the frame segment: marker position + 2 + its big-endian length. The copy repeats the
  // segment right after itself.
  const size_t frameEnd = frame + 2 + size_t(good[frame + 2] << 8 | good[frame + 3]);
  twoFrames.insert(twoFrames.begin() + std::ptrdiff_t(frameEnd), good.begin() + std::ptrdiff_t(frame),
                   good.begin() + std::ptrdiff_t(frameEnd));
  struct Case {
    const char* what;
    std::vector<BYTE> bytes;
    JpegFault fault;
    JPEGFRAME frame;
  } cases[] = {
      {"colour", good, JpegFault::kNone, {3, 48, 32}},
      {"gray", Jpeg(1, 200), JpegFault::kNone, {1, 48, 32}},
      {"one scan per component", JpegWith([](JpegSpec& s) { s.separateScans = true; }), JpegFault::kNone, {3, 48, 32}},
      {"extended sequential", JpegWith([](JpegSpec& s) { s.frame = 0xC1; }), JpegFault::kNone, {3, 48, 32}},
      {"30 KB of EXIF before the frame", JpegWith([](JpegSpec& s) { s.application = 30000; s.size = 31000; }),
       JpegFault::kNone,
       {3, 48, 32}},
      {"wide", JpegWith([](JpegSpec& s) { s.width = 65535; }), JpegFault::kNone, {3, 65535, 32}},
      {"CMYK", JpegWith([](JpegSpec& s) { s.components = 4; }), JpegFault::kCmyk, {}},
      {"two components", JpegWith([](JpegSpec& s) { s.components = 2; }), JpegFault::kComponents, {}},
      {"progressive", JpegWith([](JpegSpec& s) { s.frame = 0xC2; }), JpegFault::kProgressive, {}},
      {"lossless", JpegWith([](JpegSpec& s) { s.frame = 0xC3; }), JpegFault::kLossless, {}},
      {"arithmetic", JpegWith([](JpegSpec& s) { s.frame = 0xC9; }), JpegFault::kArithmetic, {}},
      {"12-bit samples", JpegWith([](JpegSpec& s) { s.precision = 12; }), JpegFault::kPrecision, {}},
      {"height after the scan", JpegWith([](JpegSpec& s) { s.height = 0; }), JpegFault::kLateHeight, {}},
      {"truncated in the scan", cut(good.size() - 40), JpegFault::kCutShort, {}},
      {"truncated before the end marker", cut(good.size() - 2), JpegFault::kCutShort, {}},
      {"truncated in a header", cut(frame + 6), JpegFault::kCutShort, {}},
      {"doubled", doubled, JpegFault::kTwoImages, {}},
      {"a second frame header", twoFrames, JpegFault::kTwoImages, {}},
      {"bytes after the end", trailing, JpegFault::kAfterEnd, {}},
      {"no start marker", edited(1, 0xD9), JpegFault::kNotJpeg, {}},
      {"a second frame kind for the frame", edited(frame + 1, 0xC2), JpegFault::kProgressive, {}},
      {"scan before the frame", edited(frame + 1, 0xE2), JpegFault::kDamaged, {}},
      {"undefined Huffman table", edited(dht + 4, 0x01), JpegFault::kDamaged, {}},
      {"undefined quantisation table", edited(frame + 4 + 6 + 2, 0x02), JpegFault::kDamaged, {}},
      {"scan of a component not in the frame", edited(scan + 5, 0x09), JpegFault::kDamaged, {}},
      {"a marker no scan holds", edited(scan + 30, 0xFF), JpegFault::kDamaged, {}},
      {"segment longer than the file", edited(frame + 2, 0x7F), JpegFault::kCutShort, {}},
      {"stray bytes between segments", edited(frame, 0x12), JpegFault::kDamaged, {}},
      {"nothing", {}, JpegFault::kNotJpeg, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // An exact-size copy, so that any read past its end falls outside the allocation.
    std::vector<BYTE> exact(c.bytes);
    // Filled with 9s so a result left unwritten shows. The frame is compared only when the image
    // is accepted.
    JPEGFRAME got{9, 9, 9};
    const bool ok = c.fault == JpegFault::kNone;
    EXPECT_EQ(CheckDirectJpeg(exact.data(), DWORD(exact.size()), &got), ok);
    // Both entry points must agree: CheckDirectJpeg passes exactly the images whose fault is
    // kNone.
    EXPECT_EQ(int(FindDirectJpegFault(exact.data(), DWORD(exact.size()), &got)), int(c.fault));
    if (ok) {
      EXPECT_EQ(got.components, c.frame.components);
      EXPECT_EQ(got.width, c.frame.width);
      EXPECT_EQ(got.height, c.frame.height);
    }
  }
}

}  // namespace
}  // namespace rendertest
