// String objects: the positioned glyphs of one text call, handed to the
// driver whole or in batches of a set size, and the glyph sets of code
// pages.
#include <atomic>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>
#include <utility>

#include "gdi/engine_text.h"

namespace gdi {
namespace {

// Owns everything a STROBJ handed to a driver points at: the copied text, the glyph positions,
// and, when bits were asked for, one GLYPHDEF and one copy of the glyph bits per glyph. so is the
// first member, which is what lets Of turn the driver's STROBJ pointer back into this record.
struct EngineString {
  STROBJ so{};
  std::u16string text;
  std::vector<GLYPHPOS> positions;
  std::vector<GLYPHDEF> defs;
  std::vector<std::vector<BYTE>> bits;
  // Glyphs per STROBJ_bEnum call; 0 means the whole string is shown at once through so.pgp.
  ULONG batch = 0;
  ULONG next = 0;  // first glyph of the next batch
};

// Counts string objects made and not yet deleted, over all threads.
std::atomic<std::size_t> g_liveStrings{0};

// Valid only for a STROBJ that CreateStringObject returned.
EngineString* Of(STROBJ* pstro) { return reinterpret_cast<EngineString*>(pstro); }
static_assert(offsetof(EngineString, so) == 0);

// String objects given back, kept with the room of their arrays for the
// next text calls of the thread: a page of text makes and ends one a line.
class Spares {
 public:
  ~Spares() {
    for (EngineString* s : kept_) delete s;
  }
  // Reuses the most recently given-back object when there is one, so its text and positions keep
  // the room they already have.
  EngineString* Take() {
    if (kept_.empty()) return new EngineString;
    EngineString* s = kept_.back();
    kept_.pop_back();
    return s;
  }
  // Keeps at most kMost (4) objects and deletes any beyond that. text and positions are not
  // cleared here, because the next CreateStringObject overwrites them with assign and resize.
  void Give(EngineString* s) {
    if (kept_.size() >= kMost) {
      delete s;
      return;
    }
    s->so = {};
    s->defs.clear();
    s->bits.clear();
    s->batch = s->next = 0;
    kept_.push_back(s);
  }

 private:
  static constexpr std::size_t kMost = 4;
  std::vector<EngineString*> kept_;
};
thread_local Spares t_spares;

}  // namespace

// Returns null for empty text, for a position count that differs from the text length, or for a
// glyph list that is neither empty nor of that length. With no glyph list, each glyph comes from
// GlyphOf for its character.
STROBJ* CreateStringObject(FONTOBJ* pfo, const StringSpec& spec) {
  const size_t n = spec.text.size();
  if (n == 0 || spec.positions.size() != n || (!spec.glyphs.empty() && spec.glyphs.size() != n)) return nullptr;
  EngineString* s = t_spares.Take();
  s->text.assign(spec.text);
  s->positions.resize(n);
  if (spec.withBits) s->defs.resize(n);
  for (size_t i = 0; i < n; ++i) {
    GLYPHPOS& gp = s->positions[i];
    gp.hg = spec.glyphs.empty() ? GlyphOf(pfo, s->text[i]) : spec.glyphs[i];
    gp.ptl = spec.positions[i];
    gp.pgdf = nullptr;
    if (spec.withBits) {
      HGLYPH hg = gp.hg;
      GLYPHDATA* gd = nullptr;
      // Asks the font for one glyph's bits; if that fails, pgdf stays null for this glyph.
      if (FONTOBJ_cGetGlyphs(pfo, FO_GLYPHBITS, 1, &hg, reinterpret_cast<PVOID*>(&gd)) == 1) {
        const GLYPHBITS* gb = gd->gdf.pgb;
        // Copies the header up to aj, then rows of whole bytes, then one more byte; for example cx
        // 10 and cy 3 give 2 bytes a row, 6 bytes in all, plus 1.
        const size_t size = offsetof(GLYPHBITS, aj) + size_t((gb->sizlBitmap.cx + 7) / 8) * gb->sizlBitmap.cy + 1;
        s->bits.emplace_back(reinterpret_cast<const BYTE*>(gb), reinterpret_cast<const BYTE*>(gb) + size);
        s->defs[i].pgb = reinterpret_cast<GLYPHBITS*>(s->bits.back().data());
        gp.pgdf = &s->defs[i];
      }
    }
  }
  s->so.cGlyphs = ULONG(n);
  s->so.flAccel = spec.accel;
  s->so.ulCharInc = spec.charInc;
  s->so.pwszOrg = reinterpret_cast<LPWSTR>(s->text.data());
  // With a batch size, pgp is null, so the driver has to walk the glyphs with STROBJ_bEnum.
  s->so.pgp = spec.batch == 0 ? s->positions.data() : nullptr;
  s->batch = spec.batch;
  ++g_liveStrings;
  return &s->so;
}

void DeleteStringObject(STROBJ* pstro) {
  if (!pstro) return;
  // The spares are per thread, so the object joins the list of whichever thread deletes it.
  t_spares.Give(Of(pstro));
  --g_liveStrings;
}

std::size_t LiveStringObjects() { return g_liveStrings.load(); }

}  // namespace gdi

void STROBJ_vEnumStart(STROBJ* pstro) {
  if (pstro) gdi::Of(pstro)->next = 0;
}

// Hands out up to batch glyphs from next and returns TRUE while glyphs remain. For 10 glyphs in
// batches of 4 the calls give 4 (TRUE), 4 (TRUE), 2 (FALSE), and later calls give 0 with a null
// pointer.
BOOL STROBJ_bEnum(STROBJ* pstro, ULONG* pc, PGLYPHPOS* ppgpos) {
  if (!pstro || !pc || !ppgpos) return FALSE;
  gdi::EngineString* s = gdi::Of(pstro);
  const ULONG total = ULONG(s->positions.size());
  const ULONG step = s->batch ? s->batch : total;
  const ULONG first = s->next;
  const ULONG count = first < total ? std::min(step, total - first) : 0;
  *pc = count;
  *ppgpos = count ? s->positions.data() + first : nullptr;
  s->next = first + count;
  return s->next < total;
}

// The first argument is not read. A count outside 1..0x10000, or a range that passes 0xFFFF, gives
// null. The set is one calloc block: the header, then one handle per character equal to its code,
// in a single run; 32 and 96 give handles 32..127.
FD_GLYPHSET* EngComputeGlyphSet(INT, INT nFirstChar, INT cChars) {
  if (cChars <= 0 || cChars > 0x10000 || nFirstChar < 0 || nFirstChar + cChars > 0x10000) return nullptr;
  const size_t head = sizeof(FD_GLYPHSET), size = head + sizeof(HGLYPH) * size_t(cChars);
  auto* gs = static_cast<FD_GLYPHSET*>(std::calloc(1, size));
  if (!gs) return nullptr;
  gs->cjThis = ULONG(size);
  gs->cGlyphsSupported = ULONG(cChars);
  gs->cRuns = 1;
  auto* handles = reinterpret_cast<HGLYPH*>(reinterpret_cast<BYTE*>(gs) + head);
  for (INT i = 0; i < cChars; ++i) handles[i] = HGLYPH(nFirstChar + i);
  gs->awcrun[0] = {WCHAR(nFirstChar), USHORT(cChars), handles};
  return gs;
}

// Matches the calloc of EngComputeGlyphSet.
void EngFreeGlyphSet(FD_GLYPHSET* pgs) { std::free(pgs); }
