// The keyword and colour-processing tables of the PJL job header.
#include <cstdio>

#include "job/pjl_header.h"
#include "job/pjl_keywords.h"

// Scans the rows in order up to the -1 row, so the first row holding `value` wins and a lookup of
// -1 itself never matches; the order of the rows after the first does not change any result.
const char* LookupPjlKeyword(const PJLKEYWORD* table, LONG value) {
  for (const PJLKEYWORD* row = table; row->value != -1; ++row) {
    if (row->value == value) return row->text;
  }
  // This is the fallback: kPjlSlipSheetFeeder with 5 finds no row and gives "AUTO", and
  // kPjlCollate with 9 gives "OFF".
  return table[0].text;
}

const PJLKEYWORD kPjlJobMode[] = {{0, "PRINTER"}, {1, "DIRECTFAX"}, {-1, nullptr}};
const PJLKEYWORD kPjlPaperDirection[] = {{0, "LEF"}, {1, "SEF"}, {-1, nullptr}};
// Values 1 and 2 give the same keyword.
const PJLKEYWORD kPjlSlipSheet[] = {{0, "OFF"}, {1, "BLANK"}, {2, "BLANK"}, {-1, nullptr}};
// Rows 261 and 262 repeat the keywords of 2 and 257; an unknown feeder falls back to "AUTO", the
// first row.
const PJLKEYWORD kPjlSlipSheetFeeder[] = {{7, "AUTO"},  {4, "MPTRAY"},  {1, "TRAY1"},
                                          {3, "TRAY2"}, {2, "TRAY3"},   {257, "TRAY4"},
                                          {261, "TRAY3"}, {262, "TRAY4"}, {201, "AUTO2"},
                                          {-1, nullptr}};
const PJLKEYWORD kPjlCollate[] = {
    {0, "OFF"}, {1, "COLLATENORMAL"}, {2, "INVERSE"}, {3, "COLLATEINVERSE"}, {-1, nullptr}};
// Several values share a keyword (12 and 13 give "COAT", 16 and 17 give "COATBACK"); an unknown
// type gives "NORMAL".
const PJLKEYWORD kPjlPaperType[] = {
    {0, "NORMAL"},        {21, "FINE"},          {10, "LABELPAPER"},   {12, "COAT"},
    {1, "THICK"},         {2, "SUPERTHICK"},     {9, "ENVELOPE"},      {3, "TRANSPARENCY"},
    {11, "PCMEDIA"},      {13, "COAT"},          {22, "HIGHQUALITY"},  {24, "THIN"},
    {23, "RECYCLE"},      {25, "USER1"},         {26, "USER2"},        {27, "USER3"},
    {28, "USER4"},        {29, "USER5"},         {14, "NORMALBACK"},   {16, "COATBACK"},
    {15, "THICKSIDE2"},   {19, "SUPERTHICKSIDE2"}, {20, "ENVELOPEBACK"}, {18, "PCMEDIABACK"},
    {17, "COATBACK"},     {-1, nullptr}};
// There is no row for 0, so a value of 0 or any other unknown value gives "COLOR".
const PJLKEYWORD kPjlRenderMode[] = {{2, "COLOR"}, {1, "GRAYSCALE"}, {-1, nullptr}};
const PJLKEYWORD kPjlEconomy[] = {{0, "OFF"}, {1, "ON"}, {-1, nullptr}};
const PJLKEYWORD kPjlImageEnhance[] = {{0, "@IREC=OFF"}, {1, "@IREC=ON"}, {-1, nullptr}};
const PJLKEYWORD kPjlFastPrint[] = {{0, ""}, {1, "OFF"}, {2, "ON"}, {-1, nullptr}};
const PJLKEYWORD kPjlFaxResolutionAttr[] = {
    {0, "@FARE=NORMAL"}, {1, "@FARE=FINE"}, {2, "@FARE=SUPERFINE"}, {3, "@FARE=ULTRAFINE"}, {-1, nullptr}};
const PJLKEYWORD kPjlFaxResolution[] = {{0, "200"}, {1, "200"}, {2, "400"}, {3, "600"}, {-1, nullptr}};
const PJLKEYWORD kPjlPrintResolution[] = {{0, "600"}, {1, "1200x600"}, {2, "1200"}, {-1, nullptr}};
const PJLKEYWORD kPjlFaxReport[] = {
    {0, "@TRRE=ON"}, {1, "@TRRE=ONERROR"}, {2, "@TRRE=OFF"}, {-1, nullptr}};
const PJLKEYWORD kPjlFaxHeader[] = {{0, "@TXHE=OFF"}, {1, "@TXHE=ON"}, {-1, nullptr}};
const PJLKEYWORD kPjlJobOffset[] = {{0, "OFF"}, {1, "ON"}, {2, "SET"}, {-1, nullptr}};
const PJLKEYWORD kPjlStapleDirect[] = {{0, "OFF"},        {1, "TOPLEFT"},     {2, "TOPDUAL"},
                                       {3, "TOPRIGHT"},   {4, "LEFTDUAL"},    {5, "RIGHTDUAL"},
                                       {6, "BOTTOMLEFT"}, {7, "BOTTOMDUAL"},  {8, "BOTTOMRIGHT"},
                                       {-1, nullptr}};
// These are the same keywords as kPjlStapleDirect under other values: 1 gives "BOTTOMLEFT" here
// but "TOPLEFT" there.
const PJLKEYWORD kPjlStapleTurned[] = {{0, "OFF"},         {1, "BOTTOMLEFT"}, {2, "LEFTDUAL"},
                                       {3, "TOPLEFT"},     {4, "BOTTOMDUAL"}, {5, "TOPDUAL"},
                                       {6, "BOTTOMRIGHT"}, {7, "RIGHTDUAL"},  {8, "TOPRIGHT"},
                                       {-1, nullptr}};
const PJLKEYWORD kPjlResolutionEnhance[] = {{0, "OFF"}, {1, "ON"}, {-1, nullptr}};
const PJLKEYWORD kPjlSeparation[] = {
    {0, "@SPSE=AUTO"}, {1, "@SPSE=OFF"}, {2, "@SPSE=NEAR2"}, {3, "@SPSE=BIG1"}, {-1, nullptr}};
const PJLKEYWORD kPjlImageAdapt[] = {{0, "ON"}, {1, "OFF"}, {-1, nullptr}};
// There is no automatic row, so an unknown tray gives "TRAY1".
const PJLKEYWORD kPjlFrontCoverTray[] = {{1, "TRAY1"},   {3, "TRAY2"},   {2, "TRAY3"},
                                         {257, "TRAY4"}, {4, "TRAY5"},   {261, "TRAY3"},
                                         {262, "TRAY4"}, {-1, nullptr}};

// The columns run resolution by resolution, six attributes each, and are read as values[resolution
// * 6 + attribute]; rows written {0} hold 0 in all 18 places.
const PJLCOLORROW kPjlColorTableA[] = {
    {0, {3, 3, 4, 1, 1, 1, 3, 3, 4, 2, 2, 2, 3, 3, 4, 2, 2, 2}},
    {1, {0}},
    {2, {1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 2, 2, 2}},
    {3, {0}},
    {4, {5, 5, 6, 1, 1, 1, 5, 5, 6, 1, 1, 1, 5, 5, 6, 2, 2, 2}},
    {5, {0}},
    {6, {2, 2, 2, 1, 1, 1, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2}},
    {7, {0}},
    {-1, {0}},
};
const PJLCOLORROW kPjlColorTableB[] = {
    {1, {8, 8, 1, 1, 1, 1, 8, 8, 1, 2, 2, 2, 8, 8, 1, 2, 2, 2}},
    {2, {8, 8, 1, 1, 1, 1, 8, 8, 1, 2, 2, 2, 8, 8, 1, 2, 2, 2}},
    {3, {8, 8, 1, 1, 1, 1, 8, 8, 1, 2, 2, 2, 8, 8, 1, 2, 2, 2}},
    {-1, {0}},
};
const PJLCOLORROW kPjlColorTableC[] = {
    {0, {8, 8, 1, 1, 1, 1, 8, 8, 1, 2, 2, 2, 8, 8, 1, 2, 2, 2}},
    {-1, {0}},
};
const PJLCOLORROW kPjlColorTableD[] = {
    {0, {7, 7, 7, 1, 1, 1, 7, 7, 7, 2, 2, 2, 7, 7, 7, 2, 2, 2}},
    {-1, {0}},
};

// Example: kPjlColorTableA, resolution 1, key 4, attribute 2 reads values[8] of row 4, which is 6,
// and writes "@ICPR=6" (8 bytes with the NUL). A key of 9 finds no row and reads values[8] of row
// 0 instead, giving "@ICPR=4".
bool FormatColorProcessingAttr(const PJLCOLORROW* table, LONG resolution, LONG key, int attribute,
                               char* out, size_t size) {
  static const char* const kNames[6] = {"@TCPR=", "@GCPR=", "@ICPR=", "@TSCR=", "@GSCR=", "@ISCR="};
  // An attribute outside 0-5 returns false before `out` is touched; a resolution outside 0-2 is
  // read as 0 instead.
  if (attribute < 0 || attribute > 5) return false;
  if (resolution < 0 || resolution > 2) resolution = 0;
  const PJLCOLORROW* row = table;
  for (const PJLCOLORROW* r = table; r->key != -1; ++r) {
    if (r->key == key) {
      row = r;
      break;
    }
  }
  // snprintf cuts the text to fit, so success needs the full length to be below `size`; a `size`
  // of 0 writes nothing and fails.
  int n = std::snprintf(out, size, "%s%d", kNames[attribute], int(row->values[resolution * 6 + attribute]));
  return n > 0 && size_t(n) < size;
}
