/*
 * Tests the PCL XL decoder by building streams, decoding them with DecodeStream or DecodeJob, and
 * checking the decoded header, operators, pages, attributes, path points and embedded data. One
 * stream is typed in byte by byte to pin the raw codes. The rest are built with XlBuilder, whose
 * mark records the offset at which a later DecodeError must be reported. Table-driven tests cover
 * path point formats, uncompressed image row sizes, nonstandard forms that are accepted but
 * listed, and a long list of streams that must be rejected with a given reason and offset.
 */
#include "testing/pclxl_decoder.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "xl_builder.h"

namespace pxltest::pclxl {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;
using testing::XlBuilder;

// The text bytes come first, then each int cut to its low byte, so the header line and the binary
// tokens form one buffer.
std::vector<uint8_t> Concat(std::string_view text, std::initializer_list<int> bytes) {
  std::vector<uint8_t> out(text.begin(), text.end());
  for (int b : bytes) out.push_back(static_cast<uint8_t>(b));
  return out;
}

// The byte sequences of the code reference, typed in as they stand there:
// they pin the decoder's tag, attribute and operator codes.
TEST(PclXlDecoder, ReadsTheReferenceByteSequences) {
  // After the header line's line feed, values go low byte first: 0xD1 0x58 0x02 0x58 0x02 is a
  // uint16_xy of 600,600. Then 0xF8 plus one byte names an attribute, here 0x89 UnitsPerMeasure as
  // in the attribute table. 0xFB takes a one-byte length, so 0xFB 0x04 carries the font header
  // bytes 1,2,3,4. ReadChar's 0xFB 0x28 announces 40 bytes, added just below, to match
  // CharDataSize 0x28 = 40.
  std::vector<uint8_t> s = Concat(") HP-PCL XL;2;0;Comment any text\n", {
      0xD1, 0x58, 0x02, 0x58, 0x02, 0xF8, 0x89, 0xC0, 0x00, 0xF8, 0x86, 0xC0, 0x03, 0xF8, 0x8F,
      0x41,                                                                    // BeginSession
      0xC0, 0x00, 0xF8, 0x88, 0xC0, 0x01, 0xF8, 0x82, 0x48,                    // OpenDataSource
      0xC8, 0xC0, 0x02, 'F', '1', 0xF8, 0xA8, 0xC0, 0x00, 0xF8, 0xA9, 0x4F,    // BeginFontHeader
      0xC1, 0x04, 0x00, 0xF8, 0xA7, 0x50, 0xFB, 0x04, 1, 2, 3, 4, 0x51,        // Read/EndFontHeader
      0xC8, 0xC0, 0x02, 'F', '1', 0xF8, 0xA8, 0x52,                            // BeginChar
      0xC1, 0x41, 0x00, 0xF8, 0xA2, 0xC1, 0x28, 0x00, 0xF8, 0xA3, 0x53, 0xFB, 0x28});  // ReadChar
  // These are the 40 character bytes that ReadChar announced.
  s.insert(s.end(), 40, 0x11);
  // BeginImage gets SourceWidth and SourceHeight 16 and DestinationSize 16,16; ReadImage reads one
  // block from StartLine 0 with BlockHeight 16 and CompressMode 0, and 0xFA is followed by a
  // four-byte length, 0x00 0x01 0x00 0x00 being 256.
  for (int b : {0x54,                                                           // EndChar
                0xC0, 0x00, 0xF8, 0x28, 0xC0, 0x02, 0xF8, 0x25, 0x43,           // BeginPage
                0xC0, 0x01, 0xF8, 0x03, 0x6A,                                   // SetColorSpace eGray
                0xC0, 0x00, 0xF8, 0x64, 0xC0, 0x02, 0xF8, 0x62, 0xC1, 0x10, 0x00, 0xF8, 0x6C,
                0xC1, 0x10, 0x00, 0xF8, 0x6B, 0xD1, 0x10, 0x00, 0x10, 0x00, 0xF8, 0x67, 0xB0,
                0xC1, 0x00, 0x00, 0xF8, 0x6D, 0xC1, 0x10, 0x00, 0xF8, 0x63, 0xC0, 0x00, 0xF8, 0x65,
                0xB1, 0xFA, 0x00, 0x01, 0x00, 0x00}) {
    s.push_back(static_cast<uint8_t>(b));
  }
  // These 256 bytes, 16 rows of 16 bytes, fill the one uncompressed block.
  s.insert(s.end(), 256, 0x22);
  // 0xC1 0x01 0x00 with attribute 0x31 gives PageCopies 1, and the last three bytes end the page,
  // close the data source and end the session.
  for (int b : {0xB2, 0xC1, 0x01, 0x00, 0xF8, 0x31, 0x44, 0x49, 0x42}) s.push_back(static_cast<uint8_t>(b));

  // The buffer is decoded on its own, so offsets count from its first byte.
  Stream xl = DecodeStream(s);
  EXPECT_EQ(xl.header.class_name, "HP-PCL XL");
  EXPECT_EQ(xl.header.protocol_class, 2);
  EXPECT_EQ(xl.header.protocol_revision, 0);
  EXPECT_EQ(xl.header.comment, "Comment any text");
  EXPECT_THAT(xl.ops().Names(),
              ElementsAre("BeginSession", "OpenDataSource", "BeginFontHeader", "ReadFontHeader",
                          "EndFontHeader", "BeginChar", "ReadChar", "EndChar", "BeginPage",
                          "SetColorSpace", "BeginImage", "ReadImage", "EndImage", "EndPage",
                          "CloseDataSource", "EndSession"));
  // Operators keep stream order, so index 0 is BeginSession.
  const Operator& session = xl.ops()[0];
  EXPECT_EQ(session.Attr("UnitsPerMeasure").ToString(), "uint16_xy(600,600)");
  EXPECT_EQ(session.Enum("Measure"), 0);
  EXPECT_EQ(session.Enum("ErrorReport"), 3);
  EXPECT_EQ(xl.ops()[1].Enum("SourceType"), 0);
  EXPECT_EQ(xl.ops()[1].Enum("DataOrg"), 1);
  EXPECT_EQ(xl.ops().Get("BeginFontHeader").Text("FontName"), "F1");
  EXPECT_THAT(*xl.ops().Get("ReadFontHeader").data, ElementsAre(1, 2, 3, 4));
  const Operator& read_char = xl.ops().Get("ReadChar");
  EXPECT_EQ(read_char.Attr("CharCode").ToString(), "uint16(65)");
  EXPECT_EQ(read_char.Int("CharDataSize"), 40);
  EXPECT_EQ(read_char.data, std::vector<uint8_t>(40, 0x11));
  const Operator& page = xl.ops().Get("BeginPage");
  EXPECT_EQ(page.Enum("Orientation"), 0);
  EXPECT_EQ(page.Enum("MediaSize"), 2);
  const Operator& image = xl.ops().Get("ReadImage");
  EXPECT_EQ(image.Int("StartLine"), 0);
  EXPECT_EQ(image.Int("BlockHeight"), 16);
  EXPECT_EQ(image.Enum("CompressMode"), 0);
  EXPECT_EQ(image.data, std::vector<uint8_t>(256, 0x22));
  EXPECT_EQ(xl.ops().Get("EndPage").Int("PageCopies"), 1);
  EXPECT_FALSE(xl.ended_by_uel);
  // With no UEL the stream runs to the last byte, so end_offset equals the buffer size.
  EXPECT_EQ(xl.end_offset, s.size());
  // The typed-in sequence uses only standard forms, so nothing is noted.
  EXPECT_TRUE(xl.nonstandard.empty());
}

// A PJL header, an XL stream and a PJL trailer after a second UEL are joined into one job;
// DecodeJob must split them, with offsets counted from the start of the job.
TEST(PclXlDecoder, DecodesAWholeJobFieldByField) {
  std::string pjl = std::string(pjl::kUel) +
                    "@PJL JOB MODE=PRINTER\n"
                    "@PJL COMMENT DNAME=Quarterly report.doc\n"
                    "@PJL SET JOBATTR=\"@HOAD=IC0A80114\"\n"
                    "@PJL SET QTY=2\n"
                    "@PJL SET JOBATTR=\"@NLPP=1\"\n"
                    "@PJL ENTER LANGUAGE=PCLXL\n";
  // The header line ends in its line feed; header.line, checked below, holds it without that byte.
  std::string header = ") HP-PCL XL;2;0;WINDOWS-401,XLDRV-1.2.3-0,Office Printer\n";
  XlBuilder b(header);
  // Raw 0xF9 0x28 0x00 names attribute 0x0028, Orientation's id, in the two-byte form with the
  // value 3. A second Orientation of 1 follows, and 0x20 0x0A 0x00 sits between tokens as white
  // space. TextData 72,105 spells "Hi" as uint16 elements.
  b.Session()
      .UByteArray("[2024/01/31,09:00:00]").Attr("CommentData").Op("Comment")
      // First page: attr_uint16 form, a repeated attribute, white space.
      .UByte(3).Raw({0xF9, 0x28, 0x00}).UByte(1).Attr("Orientation").Raw({0x20, 0x0A, 0x00})
      .Value(0xD5, {8.5, 11}).Attr("CustomMediaSize").UByte(0).Attr("CustomMediaSizeUnits")
      .UByte(4).Attr("MediaSource").UByte(1).Attr("DuplexPageMode").UByte(0).Attr("DuplexPageSide")
      .Op("BeginPage")
      .Value(0xC8, {255, 0, 0}).Attr("RGBColor").Op("SetBrushSource")
      .Value(0xE3, {-10, 20, 300, 400}).Attr("BoundingBox").Op("Rectangle")
      .Value(0xC9, {72, 105}).Attr("TextData").Value(0xCB, {12, -3}).Attr("XSpacingData").Op("Text")
      .UInt16(2).Attr("PageCopies").Op("EndPage")
      // Second page.
      .UByte(1).Attr("Orientation").UByte(0).Attr("MediaSize").Op("BeginPage")
      .UByte(128).Attr("GrayLevel").Op("SetBrushSource")
      .UInt16(1).Attr("PageCopies").Op("EndPage")
      .Close().Uel()
      .Raw("@PJL COMMENT JOB ENDED TIME=09:00:05\n@PJL EOJ\n");
  // The job is the PJL text followed by all the builder's bytes, trailer UEL and trailer lines
  // included.
  std::vector<uint8_t> job(pjl.begin(), pjl.end());
  job.insert(job.end(), b.bytes().begin(), b.bytes().end());

  Job j = DecodeJob(job);
  // Only the UEL at offset 0 is in the header's list; the one after the XL stream is not counted
  // here.
  EXPECT_EQ(j.header.uel_offsets, std::vector<size_t>{0});
  // The six lines are JOB, COMMENT, two JOBATTR SETs, QTY and ENTER LANGUAGE.
  EXPECT_EQ(j.header.size(), 6u);
  EXPECT_EQ(j.header.Set("QTY"), "2");
  // JOBATTR is sent twice; SetAll keeps both, unquoted and in order, and JobAttr splits at the '='
  // after the key.
  EXPECT_THAT(j.header.SetAll("JOBATTR"), ElementsAre("@HOAD=IC0A80114", "@NLPP=1"));
  EXPECT_EQ(j.header.JobAttr("@HOAD"), "IC0A80114");
  EXPECT_EQ(j.header.Comment("DNAME"), "Quarterly report.doc");
  EXPECT_EQ(j.header.EnterLanguage(), "PCLXL");

  EXPECT_EQ(j.xl.header.line, header.substr(0, header.size() - 1));
  // The XL header begins right after the PJL bytes, so its offset is pjl.size().
  EXPECT_EQ(j.xl.header.offset, pjl.size());
  EXPECT_EQ(j.xl.header.comment, "WINDOWS-401,XLDRV-1.2.3-0,Office Printer");
  EXPECT_TRUE(j.xl.nonstandard.empty()) << j.Dump();

  Operators ops = j.xl.ops();
  EXPECT_EQ(ops.Get("Comment").Text("CommentData"), "[2024/01/31,09:00:00]");
  std::vector<Page> pages = j.xl.Pages();
  ASSERT_EQ(pages.size(), 2u) << j.Dump();
  const Operator& first = *pages[0].begin;
  // Of the two Orientation values the later wins, yet Orientation keeps first place in the
  // attribute list and appears once in Dump.
  EXPECT_EQ(first.Enum("Orientation"), 1);  // the later of the two values
  EXPECT_EQ(first.attributes.front().name, "Orientation");
  EXPECT_EQ(first.Attr("CustomMediaSize").ToString(), "real32_xy(8.5,11)");
  EXPECT_EQ(first.Enum("CustomMediaSizeUnits"), 0);
  EXPECT_EQ(first.Enum("MediaSource"), 4);
  EXPECT_EQ(first.Enum("DuplexPageMode"), 1);
  EXPECT_EQ(first.Enum("DuplexPageSide"), 0);
  EXPECT_FALSE(first.Has("MediaSize"));
  EXPECT_THAT(pages[0].body.Names(), ElementsAre("SetBrushSource", "Rectangle", "Text"));
  EXPECT_EQ(pages[0].body.Get("SetBrushSource").Attr("RGBColor").ToString(), "ubyte_array[3](255,0,0)");
  EXPECT_THAT(pages[0].body.Get("Rectangle").Ints("BoundingBox"), ElementsAre(-10, 20, 300, 400));
  const Operator& text = pages[0].body.Get("Text");
  // TextData keeps its wire type uint16_array, while Text still reads the elements as the
  // characters "Hi".
  EXPECT_EQ(text.Attr("TextData").TypeName(), "uint16_array");
  EXPECT_EQ(text.Text("TextData"), "Hi");
  EXPECT_THAT(text.Ints("XSpacingData"), ElementsAre(12, -3));
  EXPECT_EQ(pages[0].end->Int("PageCopies"), 2);
  EXPECT_EQ(pages[1].begin->Enum("MediaSize"), 0);
  EXPECT_EQ(pages[1].body.Get("SetBrushSource").Int("GrayLevel"), 128);
  EXPECT_EQ(ops.Count("SetBrushSource"), 2u);
  EXPECT_EQ(ops.Counts().at("BeginPage"), 2u);
  // Only two SetBrushSource operators exist, so index 2 finds none and yields null rather than
  // throwing.
  EXPECT_EQ(ops.Find("SetBrushSource", 2), nullptr);
  // Get and Attr throw out_of_range for a missing operator or attribute, and Enum throws
  // logic_error on a real32_xy value.
  EXPECT_THROW(ops.Get("BeginImage"), std::out_of_range);
  EXPECT_THROW(first.Attr("MediaSize"), std::out_of_range);
  EXPECT_THROW(first.Enum("CustomMediaSize"), std::logic_error);

  // The second UEL ends the XL stream; the two lines after it form the trailer, whose COMMENT key
  // holds spaces.
  EXPECT_TRUE(j.xl.ended_by_uel);
  EXPECT_THAT(j.trailer.Texts(), ElementsAre("@PJL COMMENT JOB ENDED TIME=09:00:05", "@PJL EOJ"));
  EXPECT_EQ(j.trailer.Comment("JOB ENDED TIME"), "09:00:05");
  EXPECT_THAT(j.Dump(), HasSubstr("BeginPage Orientation=ubyte(1) CustomMediaSize=real32_xy(8.5,11)"));
}

// Each case sends NumberOfPoints and PointType, then one 0xFB block of raw point bytes.
TEST(PclXlDecoder, DecodesPathPointsByPointTypeAndDataOrder) {
  struct Case {
    const char* name;
    const char* op;
    int point_type;
    int data_org;
    std::initializer_list<int> data;
    std::vector<Point> points;
  };
  // Worked values: sbyte 0xFB is -5 and 0x80 is -128. For uint16 low first, 0x40 0x9C is 0x9C40 =
  // 40000. For sint16 low first, 0x38 0xFF is -200 and 0x2C 0x01 is 300, and with DataOrg 0 the
  // same values come high byte first. The bezier case sends 6 bytes for 3 points, the last being
  // -1,-2.
  const Case cases[] = {
      {"ubyte", "LinePath", 0, 1, {0, 0, 200, 255}, {{0, 0}, {200, 255}}},
      {"sbyte", "LinePath", 1, 1, {0xFB, 0, 100, 0x80}, {{-5, 0}, {100, -128}}},
      {"uint16 low first", "LinePath", 2, 1, {0x40, 0x9C, 0, 0, 1, 0, 2, 0}, {{40000, 0}, {1, 2}}},
      {"sint16 low first", "LinePath", 3, 1, {0x38, 0xFF, 0x2C, 0x01}, {{-200, 300}}},
      {"sint16 high first", "LineRelPath", 3, 0, {0xFF, 0x38, 0x01, 0x2C}, {{-200, 300}}},
      {"bezier", "BezierPath", 1, 1, {1, 2, 3, 4, 0xFF, 0xFE}, {{1, 2}, {3, 4}, {-1, -2}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Point types 0 and 1 use one byte per coordinate, 2 bytes per point; types 2 and 3 use two, 4
    // bytes per point, so 8 uint16 bytes give NumberOfPoints 2.
    size_t per_point = c.point_type <= 1 ? 2 : 4;
    XlBuilder b;
    // The session is built with c.data_org, which decides the byte order of the 16-bit cases.
    b.Session(c.data_org).Page()
        .UInt16(static_cast<int>(c.data.size() / per_point)).Attr("NumberOfPoints")
        .UByte(c.point_type).Attr("PointType").Op(c.op)
        .Raw({0xFB, static_cast<int>(c.data.size())}).Raw(c.data)
        .EndPage().Close();
    Stream xl = DecodeStream(b.span());
    EXPECT_EQ(xl.ops().Get(c.op).points, c.points) << xl.Dump();
  }
}

// An uncompressed block holds BlockHeight rows, each ceil(width x bits / 8)
// bytes padded to PadBytesMultiple; a direct-pixel row has 3 components
// unless the page's colour space is gray. With no colour space set on the
// page, either size passes.
TEST(PclXlDecoder, ChecksUncompressedImageBlocksAgainstTheRowSize) {
  struct Case {
    int color_space;  // 0: none set on the page
    int pad;          // 0: PadBytesMultiple not given (4)
    // This is the size of the one embedded data block sent after ReadImage.
    size_t bytes;
    // If not accepted, the error must name this byte count and point at the block.
    bool accepted;
  };
  // A 5-pixel 8-bit image, 2 rows: gray rows 5 bytes, RGB rows 15 bytes.
  const Case cases[] = {
      {1, 0, 16, true},  {1, 0, 10, false}, {1, 1, 10, true},  {1, 3, 12, true},
      {2, 0, 32, true},  {2, 0, 16, false}, {2, 1, 30, true},  {0, 0, 16, true},
      {0, 0, 32, true},  {0, 0, 24, false}, {6, 4, 32, true},
  };
  // Traced: gray rows of 5 bytes pad to 8 under 4, so 2 rows make 16 and 10 fails. Pad 1 keeps
  // rows at 5 (10), pad 3 rounds them to 6 (12). RGB rows of 15 pad to 16 (32), or stay 15 with
  // pad 1 (30). Without SetColorSpace both 16 and 32 pass but 24 fits neither. Colour space 6 with
  // pad 4 takes the 3-component size, 32.
  for (const Case& c : cases) {
    SCOPED_TRACE("space " + std::to_string(c.color_space) + " pad " + std::to_string(c.pad) +
                 " bytes " + std::to_string(c.bytes));
    XlBuilder b;
    b.Session().Page();
    // A zero colour_space leaves the page without any SetColorSpace.
    if (c.color_space) b.UByte(c.color_space).Attr("ColorSpace").Op("SetColorSpace");
    // StartLine 2 and BlockHeight 2 make this a two-row block.
    b.BeginImage(5, 4).UInt16(2).Attr("StartLine").UInt16(2).Attr("BlockHeight").UByte(0).Attr("CompressMode");
    if (c.pad) b.UByte(c.pad).Attr("PadBytesMultiple");
    // The mark sits just before the data block, the offset a size error must report.
    b.Op("ReadImage").Mark().Data(c.bytes).Op("EndImage").EndPage().Close();
    if (c.accepted) {
      EXPECT_NO_THROW(DecodeStream(b.span()));
    } else {
      // The decode must throw DecodeError; returning normally is recorded as a failure.
      try {
        DecodeStream(b.span());
        ADD_FAILURE() << "accepted";
      } catch (const DecodeError& e) {
        EXPECT_THAT(e.reason(), HasSubstr("ReadImage embedded data of " + std::to_string(c.bytes)));
        EXPECT_EQ(e.offset(), b.mark());
      }
    }
  }
}

// Forms this system is known to send that a strict standard reader refuses:
// accepted, and listed so that a test can see them.
TEST(PclXlDecoder, AcceptsAndListsTheKnownNonstandardForms) {
  struct Case {
    const char* name;
    XlBuilder stream;
    const char* note;
  };
  const Case cases[] = {
      {"vendor class name", XlBuilder(") ZRT2;2;0;WINDOWS-401\n").Session().Close(),
       "stream class name \"ZRT2\""},
      {"real32 miter length",
       XlBuilder().Session().Page().Real32(10.0).Attr("MiterLength").Op("SetMiterLimit").EndPage().Close(),
       "MiterLength as real32"},
      {"uint32 character size",
       XlBuilder().Session().FontHeader("F1", 8).UByteArray("F1").Attr("FontName").Op("BeginChar")
           .UInt16(65).Attr("CharCode").UInt32(4).Attr("CharDataSize").Op("ReadChar").Data(4)
           .Op("EndChar").Close(),
       "CharDataSize as uint32"},
      {"YCbCr planes",
       XlBuilder().Session().Page().BeginImage(4, 1).ReadImage(0, 1, 99).Data(7).Op("EndImage")
           .EndPage().Close(),
       "CompressMode 99"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Stream xl = DecodeStream(c.stream.span());
    // Exactly one note is expected per stream, so everything else each builder writes must count
    // as standard.
    ASSERT_EQ(xl.nonstandard.size(), 1u) << xl.Dump();
    EXPECT_THAT(xl.nonstandard[0], HasSubstr(c.note));
  }
}

// Each case must throw DecodeError whose reason contains the given text and whose offset equals
// the builder's mark, placed just before the offending token or at the end.
TEST(PclXlDecoder, RejectsMalformedStreams) {
  struct Case {
    const char* name;
    XlBuilder stream;
    const char* reason;
  };
  // S yields a begun session with its data source open; Close then closes the source and ends the
  // session.
  auto S = [] { return XlBuilder().Session(); };
  // P adds an open page on top of S, so page operators may follow.
  auto P = [] { return XlBuilder().Session().Page(); };
  // Header offsets count from the binding byte, so in ") HP-PCL XL;3;0;" the class digit sits at
  // 12 and in ";2;x;" the revision at 14. Among the cases, 0xF9 0x2C 0x01 is attribute 300, and
  // uint16 65446 is 65536 - 90, outside -360 to 360. Two ubyte points need 4 bytes, not 6, rows
  // 6+3 pass SourceHeight 8, and 30 + 11 bytes sum to 41 against CharDataSize 40.
  const Case cases[] = {
      // Stream header.
      {"big-endian binding", XlBuilder("( HP-PCL XL;2;0;\n"), "big-endian binding"},
      {"ASCII binding", XlBuilder("' HP-PCL XL;2;0;\n"), "ASCII binding"},
      {"unknown binding", XlBuilder("* HP-PCL XL;2;0;\n"), "unknown binding byte 0x2A"},
      {"no space after binding", XlBuilder(")HP-PCL XL;2;0;\n").MarkAt(1), "a space must follow"},
      {"no line feed", XlBuilder(") HP-PCL XL;2;0;"), "without its line feed"},
      {"no protocol class", XlBuilder(") HP-PCL XL\n").MarkAt(2), "without a class name"},
      {"protocol class 3", XlBuilder(") HP-PCL XL;3;0;\n").MarkAt(12), "protocol class 3.0 is not supported"},
      {"no revision", XlBuilder(") HP-PCL XL;2;x;\n").MarkAt(14), "protocol revision must be a number"},
      // Tags and values.
      {"unknown tag", S().Mark().Raw({0xF0}).Close(), "unknown tag 0xF0"},
      {"unassigned operator", P().Mark().Raw({0x45}).EndPage().Close(), "unknown tag 0x45"},
      {"class 3.0 operator", P().Mark().Raw({0x57}).EndPage().Close(),
       "SetDefaultGS (0x57) is outside protocol class 2.0/2.1"},
      {"unassigned element type", P().Mark().Raw({0xC6, 0, 0, 0, 0}), "unknown data type tag 0xC6"},
      {"unassigned structure", P().Mark().Raw({0xD8, 0, 0}), "unknown data type tag 0xD8"},
      {"array count of type uint32", P().Raw({0xC8}).Mark().Raw({0xC2, 1, 0, 0, 0, 7}),
       "array count must be a ubyte or uint16 value"},
      {"array past the end", P().Mark().Raw({0xC9, 0xC0, 3, 1, 0, 2, 0}),
       "array of 3 uint16 values runs past the end"},
      {"scalar past the end", P().Mark().Raw({0xC2, 1, 0}), "uint32 value runs past the end"},
      {"two values in a row", P().UByte(1).Mark().UByte(2).Attr("ROP3").Op("SetROP"),
       "two values in a row"},
      {"attribute id without a value", P().Mark().Attr("ROP3").Op("SetROP"),
       "attribute ROP3 without a value before it"},
      {"value left before an operator", P().Mark().UByte(1).Op("NewPath"),
       "value without an attribute id before operator NewPath"},
      {"value at the end", P().EndPage().Close().Mark().UByte(1),
       "value without an attribute id at the end"},
      {"attributes at the end", S().Close().Mark().UByte(1).Attr("ROP3"),
       "attributes without an operator at the end"},
      {"unknown attribute id", P().UByte(0).Mark().Raw({0xF9, 0x2C, 0x01}), "unknown attribute id 300"},
      {"class 3.0 attribute", P().UByte(0).Mark().Raw({0xF8, 0x1D}),
       "AllObjectTypes belongs to protocol class 3.0"},
      {"attribute of the wrong type", S().Mark().UInt16(0).Attr("Orientation").Op("BeginPage"),
       "Orientation does not take a uint16 value"},
      {"colour with two components", P().Mark().Value(0xC8, {1, 2}).Attr("RGBColor").Op("SetBrushSource"),
       "RGBColor ubyte_array[2](1,2): must hold exactly 3 elements"},
      {"negative angle sent unsigned", P().Mark().UInt16(65446).Attr("CharAngle").Op("SetCharAngle"),
       "CharAngle uint16(65446): must lie in -360 to 360"},
      {"unknown compression", P().BeginImage(4, 1).UInt16(0).Attr("StartLine").UInt16(1).Attr("BlockHeight")
           .Mark().UByte(7).Attr("CompressMode"),
       "CompressMode ubyte(7): not a compression method"},
      {"zero destination size", S().Page().Mark().Value(0xD1, {0, 5}).Attr("NewDestinationSize"),
       "NewDestinationSize uint16_xy(0,5): both values must be non-zero"},
      // Attributes an operator takes and needs.
      {"attribute the operator does not take", P().Mark().UByte(0).Attr("Orientation").Op("EndPage"),
       "EndPage does not take attribute Orientation"},
      {"required attribute missing",
       XlBuilder().Value(0xD1, {600, 600}).Attr("UnitsPerMeasure").Mark().Op("BeginSession"),
       "BeginSession without its required attribute Measure"},
      {"line with neither form", P().Mark().Op("LinePath"), "LinePath without its required attribute EndPoint"},
      {"line with both forms",
       P().UByte(1).Attr("NumberOfPoints").UByte(0).Attr("PointType").Mark().Value(0xD0, {1, 1})
           .Attr("EndPoint").Op("LinePath").Data(2),
       "LinePath takes no EndPoint with NumberOfPoints and PointType"},
      {"bezier points not in threes",
       P().UByte(4).Attr("NumberOfPoints").UByte(0).Attr("PointType").Mark().Op("BezierPath").Data(8),
       "NumberOfPoints 4 is not a multiple of 3"},
      {"spacing for fewer characters",
       P().Value(0xC8, {65, 66}).Attr("TextData").Mark().Value(0xCB, {10}).Attr("XSpacingData").Op("Text"),
       "Text XSpacingData holds 1 elements for 2 characters"},
      // Embedded data.
      {"character data too short",
       S().FontHeader("F1", 8).UByteArray("F1").Attr("FontName").Op("BeginChar").UInt16(65).Attr("CharCode")
           .UInt16(40).Attr("CharDataSize").Op("ReadChar").Mark().Data(39),
       "ReadChar embedded data of 39 bytes, expected 40 (CharDataSize)"},
      {"character data too long, in two blocks",
       S().FontHeader("F1", 8).UByteArray("F1").Attr("FontName").Op("BeginChar").UInt16(65).Attr("CharCode")
           .UInt16(40).Attr("CharDataSize").Op("ReadChar").Mark().Data(30).Data(11),
       "ReadChar embedded data of 41 bytes, expected 40"},
      {"font header data missing",
       S().UByteArray("F1").Attr("FontName").UByte(0).Attr("FontFormat").Op("BeginFontHeader")
           .UInt16(8).Attr("FontHeaderLength").Op("ReadFontHeader").Mark().Op("EndFontHeader"),
       "ReadFontHeader without its embedded data"},
      {"data block past the end", P().UByte(1).Attr("NumberOfPoints").UByte(0).Attr("PointType")
           .Op("LinePath").Mark().Raw({0xFB, 0x10, 1, 2, 3}),
       "embedded data of 16 bytes runs past the end"},
      {"long data length past the end", P().UByte(1).Attr("NumberOfPoints").UByte(0).Attr("PointType")
           .Op("LinePath").Mark().Raw({0xFA, 2, 0}),
       "embedded data length runs past the end"},
      {"data after an operator that reads none", P().Op("NewPath").Mark().Data(4),
       "embedded data that no operator reads"},
      {"points of the wrong size",
       P().UByte(2).Attr("NumberOfPoints").UByte(0).Attr("PointType").Op("LinePath").Mark().Data(6),
       "LinePath embedded data of 6 bytes, expected 4 (NumberOfPoints and PointType)"},
      {"image block past the source height", P().BeginImage(4, 8).UInt16(6).Attr("StartLine").UInt16(3)
           .Attr("BlockHeight").UByte(1).Attr("CompressMode").Mark().Op("ReadImage").Data(5),
       "ReadImage rows 6+3 pass SourceHeight 8"},
      {"data without a data source",
       XlBuilder().Value(0xD1, {600, 600}).Attr("UnitsPerMeasure").UByte(0).Attr("Measure")
           .Op("BeginSession").Page().UByte(1).Attr("NumberOfPoints").UByte(0).Attr("PointType")
           .Mark().Op("LinePath").Data(2),
       "LinePath reads embedded data but no data source is open"},
      // Where operators may stand.
      {"session in a session", S().Value(0xD1, {600, 600}).Attr("UnitsPerMeasure").UByte(0).Attr("Measure").Mark().Op("BeginSession"), "BeginSession inside a session"},
      {"page outside a session", XlBuilder().Raw({0xC0, 0, 0xF8, 0x28}).Mark().Op("BeginPage"),
       "BeginPage outside a session"},
      {"comment outside a session", XlBuilder().UByteArray("x").Attr("CommentData").Mark().Op("Comment"),
       "Comment outside a session"},
      {"page in a page", P().UByte(0).Attr("Orientation").Mark().Op("BeginPage"), "BeginPage inside a page"},
      {"EndPage outside a page", S().UInt16(1).Attr("PageCopies").Mark().Op("EndPage"), "EndPage outside a page"},
      {"drawing outside a page", S().Value(0xE0, {0, 0, 9, 9}).Attr("BoundingBox").Mark().Op("Rectangle"),
       "Rectangle outside a page"},
      {"EndSession in a page", P().Op("CloseDataSource").Mark().Op("EndSession"), "EndSession inside a page"},
      {"ReadImage outside its block", P().UInt16(0).Attr("StartLine").UInt16(1).Attr("BlockHeight").UByte(1).Attr("CompressMode").Mark().Op("ReadImage").Data(3),
       "ReadImage outside its image block"},
      {"state operator in an image block", P().BeginImage(4, 1).UByte(252).Attr("ROP3").Mark().Op("SetROP"),
       "SetROP inside an open image block"},
      {"EndPage in an image block", P().BeginImage(4, 1).UInt16(1).Attr("PageCopies").Mark().Op("EndPage"),
       "EndPage inside an open image block"},
      {"image rows in a raster pattern",
       P().UByte(0).Attr("ColorMapping").UByte(0).Attr("ColorDepth").UInt16(8).Attr("SourceWidth")
           .UInt16(8).Attr("SourceHeight").Value(0xD1, {8, 8}).Attr("DestinationSize").SInt16(1)
           .Attr("PatternDefineID").UByte(0).Attr("PatternPersistence").Op("BeginRastPattern")
           .UInt16(0).Attr("StartLine").UInt16(8).Attr("BlockHeight").UByte(0).Attr("CompressMode")
           .Mark().Op("ReadImage"),
       "ReadImage inside an open raster pattern block"},
      {"page in a font header",
       S().UByteArray("F1").Attr("FontName").UByte(0).Attr("FontFormat").Op("BeginFontHeader").UByte(0).Attr("Orientation").Mark().Op("BeginPage"),
       "BeginPage inside an open font header block"},
      {"ReadChar outside its block", S().FontHeader("F1", 4).UInt16(65).Attr("CharCode").UInt16(2)
           .Attr("CharDataSize").Mark().Op("ReadChar").Data(2),
       "ReadChar outside its character block"},
      {"character for a font not downloaded", S().UByteArray("F9").Attr("FontName").Mark().Op("BeginChar"),
       "BeginChar for font \"F9\" that is not downloaded"},
      {"font downloaded twice", S().FontHeader("F1", 4).UByteArray("F1").Attr("FontName").UByte(0)
           .Attr("FontFormat").Mark().Op("BeginFontHeader"),
       "font \"F1\" that is already downloaded"},
      {"font removed twice", S().FontHeader("F1", 4).UByteArray("F1").Attr("FontName").Op("RemoveFont")
           .UByteArray("F1").Attr("FontName").Mark().Op("RemoveFont"),
       "RemoveFont of font \"F1\" that is not downloaded"},
      {"PopGS without PushGS", P().Op("PushGS").Op("PopGS").Mark().Op("PopGS"),
       "PopGS without a matching PushGS"},
      {"data source opened twice", S().UByte(0).Attr("SourceType").UByte(1).Attr("DataOrg")
           .Mark().Op("OpenDataSource"),
       "OpenDataSource while a data source is open"},
      {"data source left open", S().Mark().Op("EndSession"), "EndSession with the data source still open"},
      // How the stream ends.
      {"ESC that is not the UEL", S().Close().Mark().Raw("\x1b%-123"), "ESC that does not start the UEL"},
      {"no EndSession", S().Op("CloseDataSource").Mark(), "stream ends inside a session"},
      {"no EndSession before the UEL", S().Op("CloseDataSource").Uel().Mark(), "stream ends inside a session"},
      {"no EndPage", P().Mark(), "stream ends inside a page"},
      {"image block left open", P().BeginImage(4, 1).Mark(), "stream ends inside an open image block"},
  };
  // Each stream is decoded alone; one that decodes is reported with its Dump.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Only DecodeError is caught here, so any other exception escapes the loop and fails the test.
    try {
      Stream xl = DecodeStream(c.stream.span());
      ADD_FAILURE() << "accepted:\n" << xl.Dump();
    } catch (const DecodeError& e) {
      // Reasons match by substring; an unassigned byte such as 0x45 reads as an unknown tag, while
      // 0x57 is named but refused as outside class 2.0/2.1.
      EXPECT_THAT(e.reason(), HasSubstr(c.reason));
      // The offset must equal the mark exactly; what() is printed on a mismatch to show both
      // offset and reason.
      EXPECT_EQ(e.offset(), c.stream.mark()) << e.what();
    }
  }
}

}  // namespace
}  // namespace pxltest::pclxl
