// The PJL job header, line by line in the order the printer expects them.
#include "job/pjl_header.h"

#include <cstring>
#include <string>

#include "job/host_address.h"
#include "kernel/clock.h"
#include "kernel/code_page.h"
#include "job/pjl_keywords.h"
#include "job/pjl_text.h"

namespace {

// The settings the header reads, by identifier, over the job's two records.
class Settings {
 public:
  Settings(const DRVDEVMODE* pdm, const PRINTERDATA* ppd) : pdm_(pdm), ppd_(ppd) {}

  // A failed read gives 0, which callers cannot tell from a set 0. Two-byte items are
  // sign-extended only when typed ITEMTYPE_I16 and otherwise read unsigned, so 0xFFFF gives -1 or
  // 65535.
  LONG Value(ITEMID id) const {
    WORD type = 0;
    LONG size = 0;
    ITEMVALUE v{};
    if (GetItemValue(id, pdm_, ppd_, &type, &size, &v) != ITEM_OK) return 0;
    if (size == 2) return type == ITEMTYPE_I16 ? LONG(v.s) : LONG(v.w);
    return v.l;
  }
  bool On(ITEMID id) const { return Value(id) != 0; }

  // A text setting in the ANSI code page, at most `maxBytes` bytes.
  std::string Text(ITEMID id, size_t maxBytes) const {
    WORD type = 0;
    LONG size = 0;
    ITEMVALUE v{};
    // A missing item, a null text or a failed conversion gives empty text. The cut to maxBytes
    // counts bytes, not characters.
    if (GetItemValue(id, pdm_, ppd_, &type, &size, &v) != ITEM_OK || v.psz == nullptr) return {};
    char ansi[1024] = {};
    int n = WideCharToMultiByte(CP_ACP, 0, v.psz, -1, ansi, sizeof ansi, nullptr, nullptr);
    if (n <= 0) return {};
    std::string s(ansi);
    return s.substr(0, maxBytes);
  }

 private:
  const DRVDEVMODE* pdm_;
  const PRINTERDATA* ppd_;
};

// The values of item 413 as the header tests them.
constexpr LONG kJobPrint = 0, kJobFax = 1, kJobSecure = 2, kJobSample = 3, kJobDelayed = 4;

bool IsLeapYear(int y) { return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0; }
int DaysInMonth(int y, int m) {
  static const int kDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  // February has 29 days in Gregorian leap years: 2000 is one, 1900 is not. m is 1 to 12.
  return m == 2 && IsLeapYear(y) ? 29 : kDays[(m - 1) % 12];
}

// Pages per sheet, and whether the staple positions are read turned.
void WritePagesPerSheet(PjlText& t, const Settings& s, const DEVMODEW& dm, bool* turnedStaple) {
  LONG layout = s.Value(341);
  int n = 1;
  switch (layout) {
    case 0: {
      // Codes 1 to 18 fall into bands of N2 (1-2), N4 (3-6), N8 (7-10), N16 (11-14) and N32
      // (15-18); code 5, for example, gives N4. Any other code writes a plain 1.
      LONG code = s.Value(263);
      if (code >= 1 && code <= 18) {
        n = code <= 2 ? 2 : code <= 6 ? 4 : code <= 10 ? 8 : code <= 14 ? 16 : 32;
        t.Fixed("@PJL SET JOBATTR=\"@NLPP=N%d\"\n", n);
      } else {
        t.Fixed("@PJL SET JOBATTR=\"@NLPP=%d\"\n", 1);
      }
      break;
    }
    case 3: {
      // Item 416 gives P4, P9 or P16 for 2, 3 or 4, and P1 otherwise. n stays 1 here and for the
      // booklet, and the staple lines are never written for either layout.
      LONG size = s.Value(416);
      t.Fixed("@PJL SET JOBATTR=\"@NLPP=P%d\"\n", size == 2 ? 4 : size == 3 ? 9 : size == 4 ? 16 : 1);
      break;
    }
    case 4:
      t.Fixed("@PJL SET JOBATTR=\"@NLPP=N2\"\n");
      break;
    default:
      break;
  }
  // Columns by rows take the sheet orientation of their own setting; the
  // repeat layout keeps the page's.
  LONG orientation = layout == 1 ? s.Value(345) : dm.dmOrientation;
  // Counts of 2, 8 and 32 turn the sheet against the page, while 1, 4 and 16 keep it. With
  // orientation 1 (portrait in DEVMODE), N2 gives a turned staple; with any other orientation, N4
  // does.
  bool upright = n == 1 || n == 4 || n == 16;
  *turnedStaple = (orientation == 1) ? !upright : upright;
}

void WriteStoredJob(PjlText& t, const Settings& s, LONG jobType, const char* docName) {
  // Delayed jobs send no USERNAME line. Their job name is the whole document name, while other
  // stored jobs use the shortened one unless item 429 selects the 32-byte name of item 430.
  if (jobType != kJobDelayed) {
    t.Fixed("@PJL SET USERNAME=\"").Outside(s.Text(428, 24).c_str(), 24, true).Fixed("\"\n");
  }
  t.Fixed("@PJL SET JOBNAME=\"");
  if (s.Value(429) == 1) {
    t.Outside(s.Text(430, 32).c_str(), 32, true);
  } else {
    t.Outside(jobType == kJobDelayed ? docName : ShortenDocumentName(docName), 260, true);
  }
  t.Fixed("\"\n");
}

void WriteDelayedTime(PjlText& t, const Settings& s, const SYSTEMTIME& now) {
  LONG hour = s.Value(435), minute = s.Value(436);
  int y = now.wYear, m = now.wMonth, d = now.wDay;
  // A set time earlier than the current local hour and minute means tomorrow, carried into month
  // and year: 06:00 set at 23:30 on 31 December gives 01:01 of the next year at 06:00. An equal
  // time stays today.
  if (hour * 60 + minute < now.wHour * 60 + now.wMinute) {
    if (++d > DaysInMonth(y, m)) {
      d = 1;
      if (++m > 12) {
        m = 1;
        ++y;
      }
    }
  }
  t.Fixed("@PJL SET JOBATTR=\"@PRTM=%04d:%02d:%02d:%02d:%02d\"\n", y, m, d, int(hour), int(minute));
}

void WriteColorProcessing(PjlText& t, const Settings& s, const DEVMODEW& dm) {
  // When item 275 is 1, table A is used with key 0. Otherwise item 333 picks table D or C (key 0),
  // table B (keyed by dmICMIntent), or table A keyed by item 277. Only the attributes that the
  // formatter fills are written.
  const PJLCOLORROW* table = kPjlColorTableA;
  LONG key = s.Value(277);
  if (s.Value(275) == 1) {
    key = 0;
  } else {
    switch (s.Value(333)) {
      case 1: table = kPjlColorTableD; key = 0; break;
      case 3: table = kPjlColorTableB; key = LONG(dm.dmICMIntent); break;
      case 4: table = kPjlColorTableC; key = 0; break;
      default: break;
    }
  }
  for (int attr = 0; attr < 6; ++attr) {
    char text[32];
    if (FormatColorProcessingAttr(table, s.Value(276), key, attr, text, sizeof text)) {
      t.Fixed("@PJL SET JOBATTR=\"%s\"\n", text);
    }
  }
}

void WriteAuthentication(PjlText& t, const Settings& s, const char* userName, const char* hostName) {
  LONG mode = s.Value(1051);
  // Modes outside 0 to 2 write neither line. Mode 0 sends "user\host", cut to 32 bytes. Modes 1
  // and 2 send the stored name of item 1027 or 1095. The password item follows the mode.
  if (mode < 0 || mode > 2) return;
  t.Fixed("@PJL SET JOBATTR=\"@JOAU=@");
  if (mode == 0) {
    std::string user = std::string(userName ? userName : "") + "\\" + (hostName ? hostName : "");
    t.Outside(user.c_str(), 32, true);
  } else {
    t.Outside(s.Text(mode == 1 ? 1027 : 1095, 32).c_str(), 32, true);
  }
  t.Fixed("\"\n@PJL SET JOBATTR=\"@JOAP=");
  t.Outside(s.Text(mode == 0 ? 1118 : mode == 1 ? 1119 : 1096, 32).c_str(), 32, true);
  t.Fixed("\"\n");
}

void WriteColorBalance(PjlText& t, const Settings& s) {
  static const char* const kNames[12] = {"@AJCL", "@AJCM", "@AJCH", "@AJML", "@AJMM", "@AJMH",
                                         "@AJYL", "@AJYM", "@AJYH", "@AJKL", "@AJKM", "@AJKH"};
  // Item 275 equal to 2 writes all twelve lines, 1 writes only the last three, and any other value
  // writes none, because first is then 12.
  if (!s.On(295)) return;
  LONG mode = s.Value(275);
  int first = mode == 2 ? 0 : mode == 1 ? 9 : 12;
  for (int i = first; i < 12; ++i) {
    t.Fixed("@PJL SET JOBATTR=\"%s=%ld\"\n", kNames[i], long(IndexOfFlagBit(s.Value(ITEMID(296 + i)))));
  }
}

void WriteStreamHeader(PjlText& t, const DEVMODEW& dm, bool standardClass) {
  // The version's two top nibbles and its low byte are written as major.minor.build: 0x1203 gives
  // 1.2.3.
  WORD v = dm.dmDriverVersion;
  t.Fixed(") %s;2;0;WINDOWS-%x,XLDRV-%d.%d.%d-0,", standardClass ? "HP-PCL XL" : "ZRT2",
          unsigned(dm.dmSpecVersion), (v >> 12) & 15, (v >> 8) & 15, v & 255);
  char device[64 * 3 + 1] = {};
  WCHAR name[33] = {};
  // The 33rd character stays zero, so a full device name still ends. Converting into one byte less
  // than the buffer also keeps a NUL at its end.
  std::memcpy(name, dm.dmDeviceName, sizeof dm.dmDeviceName);
  WideCharToMultiByte(CP_ACP, 0, name, -1, device, sizeof device - 1, nullptr, nullptr);
  t.Outside(device, sizeof device, false).Fixed("\n");
}

}  // namespace

size_t GetPjlBufferSize() { return PJL_BUFFER_SIZE; }
size_t GetUelBufferSize() { return UEL_BUFFER_SIZE; }

// A null name, or one of 16 bytes or fewer, comes back unchanged. A longer name loses everything
// up to the first " - " unless nothing follows it: "Editor App - Report.docx" gives "Report.docx".
const char* ShortenDocumentName(const char* name) {
  if (name == nullptr || std::strlen(name) <= 16) return name;
  const char* dash = std::strstr(name, " - ");
  if (dash == nullptr || dash[3] == '\0') return name;
  return dash + 3;
}

size_t WriteUel(char* buffer) {
  // The buffer needs PJL_UEL_LENGTH bytes; no NUL is written.
  std::memcpy(buffer, PJL_UEL, PJL_UEL_LENGTH);
  return PJL_UEL_LENGTH;
}

size_t WritePjlJobTrailer(char* buffer, size_t size) {
  SYSTEMTIME now{};
  GetLocalTime(&now);
  PjlText t(buffer, size);
  t.Fixed("@PJL COMMENT JOB ENDED TIME=%02d:%02d:%02d\n", now.wHour, now.wMinute, now.wSecond);
  t.Fixed("@PJL EOJ\n");
  return t.length();
}

size_t WritePjlJobHeader(DRVDEVMODE* pdm, const PRINTERDATA* ppd, const char* docName,
                         const char* userName, const char* hostName, const char* userId,
                         const char* jobClientId, char* buffer, size_t size) {
  // pdm is not const because item 544 may be written back into it further down.
  const Settings s(pdm, ppd);
  const DEVMODEW& dm = pdm->dm;
  const LONG jobType = s.Value(413);
  const bool fax = jobType == kJobFax;
  const bool stapled = s.Value(407) != 0;
  const bool slipOnTransparency = s.On(273) && s.Value(264) == 4 && s.Value(267) == 3;
  auto present = [](const char* text) { return text != nullptr && text[0] != '\0'; };
  PjlText t(buffer, size);
  SYSTEMTIME now{};
  GetLocalTime(&now);

  t.Bytes(PJL_UEL, PJL_UEL_LENGTH);
  t.Fixed("@PJL COMMENT Mirn Ardel ZRT2 Driver for Windows2000\n");
  t.Fixed("@PJL JOB MODE=%s\n", LookupPjlKeyword(kPjlJobMode, jobType));
  t.Fixed("@PJL COMMENT DATE=%02d/%02d/%04d\n", now.wMonth, now.wDay, now.wYear);
  t.Fixed("@PJL COMMENT TIME=%02d:%02d:%02d\n", now.wHour, now.wMinute, now.wSecond);
  if (present(docName)) t.Fixed("@PJL COMMENT DNAME=").Outside(ShortenDocumentName(docName), 260, false).Fixed("\n");
  if (present(userName)) t.Fixed("@PJL COMMENT UNAME=").Outside(userName, 256, false).Fixed("\n");
  if (present(hostName)) t.Fixed("@PJL COMMENT HNAME=").Outside(hostName, 256, false).Fixed("\n");
  if (present(userId)) t.Fixed("@PJL COMMENT UID=").Outside(userId, 256, false).Fixed("\n");

  BYTE ip[4] = {};
  GetHostIPv4Address(ip);
  t.Fixed("@PJL COMMENT IP=%03d.%03d.%03d.%03d\n", ip[0], ip[1], ip[2], ip[3]);
  if (ip[0] && ip[1] && ip[2] && ip[3]) {
    t.Fixed("@PJL SET JOBATTR=\"@HOAD=I%02X%02X%02X%02X\"\n", ip[0], ip[1], ip[2], ip[3]);
  }
  if (present(jobClientId)) t.Fixed("@PJL COMMENT JOBCLIENTID=").Outside(jobClientId, 47, false).Fixed("\n");

  bool turnedStaple = false;
  WritePagesPerSheet(t, s, dm, &turnedStaple);

  if (!fax) {
    t.Fixed("@PJL SET PAPERDIRECTION=%s\n", LookupPjlKeyword(kPjlPaperDirection, s.Value(1030)));
    LONG slip = s.On(273) ? 1 + s.Value(396) : 0;
    t.Fixed("@PJL SET SLIPSHEET=%s\n", LookupPjlKeyword(kPjlSlipSheet, slip));
    // Item 261 names the paper unless it is 267, in which case the DEVMODE's dmPaperSize does. The
    // feeder line needs the same item 264 and 267 pairing as slipOnTransparency.
    LONG paper = s.Value(261) == 267 ? dm.dmPaperSize : s.Value(261);
    bool smallPaper = paper == 1 || paper == 3 || paper == 4 || paper == 8 || paper == 9;
    if (slip != 0 && smallPaper && s.Value(264) == 4 && s.Value(267) == 3) {
      t.Fixed("@PJL SET SLIPSHEETFEEDER=%s\n", LookupPjlKeyword(kPjlSlipSheetFeeder, s.Value(274)));
    }
  }

  // QTY is written only for non-fax jobs where item 334 is 1, the job is stapled, or the job is a
  // sample job, and it is 1 when a slip sheet goes on transparency. The other branch sends COLLATE
  // with keyword 0.
  if (s.Value(771) == 1 || s.Value(1070) == 2) {
    if (!fax && (s.Value(334) == 1 || stapled || jobType == kJobSample)) {
      t.Fixed("@PJL SET QTY=%d\n", slipOnTransparency ? 1 : int(dm.dmCopies));
    }
  } else {
    t.Fixed("@PJL SET COLLATE=%s\n", LookupPjlKeyword(kPjlCollate, 0));
  }

  if (!fax) t.Fixed("@PJL SET JOBATTR=\"@MSIP=%s\"\n", LookupPjlKeyword(kPjlPaperType, s.Value(267)));
  // Item 1063 being on forces render-mode keyword 1 over item 275.
  t.Fixed("@PJL SET RENDERMODE=%s\n", LookupPjlKeyword(kPjlRenderMode, s.On(1063) ? 1 : s.Value(275)));
  if (!fax) t.Fixed("@PJL SET BITSPERPIXEL=1\n");
  t.Fixed("@PJL SET JOBATTR=\"%s\"\n", LookupPjlKeyword(kPjlImageEnhance, s.Value(323)));
  if (!fax) t.Fixed("@PJL SET ECONOMODE=%s\n", LookupPjlKeyword(kPjlEconomy, s.Value(327)));
  if (!fax) WriteColorProcessing(t, s, dm);

  const char* fastPrint = LookupPjlKeyword(kPjlFastPrint, s.Value(1069));
  // An empty keyword leaves the FASTPRINT line out.
  if (fastPrint[0] != '\0') t.Fixed("@PJL SET FASTPRINT=%s\n", fastPrint);
  if (s.On(448) && s.On(450)) t.Fixed("@PJL SET PAPER=%s\n", "A4");

  switch (jobType) {
    case kJobPrint:
      t.Fixed("@PJL SET RESOLUTION=%s\n", LookupPjlKeyword(kPjlPrintResolution, s.Value(276)));
      break;
    case kJobFax:
      if (s.On(788)) {
        t.Fixed("@PJL SET JOBATTR=\"%s\"\n", LookupPjlKeyword(kPjlFaxResolutionAttr, s.Value(410)));
        t.Fixed("@PJL SET RESOLUTION=%s\n", LookupPjlKeyword(kPjlFaxResolution, s.Value(410)));
        t.Fixed("@PJL SET JOBATTR=\"%s\"\n", LookupPjlKeyword(kPjlFaxReport, s.Value(411)));
        t.Fixed("@PJL SET JOBATTR=\"%s\"\n", LookupPjlKeyword(kPjlFaxHeader, s.Value(412)));
      }
      break;
    case kJobSecure: {
      WriteStoredJob(t, s, jobType, docName);
      // The passcode is cut to 4 bytes. An empty one drops the HOLDTYPE and HOLDKEY lines, but the
      // job is still stored.
      std::string passCode = s.Text(431, 4);
      if (!passCode.empty()) {
        t.Fixed("@PJL SET HOLDTYPE=PRIVATE\n@PJL SET HOLDKEY=\"").Outside(passCode.c_str(), 4, true).Fixed("\"\n");
      }
      t.Fixed("@PJL SET HOLD=%s\n", "STORE");
      break;
    }
    case kJobSample:
      WriteStoredJob(t, s, jobType, docName);
      t.Fixed("@PJL SET HOLD=%s\n", "PROOF");
      break;
    case kJobDelayed:
      WriteStoredJob(t, s, jobType, docName);
      WriteDelayedTime(t, s, now);
      break;
    default:
      break;
  }

  if (!fax) {
    // Stapling forces the job offset, bin OUTBIN101 and FINISH=ON. Unstapled jobs map bin 15 to
    // SIDETRAY, 27 to OUTBIN101 and anything else to MAINTRAY.
    if (stapled) {
      t.Fixed("@PJL SET JOBOFFSET=SET\n");
    } else {
      t.Fixed("@PJL SET JOBOFFSET=%s\n", LookupPjlKeyword(kPjlJobOffset, s.Value(406)));
    }
    LONG bin = s.Value(265);
    t.Fixed("@PJL SET OUTBIN=%s\n", stapled ? "OUTBIN101" : bin == 15 ? "SIDETRAY" : bin == 27 ? "OUTBIN101" : "MAINTRAY");
    t.Fixed("@PJL SET FINISH=%s\n", stapled ? "ON" : "NONE");
  }
  LONG layout = s.Value(341);
  if (layout != 3 && layout != 4 && stapled) {
    // The table follows the turn that WritePagesPerSheet worked out from the page count and
    // orientation.
    t.Fixed("@PJL SET STAPLE=%s\n", LookupPjlKeyword(turnedStaple ? kPjlStapleTurned : kPjlStapleDirect, s.Value(407)));
    t.Fixed("@PJL SET PUNCH=NONE\n");
  }
  // A nonzero item 276 forces RET off whatever item 427 says.
  if (s.Value(276) != 0) {
    t.Fixed("@PJL SET RET=OFF\n");
  } else {
    t.Fixed("@PJL SET RET=%s\n", LookupPjlKeyword(kPjlResolutionEnhance, s.Value(427)));
  }
  if (!fax) {
    if (s.Value(264) == 7) t.Fixed("@PJL SET JOBATTR=\"%s\"\n", "@TRCH=ON");
    if (layout == 3 || layout == 4) {
      t.Fixed("@PJL SET JOBATTR=\"@SPSE=OFF\"\n");
    } else {
      t.Fixed("@PJL SET JOBATTR=\"%s\"\n", LookupPjlKeyword(kPjlSeparation, s.Value(1032)));
    }
  }
  if (s.On(1061)) {
    std::string request = s.Text(1065, 129);
    if (!request.empty()) t.Fixed("@PJL SET JOBATTR=\"@JCRQ=").Outside(request.c_str(), 129, true).Fixed("\"\n");
  }
  if (!fax) {
    t.Fixed("@PJL SET IMAGEADAPT=%s\n", LookupPjlKeyword(kPjlImageAdapt, s.Value(1066)));
    // Writing the header also sets item 544 to 0 in pdm when item 1066 is 1, so everything that
    // reads the settings after the header sees it off.
    if (s.Value(1066) == 1) {
      ITEMVALUE off = ItemWord(0);
      SetItemValue(544, pdm, nullptr, ITEMTYPE_U16, 2, &off);
    }
  }
  WriteAuthentication(t, s, userName, hostName);
  if (!fax) {
    LONG cover = s.Value(408);
    if (cover == 0 || cover == 1) {
      t.Fixed("@PJL SET FRONTCOVERTRAY=OFF\n");
    } else if (cover == 2) {
      t.Fixed("@PJL SET FRONTCOVERTRAY=%s\n", LookupPjlKeyword(kPjlFrontCoverTray, s.Value(409)));
    }
    t.Fixed("@PJL SET JOBATTR=\"@IEXT=%s\"\n", s.Value(432) == 1 ? "EXTEND" : "STANDARD");
  }
  WriteColorBalance(t, s);
  // The same choice picks the ENTER LANGUAGE line and the stream class name, so the two always
  // agree.
  bool standardClass = s.On(448) || s.On(449);
  t.Fixed("@PJL ENTER LANGUAGE=%s\n", standardClass ? "PCLXL" : "ZRT2");
  WriteStreamHeader(t, dm, standardClass);
  return t.length();
}
