// The part tables of the page-layout picture: which bitmap of the resource
// library each layer draws for each key, and where. The bitmap ids and the
// places follow the artwork (outside/pxlres/pictures/layout.pic): the sheet
// lies upright at (34, 8), 40 x 56, or turned at (26, 16), 56 x 40, and most
// parts are drawn for one of the two and placed on it. A change of the
// artwork changes these values with it; the keys of the tables and which
// setting chooses which table stay.

#include <array>

#include "pictures/layout_picture.h"

namespace {

// ---- Places ---------------------------------------------------------------------

struct Box {
  int x, y, w, h;
};
constexpr Box kSheet[2] = {{34, 8, 40, 56}, {26, 16, 56, 40}};  // upright, turned

// Part A of layers 0, 1, 4, 5, 6 and 8 is drawn 5 pixels right and down of
// its placement; every other part at its placement.
constexpr int kShifted = 5;

constexpr DWORD Placement(int x, int y, int offset) {
  return static_cast<DWORD>(x - offset + 13) | static_cast<DWORD>(y - offset + 13) << 8;
}
constexpr PICTUREPARTSIDE Part(DWORD id, int x, int y, int offset) { return {id, Placement(x, y, offset), 0, 0}; }
constexpr PICTUREPARTSIDE Cut(DWORD id, int x, int y, int offset, int sx, int sy, int sw, int sh) {
  return {id, Placement(x, y, offset) | static_cast<DWORD>(sx) << 16,
          static_cast<DWORD>(sy) | static_cast<DWORD>(sw) << 16, static_cast<DWORD>(sh)};
}
constexpr PICTUREPARTSIDE kNoPart{};
constexpr PICTUREPART kEnd{kPartTableEnd, {}, {}};

// A table of the upright and the turned sheet (keys 0 and 1): bitmaps at
// the sheet's corner moved by (dx, dy).
constexpr std::array<PICTUREPART, 3> OnSheet(DWORD upright, DWORD turned, int offset, int dx = 0, int dy = 0) {
  return {{{0, Part(upright, kSheet[0].x + dx, kSheet[0].y + dy, offset), kNoPart},
           {1, Part(turned, kSheet[1].x + dx, kSheet[1].y + dy, offset), kNoPart},
           kEnd}};
}
// Two fixed places for the upright and the turned sheet.
constexpr std::array<PICTUREPART, 3> AtPlaces(DWORD upright, int ux, int uy, DWORD turned, int tx, int ty) {
  return {{{0, Part(upright, ux, uy, 0), kNoPart}, {1, Part(turned, tx, ty, 0), kNoPart}, kEnd}};
}
// Pages of portrait, landscape and turned landscape pages (bitmaps base,
// base + 1, base + 2) keyed by the turned sheet (1) and the turn of
// landscape pages (2): `turnedIsLandscape` says which pages a turned
// sheet carries.
constexpr std::array<PICTUREPART, 5> PagesByKey(DWORD base, int offset, int dx, int dy, bool turnedIsLandscape) {
  std::array<PICTUREPART, 5> t{};
  for (DWORD k = 0; k < 4; ++k) {
    const bool turned = (k & 1) != 0, landscape = turned == turnedIsLandscape;
    const DWORD v = !landscape ? 0 : (k & 2) != 0 ? 2 : 1;
    const Box& s = kSheet[turned ? 1 : 0];
    t[k] = {k, Part(base + v, s.x + dx, s.y + dy, offset), kNoPart};
  }
  t[4] = kEnd;
  return t;
}
// The same with the duplex side setting's keys (4 and 8) repeating 0-3.
constexpr std::array<PICTUREPART, 13> PagesBySideKey(DWORD base, bool turnedIsLandscape) {
  const auto four = PagesByKey(base, kShifted, 0, 0, turnedIsLandscape);
  std::array<PICTUREPART, 13> t{};
  for (DWORD k = 0; k < 12; ++k) {
    t[k] = four[k & 3];
    t[k].key = k;
  }
  t[12] = kEnd;
  return t;
}

// ---- Layer 0: copies stacked behind the sheet --------------------------------------

// Stack bitmaps: 1610 + direction * 8 + kind * 2 + turned, the direction
// towards the bin (0 up right, 1 up left, 2 down right), the kind 0 sheets,
// 1 transparencies, 2 with blank and 3 with printed slip sheets.
constexpr std::array<PICTUREPART, 3> Stack(int direction, int kind) {
  const int dx = direction == 1 ? -4 : 0, dy = direction == 2 ? 0 : -4;
  const DWORD base = static_cast<DWORD>(1610 + direction * 8 + kind * 2);
  return OnSheet(base, base + 1, kShifted, dx, dy);
}
// By bin (any other, 13, 16 or 17) and case (sheets; transparencies;
// with blank slip sheets; with printed ones; printed with turned pages).
constexpr std::array<PICTUREPART, 3> kBase[3][5] = {
    {Stack(0, 0), Stack(0, 1), Stack(0, 2), Stack(0, 3), Stack(0, 3)},
    {Stack(1, 0), Stack(1, 1), Stack(1, 2), Stack(1, 3), Stack(1, 3)},
    {Stack(2, 0), Stack(2, 1), Stack(2, 2), Stack(2, 3), Stack(2, 3)},
};
// Posters: 1540 + (size * 3 + kind) * 2 + turned (sizes 2, 3, 4; kinds
// sheets, transparencies, with slip sheets).
constexpr std::array<PICTUREPART, 3> PosterStack(int size, int kind) {
  const DWORD base = static_cast<DWORD>(1540 + (size * 3 + kind) * 2);
  return OnSheet(base, base + 1, kShifted, 0, -4);
}
constexpr std::array<PICTUREPART, 3> kPosterBase[3][3] = {
    {PosterStack(0, 0), PosterStack(0, 1), PosterStack(0, 2)},
    {PosterStack(1, 0), PosterStack(1, 1), PosterStack(1, 2)},
    {PosterStack(2, 0), PosterStack(2, 1), PosterStack(2, 2)},
};
constexpr auto kBookletBase = OnSheet(1640, 1641, kShifted, 0, -4);

// ---- Layers 1 to 5 ----------------------------------------------------------------------

constexpr auto kCover = OnSheet(1660, 1661, kShifted, -2, -2);
constexpr auto kSectionsCover = OnSheet(1662, 1663, kShifted, -2, -2);

// Two-sided marks (keys 2-5: long edge, short edge; upright, turned), away
// from where the staples go.
constexpr std::array<PICTUREPART, 5> Duplex(int x, int y) {
  return {{{2, Part(1670, x, y, 0), kNoPart},
           {3, Part(1671, x, y, 0), kNoPart},
           {4, Part(1672, x, y, 0), kNoPart},
           {5, Part(1673, x, y, 0), kNoPart},
           kEnd}};
}
constexpr auto kDuplexTopRight = Duplex(90, 4);      // staples elsewhere
constexpr auto kDuplexBottomRight = Duplex(90, 56);  // staple at the top right (3)
constexpr auto kDuplexHighRight = Duplex(90, 16);    // staples at the bottom (5, 7, 8)
constexpr auto kDuplexTopLeft = Duplex(2, 4);        // two staples on the right (6)

constexpr auto kColourMark = AtPlaces(308, 4, 60, 313, 4, 60);
constexpr auto kBookletColourMark = AtPlaces(308, 88, 62, 313, 88, 60);

// Slip sheets (keys 0-3: turned sheet, turned landscape pages): the sheet
// under the page's sheet, and the tab that marks them on top.
constexpr std::array<PICTUREPART, 5> Slips(DWORD sheet, DWORD tab) {
  std::array<PICTUREPART, 5> t{};
  for (DWORD k = 0; k < 4; ++k) {
    const Box& s = kSheet[k & 1];
    t[k] = {k, Part(sheet + (k & 1), s.x - 3, s.y, kShifted), Part(tab, s.x - 6, s.y + 8, 0)};
  }
  t[4] = kEnd;
  return t;
}
constexpr auto kBlankSlips = Slips(1650, 1654);
constexpr auto kPrintedSlips = Slips(1652, 1655);

constexpr auto kPlainSheet = OnSheet(1600, 1601, kShifted);
constexpr auto kTransparencySheet = OnSheet(1602, 1603, kShifted);

// ---- Layers 6 and 8: the sheet's division and its pages ---------------------------

constexpr std::array<PICTUREPART, 3> kDivision[5] = {
    OnSheet(1680, 1681, kShifted), OnSheet(1682, 1683, kShifted), OnSheet(1684, 1685, kShifted),
    OnSheet(1686, 1687, kShifted), OnSheet(1688, 1689, kShifted)};

// The numbered pages of codes 1-10: 1800 + code * 3. The sheet is turned
// for the landscape pages of codes 3-6 and for the portrait pages of the
// others.
constexpr std::array<PICTUREPART, 13> NupPages(int code) {
  return PagesBySideKey(static_cast<DWORD>(1800 + code * 3), code >= 3 && code <= 6);
}
constexpr std::array<PICTUREPART, 13> kNupPages[10] = {NupPages(1), NupPages(2), NupPages(3), NupPages(4),
                                                       NupPages(5), NupPages(6), NupPages(7), NupPages(8),
                                                       NupPages(9), NupPages(10)};
constexpr auto kSinglePage = PagesByKey(1840, kShifted, 0, 0, true);
constexpr std::array<PICTUREPART, 5> kRepeat[5] = {
    PagesByKey(1850, kShifted, 0, 0, true), PagesByKey(1853, kShifted, 0, 0, true),
    PagesByKey(1856, kShifted, 0, 0, true), PagesByKey(1859, kShifted, 0, 0, true),
    PagesByKey(1862, kShifted, 0, 0, true)};
constexpr auto kBookletLeft = PagesByKey(1870, kShifted, 0, 0, true);
constexpr auto kBookletRight = PagesByKey(1873, kShifted, 0, 0, true);

// ---- Layers 12 to 14 -------------------------------------------------------------------

// Posters: 1900 + size * 12 + crop marks * 6 + transparency * 3, drawn 3
// pixels out of the sheet where the crop marks go.
constexpr std::array<PICTUREPART, 5> PosterTiles(int size, int crop, int transparency) {
  return PagesByKey(static_cast<DWORD>(1900 + size * 12 + crop * 6 + transparency * 3), 0, -3, -3, true);
}
constexpr std::array<PICTUREPART, 5> kPosterTiles[3][2][2] = {
    {{PosterTiles(0, 0, 0), PosterTiles(0, 0, 1)}, {PosterTiles(0, 1, 0), PosterTiles(0, 1, 1)}},
    {{PosterTiles(1, 0, 0), PosterTiles(1, 0, 1)}, {PosterTiles(1, 1, 0), PosterTiles(1, 1, 1)}},
    {{PosterTiles(2, 0, 0), PosterTiles(2, 0, 1)}, {PosterTiles(2, 1, 0), PosterTiles(2, 1, 1)}},
};

constexpr auto kWatermark = AtPlaces(1700, 43, 29, 1701, 43, 29);
constexpr auto kBookletWatermark = AtPlaces(5030, 47, 31, 5030, 47, 31);

// Staples, cut from bitmap 1960: across a left corner (/), across a right
// corner (\), two down an edge, two along an edge.
constexpr DWORD kStaples = 1960;
struct Glyph {
  int x, y, w, h;
};
constexpr Glyph kAcrossLeft{0, 0, 5, 5}, kAcrossRight{6, 0, 5, 5}, kTwoDown{12, 0, 2, 20}, kTwoAlong{0, 22, 20, 2};
// Positions 1 top left, 2 two at the top, 3 top right, 4 two on the left,
// 5 bottom left, 6 two on the right, 7 bottom right, 8 two at the bottom.
constexpr PICTUREPARTSIDE StapleOn(const Box& s, int position) {
  const int cx = s.x + s.w / 2 - 10, cy = s.y + s.h / 2 - 10;
  switch (position) {
    case 1: return Cut(kStaples, s.x + 2, s.y + 2, 0, kAcrossLeft.x, kAcrossLeft.y, kAcrossLeft.w, kAcrossLeft.h);
    case 2: return Cut(kStaples, cx, s.y + 2, 0, kTwoAlong.x, kTwoAlong.y, kTwoAlong.w, kTwoAlong.h);
    case 3: return Cut(kStaples, s.x + s.w - 7, s.y + 2, 0, kAcrossRight.x, kAcrossRight.y, kAcrossRight.w, kAcrossRight.h);
    case 4: return Cut(kStaples, s.x + 2, cy, 0, kTwoDown.x, kTwoDown.y, kTwoDown.w, kTwoDown.h);
    case 5: return Cut(kStaples, s.x + 2, s.y + s.h - 7, 0, kAcrossRight.x, kAcrossRight.y, kAcrossRight.w, kAcrossRight.h);
    case 6: return Cut(kStaples, s.x + s.w - 4, cy, 0, kTwoDown.x, kTwoDown.y, kTwoDown.w, kTwoDown.h);
    case 7: return Cut(kStaples, s.x + s.w - 7, s.y + s.h - 7, 0, kAcrossLeft.x, kAcrossLeft.y, kAcrossLeft.w, kAcrossLeft.h);
    default: return Cut(kStaples, cx, s.y + s.h - 4, 0, kTwoAlong.x, kTwoAlong.y, kTwoAlong.w, kTwoAlong.h);
  }
}
constexpr std::array<PICTUREPART, 3> Staple(int position) {
  return {{{0, StapleOn(kSheet[0], position), kNoPart}, {1, StapleOn(kSheet[1], position), kNoPart}, kEnd}};
}
constexpr std::array<PICTUREPART, 3> kStapleTables[8] = {Staple(1), Staple(2), Staple(3), Staple(4),
                                                         Staple(5), Staple(6), Staple(7), Staple(8)};

// ---- Composed parts ------------------------------------------------------------------

// The first record of the set with the key, else the default set's first.
bool Pick(const PICTUREPART* set, BYTE key, const PICTUREPART* fallback, PICTUREPART* out) {
  const PICTUREPART* found = FindPart(set, key);
  if (found == nullptr && fallback != nullptr && fallback->key != kPartTableEnd) found = fallback;
  if (found == nullptr) return false;
  *out = *found;
  return true;
}

// Sheets divided in columns x rows: a blank page in each cell. Plane 1
// portrait pages on the upright sheet, 2 landscape pages on it, 3 and 4
// the same on the turned sheet.
constexpr DWORD kFirstRowOfPlaneOne[6] = {1950, 4102, 4103, 4104, 4105, 4106};
constexpr std::array<PICTUREPART, 13> FlagSet() {
  std::array<PICTUREPART, 13> t{};
  for (DWORD k = 0; k < 12; ++k) {
    const Box& s = kSheet[(k & 2) != 0 ? 1 : 0];
    t[k] = {k, Part((k & 3) + 1, s.x, s.y, kShifted), kNoPart};
  }
  t[12] = kEnd;
  return t;
}
constexpr auto kFlagSet = FlagSet();

// The order arrows: 1880 + turned * 4 + order (across then down, down then
// across, across leftwards, down then leftwards); along one row 1888 and
// 1890 (leftwards), down one column 1892.
constexpr PICTUREPART Arrow(DWORD key, int order, int turned) {
  const Box& s = kSheet[turned];
  return {key, Part(static_cast<DWORD>(1880 + turned * 4 + order), s.x, s.y, 0), kNoPart};
}
constexpr PICTUREPART kGridOrderSet[] = {Arrow(0, 0, 0), Arrow(1, 0, 1), Arrow(2, 1, 0), Arrow(3, 1, 1), Arrow(4, 2, 0),
                                         Arrow(5, 2, 1), Arrow(8, 3, 0), Arrow(9, 3, 1), kEnd};
constexpr auto kRowOrderSet = OnSheet(1888, 1889, 0);
constexpr auto kRowLeftwardsOrderSet = OnSheet(1890, 1891, 0);
constexpr auto kColumnOrderSet = OnSheet(1892, 1893, 0);
constexpr std::array<PICTUREPART, 7> NupOrderSet(int order) {
  return {{Arrow(0, order, 0), Arrow(1, order, 1), Arrow(4, order, 0), Arrow(5, order, 1), Arrow(8, order, 0),
           Arrow(9, order, 1), kEnd}};
}
// Codes 11-18 in turn; code 11's set is also every other code's.
constexpr std::array<PICTUREPART, 7> kNupOrderSets[8] = {NupOrderSet(0), NupOrderSet(1), NupOrderSet(2), NupOrderSet(3),
                                                         NupOrderSet(0), NupOrderSet(1), NupOrderSet(2), NupOrderSet(3)};

// The document's pages beside the sheet: a blank page (portrait,
// landscape, portrait with landscape pages turned, landscape turned)
// behind, and in front the page that carries the count of pages a sheet.
constexpr DWORD kBlankPages[4] = {4176, 4151, 4183, 4194};
// Behind on the left or on the right of the sheet; the counted page lies
// in front, down and in towards the sheet.
constexpr int kLeftSide = 6, kRightSide = 88;
constexpr int BadgeY(bool turnedSheet) { return turnedSheet ? 36 : 28; }
constexpr std::array<PICTUREPART, 13> BadgeSet(int side, bool turnedIsLandscape) {
  std::array<PICTUREPART, 13> t{};
  for (DWORD k = 0; k < 12; ++k) {
    const bool turned = (k & 1) != 0;
    const bool landscape = turned == turnedIsLandscape;
    const DWORD blank = kBlankPages[(landscape ? 1 : 0) + ((k & 2) != 0 ? 2 : 0)];
    t[k] = {k, Part(blank, side, BadgeY(turned), 0), kNoPart};
  }
  t[12] = kEnd;
  return t;
}
// Columns by rows: by sheet (ITEMID 345 1 or other) and side (page orders
// 2 and 3 start on the right); the key's first bit is the orientation.
constexpr std::array<PICTUREPART, 13> GridBadgeSet(int side, bool turnedSheet) {
  std::array<PICTUREPART, 13> t{};
  for (DWORD k = 0; k < 12; ++k) {
    const DWORD blank = kBlankPages[(k & 1) + ((k & 2) != 0 ? 2 : 0)];
    t[k] = {k, Part(blank, side, BadgeY(turnedSheet), 0), kNoPart};
  }
  t[12] = kEnd;
  return t;
}
constexpr std::array<PICTUREPART, 13> kGridBadgeSets[2][2] = {
    {GridBadgeSet(kLeftSide, false), GridBadgeSet(kRightSide, false)},
    {GridBadgeSet(kLeftSide, true), GridBadgeSet(kRightSide, true)}};
// N-up codes 11-12, 13-14 (16 pages: landscape pages turn the sheet) and
// 15-16, 17-18 (32 pages: portrait pages turn it); the key's first bit is
// the turned sheet. Pages read from the right put the pages on the right.
constexpr std::array<PICTUREPART, 13> kNupBadgeSets[4] = {BadgeSet(kLeftSide, true), BadgeSet(kRightSide, true),
                                                          BadgeSet(kLeftSide, false), BadgeSet(kRightSide, false)};

// Page counts: {blank page, page with the count} pairs, ended by zeros.
struct IdPair {
  DWORD blank, counted;
};
using CountRow = std::array<IdPair, 5>;
constexpr CountRow CountedPages(DWORD portrait, DWORD landscape, DWORD portraitTurned, DWORD landscapeTurned) {
  return {{{4176, portrait}, {4151, landscape}, {4183, portraitTurned}, {4194, landscapeTurned}, {0, 0}}};
}
constexpr CountRow CountedFrom(DWORD first) { return CountedPages(first, first + 1, first + 2, first + 3); }
constexpr CountRow kSixteen = CountedPages(4147, 4148, 4190, 4191);
constexpr CountRow kThirtyTwo = CountedPages(629, 630, 631, 632);
// The counts a grid of 1 to 8 columns and rows can have; any other count
// shows the blank pages as they are.
constexpr struct {
  LONG count;
  CountRow pages;
} kGridCounts[] = {
    {2, CountedPages(4152, 4159, 4195, 4202)},
    {3, CountedFrom(4300)},  {4, CountedFrom(4304)},  {5, CountedFrom(4308)},  {6, CountedFrom(4312)},
    {8, CountedFrom(4316)},  {9, CountedFrom(4320)},  {10, CountedFrom(4324)}, {12, CountedFrom(4328)},
    {15, CountedFrom(4332)}, {16, CountedFrom(4336)}, {18, CountedFrom(4340)}, {20, CountedFrom(4344)},
    {24, CountedFrom(4348)}, {25, CountedFrom(4352)}, {30, CountedFrom(4356)}, {36, CountedFrom(4360)},
    {7, CountedFrom(4364)},  {14, CountedFrom(4368)}, {21, CountedFrom(4372)}, {28, CountedFrom(4376)},
    {32, kThirtyTwo},        {35, CountedFrom(4380)}, {40, CountedFrom(4384)}, {42, CountedFrom(4388)},
    {48, CountedFrom(4392)}, {49, CountedFrom(4396)}, {56, CountedFrom(4400)}, {64, CountedFrom(4404)},
};
constexpr CountRow kUncounted = CountedPages(4176, 4151, 4183, 4194);

const CountRow& GridCounts(LONG count) {
  for (const auto& row : kGridCounts)
    if (row.count == count) return row.pages;
  return kUncounted;
}

// Places swapped for the page with the count: {behind, in front}, as
// placement bytes (x + 13, y + 13), ended by a first place of (0, 0).
struct PlacePair {
  WORD first, second;
};
constexpr WORD Spot(int x, int y) { return static_cast<WORD>(Placement(x, y, 0)); }
// One row: side by side (the page behind shows on the left); one column:
// one above the other; several: diagonally.
constexpr int kRowLeft = 4, kRowRight = 86;
constexpr PlacePair kRowPlaces[] = {{Spot(4, 30), Spot(6, 30)},   {Spot(4, 34), Spot(6, 34)},
                                    {Spot(86, 30), Spot(88, 30)}, {Spot(86, 34), Spot(88, 34)},
                                    {0, 0}};
constexpr PlacePair kColumnPlaces[] = {{Spot(4, 8), Spot(4, 10)}, {Spot(4, 16), Spot(4, 18)}, {0, 0}};
constexpr PlacePair kGridPlaces[] = {{Spot(6, 28), Spot(4, 30)},   {Spot(6, 36), Spot(4, 38)},
                                     {Spot(88, 28), Spot(86, 30)}, {Spot(88, 36), Spot(86, 38)},
                                     {0, 0}};

void SwapPlace(PICTUREPARTSIDE* side, const PlacePair* pairs) {
  const WORD at = static_cast<WORD>(side->placement & 0xFFFF);
  for (const PlacePair* p = pairs; p->first != 0; ++p) {
    if (at == p->first || at == p->second) {
      side->placement = (side->placement & 0xFFFF0000u) | (at == p->first ? p->second : p->first);
      return;
    }
  }
}

void CountPages(PICTUREPART* part, const CountRow& row, const PlacePair* places) {
  for (PICTUREPARTSIDE* side : {&part->a, &part->b}) {
    if (side->id == 0) continue;
    for (const IdPair& pair : row) {
      if (pair.blank == 0) break;
      if (pair.blank == side->id) {
        side->id = pair.counted;
        break;
      }
    }
    SwapPlace(side, places);
  }
}

}  // namespace

// ---- Tables chosen by the settings --------------------------------------------------

const PICTUREPART* FindPart(const PICTUREPART* table, BYTE key) {
  for (const PICTUREPART* p = table; p != nullptr && p->key != kPartTableEnd; ++p)
    if (static_cast<BYTE>(p->key) == key) return p;
  return nullptr;
}

const PICTUREPART* BaseTable(LONG outputBin, bool transparency, bool slipSheets, LONG slipKind, bool turnLandscape) {
  const int bin = outputBin == 13 ? 1 : (outputBin == 16 || outputBin == 17) ? 2 : 0;
  int kind = 0;
  if (transparency) kind = !slipSheets ? 1 : slipKind == 0 ? 2 : turnLandscape ? 4 : 3;
  return kBase[bin][kind].data();
}

const PICTUREPART* PosterBaseTable(LONG posterSize, bool transparency, bool slipSheets) {
  const int size = posterSize == 3 ? 1 : posterSize == 4 ? 2 : 0;
  return kPosterBase[size][slipSheets ? 2 : transparency ? 1 : 0].data();
}

const PICTUREPART* BookletBaseTable() { return kBookletBase.data(); }
const PICTUREPART* BookletCoverTable(LONG sections) { return (sections != 0 ? kSectionsCover : kCover).data(); }

const PICTUREPART* DuplexTable(LONG staple) {
  if (staple == 3) return kDuplexBottomRight.data();
  if (staple == 5 || staple == 7 || staple == 8) return kDuplexHighRight.data();
  if (staple == 6) return kDuplexTopLeft.data();
  return kDuplexTopRight.data();
}

const PICTUREPART* ColourMarkTable(bool booklet) { return (booklet ? kBookletColourMark : kColourMark).data(); }
const PICTUREPART* SlipSheetTable(LONG slipKind) { return (slipKind == 1 ? kPrintedSlips : kBlankSlips).data(); }
const PICTUREPART* SheetTable(bool transparency) { return (transparency ? kTransparencySheet : kPlainSheet).data(); }

const PICTUREPART* DivisionTable(LONG nup) {
  if (nup >= 1 && nup <= 2) return kDivision[0].data();
  if (nup >= 3 && nup <= 6) return kDivision[1].data();
  if (nup >= 7 && nup <= 10) return kDivision[2].data();
  if (nup >= 11 && nup <= 14) return kDivision[3].data();
  if (nup >= 15 && nup <= 18) return kDivision[4].data();
  return nullptr;
}

const PICTUREPART* NupPagesTable(LONG nup) { return nup >= 1 && nup <= 10 ? kNupPages[nup - 1].data() : nullptr; }
const PICTUREPART* RepeatTable(LONG repeat) {
  return repeat >= 2 && repeat <= 6 ? kRepeat[repeat - 2].data() : kSinglePage.data();
}
const PICTUREPART* SinglePageTable() { return kSinglePage.data(); }
const PICTUREPART* BookletPagesTable(LONG binding) { return (binding == 1 ? kBookletRight : kBookletLeft).data(); }

const PICTUREPART* PosterTileTable(LONG posterSize, bool transparency, LONG cropMarks) {
  const int size = posterSize == 3 ? 1 : posterSize == 4 ? 2 : 0;
  return kPosterTiles[size][cropMarks != 0 ? 1 : 0][transparency ? 1 : 0].data();
}

const PICTUREPART* WatermarkTable(bool booklet) { return (booklet ? kBookletWatermark : kWatermark).data(); }
const PICTUREPART* StapleTable(LONG staple) { return staple >= 1 && staple <= 8 ? kStapleTables[staple - 1].data() : nullptr; }

DWORD GridPictureId(int plane, int rows, int columns) {
  if (plane < 1 || plane > 4 || rows < 1 || rows > kMostGridCells || columns < 1 || columns > kMostGridCells) return 0;
  // 7 or 8 of either: pictures of their own.
  if (rows > 6 || columns > 6) return static_cast<DWORD>(6200 + (plane - 1) * 64 + (rows - 1) * 8 + (columns - 1));
  if (plane == 1 && rows == 1) return kFirstRowOfPlaneOne[columns - 1];
  return static_cast<DWORD>(6000 + (plane - 1) * 36 + (rows - 1) * 6 + (columns - 1));
}

// ---- Composed parts -----------------------------------------------------------------

bool PickFlagPart(const LAYOUTSETTINGS& s, PICTUREPART* out) {
  // Only the columns-by-rows layout comes here, with 1-8 columns and rows.
  if (s.columns < 1 || s.columns > kMostGridCells || s.rows < 1 || s.rows > kMostGridCells) return false;
  BYTE key = 0;
  if (s.orientation != 1) key |= 1;
  if (s.sheetOrientation != 1) key |= 2;
  if (s.duplexSide == 1) key |= 4;
  if (s.duplexSide == 2) key |= 8;
  if (!Pick(kFlagSet.data(), key, kFlagSet.data(), out)) return false;
  for (PICTUREPARTSIDE* side : {&out->a, &out->b})
    if (side->id >= 1 && side->id <= 4)
      side->id = GridPictureId(static_cast<int>(side->id), static_cast<int>(s.rows), static_cast<int>(s.columns));
  return true;
}

bool BuildGridOrderPart(const LAYOUTSETTINGS& s, PICTUREPART* out) {
  BYTE f = s.sheetOrientation != 1 ? 1 : 0;
  if (s.columns > 1 && s.rows > 1) {
    if (s.pageOrder == 1) f |= 2;
    if (s.pageOrder == 2) f |= 4;
    if (s.pageOrder == 3) f |= 8;
    return Pick(kGridOrderSet, f, kGridOrderSet, out);
  }
  if (s.rows == 1) {
    // A page order above 3 is printed across (order 0): the set of 0 and 1.
    const PICTUREPART* set = s.pageOrder == 2 || s.pageOrder == 3 ? kRowLeftwardsOrderSet.data() : kRowOrderSet.data();
    return Pick(set, f, kRowOrderSet.data(), out);
  }
  return Pick(kColumnOrderSet.data(), f, kColumnOrderSet.data(), out);
}

bool BuildGridPagesPart(const LAYOUTSETTINGS& s, LONG pageCount, PICTUREPART* out) {
  BYTE key = 0;
  if (s.orientation != 1) key |= 1;
  if (s.turnLandscape != 0) key |= 2;
  if (s.duplexSide == 1) key |= 4;
  if (s.duplexSide == 2) key |= 8;
  const bool turnedSheet = s.sheetOrientation != 1;
  const bool rightSide = s.pageOrder == 2 || s.pageOrder == 3;
  const PICTUREPART* set = kGridBadgeSets[turnedSheet ? 1 : 0][rightSide ? 1 : 0].data();
  if (!Pick(set, key, kGridBadgeSets[0][0].data(), out)) return false;
  const PlacePair* places = kGridPlaces;
  if (s.rows == 1 && s.columns > 1) {
    places = kRowPlaces;
    if (s.pageOrder <= 3) {
      const WORD fixed = Spot(rightSide ? kRowRight : kRowLeft, turnedSheet ? 34 : 30);
      for (PICTUREPARTSIDE* side : {&out->a, &out->b}) side->placement = (side->placement & 0xFFFF0000u) | fixed;
    }
  } else if (s.columns == 1 && s.rows > 1) {
    places = kColumnPlaces;
    const WORD fixed = Spot(4, turnedSheet ? 16 : 8);
    for (PICTUREPARTSIDE* side : {&out->a, &out->b}) side->placement = (side->placement & 0xFFFF0000u) | fixed;
  }
  if (pageCount != 1) CountPages(out, GridCounts(pageCount), places);
  return true;
}

bool BuildNupOrderPart(const LAYOUTSETTINGS& s, BYTE key3, PICTUREPART* out) {
  BYTE key = key3 != 0 ? 1 : 0;
  if (s.duplexSide == 1) key |= 4;
  if (s.duplexSide == 2) key |= 8;
  const PICTUREPART* set = s.nup >= 11 && s.nup <= 18 ? kNupOrderSets[s.nup - 11].data() : kNupOrderSets[0].data();
  return Pick(set, key, kNupOrderSets[0].data(), out);
}

bool BuildNupPagesPart(const LAYOUTSETTINGS& s, BYTE key3, LONG pageCount, PICTUREPART* out) {
  BYTE key = key3 != 0 ? 1 : 0;
  if (s.turnLandscape != 0) key |= 2;
  if (s.duplexSide == 1) key |= 4;
  if (s.duplexSide == 2) key |= 8;
  int set = 0;
  if (s.nup == 13 || s.nup == 14) set = 1;
  if (s.nup == 15 || s.nup == 16) set = 2;
  if (s.nup == 17 || s.nup == 18) set = 3;
  if (!Pick(kNupBadgeSets[set].data(), key, kNupBadgeSets[0].data(), out)) return false;
  if (pageCount == 16) CountPages(out, kSixteen, kGridPlaces);
  if (pageCount == 32) CountPages(out, kThirtyTwo, kGridPlaces);
  return true;
}
