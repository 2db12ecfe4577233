// Reading a TrueType file in place: the directory (of one member of a
// collection), the header tables for the printer's rasteriser, glyphs,
// metrics, composite components and vertical substitutes. Offsets come
// from the file and are trusted nowhere: each read is checked first.
#include "fonts/truetype_file.h"

#include <algorithm>
#include <cstring>

namespace {

// Only these tags are copied into the view; any other table in the directory is skipped. The 18
// tags leave one of the TT_MAX_TABLES slots for the end marker.
constexpr DWORD kRecordedTags[] = {
    TtTag("cmap"), TtTag("cvt "), TtTag("fpgm"), TtTag("glyf"), TtTag("GSUB"), TtTag("head"),
    TtTag("hhea"), TtTag("hmtx"), TtTag("loca"), TtTag("maxp"), TtTag("mort"), TtTag("name"),
    TtTag("OS/2"), TtTag("PCLT"), TtTag("post"), TtTag("prep"), TtTag("vhea"), TtTag("vmtx")};

// Whether [offset, offset + length) lies inside a block of `size` bytes.
bool Inside(DWORD size, DWORD offset, DWORD length) { return offset <= size && length <= size - offset; }

// A table's bytes as a bounded view.
struct Span {
  const BYTE* p = nullptr;
  DWORD n = 0;
  bool Has(DWORD offset, DWORD length) const { return Inside(n, offset, length); }
  WORD U16(DWORD at) const { return ReadU16(p + at); }
  DWORD U32(DWORD at) const { return ReadU32(p + at); }
};

// A tag the view does not hold gives a null pointer and length 0, so every Has with a nonzero
// length fails on it.
Span Table(const TTFILE* tt, DWORD tag) {
  Span s;
  FindTable(tt, tag, &s.p, &s.n);
  return s;
}

// The directory at `at`: its table count, when the whole directory and
// every table it names lie inside the file.
bool DirectoryFits(const BYTE* file, DWORD size, DWORD at, WORD* count) {
  // The 12-byte directory header holds the table count at byte 4, followed by 16-byte records
  // (tag, checksum, offset at +8, length at +12).
  if (!Inside(size, at, 12)) return false;
  const WORD n = ReadU16(file + at + 4);
  if (!Inside(size, at + 12, DWORD(n) * 16)) return false;
  for (WORD i = 0; i < n; ++i) {
    const BYTE* r = file + at + 12 + i * 16;
    // Every table is checked against the file here, so later code can build a Span from a record's
    // offset and length without checking again.
    if (!Inside(size, ReadU32(r + 8), ReadU32(r + 12))) return false;
  }
  *count = n;
  return true;
}

// Whether a face name (UTF-16, NUL-terminated) equals a big-endian UTF-16
// string of `bytes` bytes, compared in full.
bool SameName(const WCHAR* face, const BYTE* s, DWORD bytes) {
  // Exactly bytes / 2 units are compared, and the face must end right there. "Ab" against 4 bytes
  // "Ab" matches; against 6 bytes "Abc" it fails at face[2] == 0.
  DWORD i = 0;
  for (; i < bytes / 2; ++i) {
    if (face[i] == 0 || face[i] != WCHAR(ReadU16(s + 2 * i))) return false;
  }
  return face[i] == 0;
}

bool MemberHasName(const BYTE* file, DWORD size, DWORD dir, const WCHAR* face) {
  WORD tables = 0;
  if (!DirectoryFits(file, size, dir, &tables)) return false;
  for (WORD t = 0; t < tables; ++t) {
    const BYTE* r = file + dir + 12 + t * 16;
    if (ReadU32(r) != TtTag("name")) continue;
    // This Span is safe to build because DirectoryFits has already bounded this record's table.
    const Span name{file + ReadU32(r + 8), ReadU32(r + 12)};
    if (!name.Has(0, 6)) continue;
    const WORD count = name.U16(2), strings = name.U16(4);
    // The name table holds the record count at 2, the string storage offset at 4, and 12-byte
    // records from byte 6. The scan stops at the first record that lies outside the table.
    for (WORD k = 0; k < count && name.Has(6 + k * 12u, 12); ++k) {
      const DWORD rec = 6 + k * 12u;
      // Only platform 3 (Windows) records with name ID 4 (full font name) are compared.
      if (name.U16(rec) != 3 || name.U16(rec + 6) != 4) continue;
      // A string's offset is relative to the string storage, so the stored base is added before
      // the bounds check.
      const DWORD length = name.U16(rec + 8), offset = DWORD(strings) + name.U16(rec + 10);
      if (name.Has(offset, length) && SameName(face, name.p + offset, length)) return true;
    }
  }
  return false;
}

}  // namespace

int SelectCollectionFont(const BYTE* file, DWORD size, const WCHAR* faceName, const BYTE** directory) {
  // A vertical request ("@Name") matches the member by its plain name.
  if (faceName[0] == u'@') ++faceName;
  if (!Inside(size, 0, 12)) return -1;
  const DWORD members = ReadU32(file + 8);
  // The member count is bounded by the offset slots (4 bytes each, from byte 12) that fit in the
  // file. Each member's directory is then checked in MemberHasName.
  if (members > (size - 12) / 4) return -1;
  for (DWORD m = 0; m < members; ++m) {
    const DWORD dir = ReadU32(file + 12 + 4 * m);
    if (MemberHasName(file, size, dir, faceName)) {
      *directory = file + dir;
      // The first member whose full name matches wins.
      return 0;
    }
  }
  return -1;
}

int ReadTrueTypeFile(const BYTE* file, DWORD size, const WCHAR* faceName, TTFILE* tt) {
  // Zeroed first, so a failed read leaves no stale pointers and bVertical stays 0 unless set
  // below.
  std::memset(tt, 0, sizeof(*tt));
  if (file == nullptr || faceName == nullptr || size < 12) return -1;
  tt->pFile = file;
  tt->cbFile = size;
  const BYTE* dir = file;
  if (ReadU32(file) == TtTag("ttcf")) {
    if (SelectCollectionFont(file, size, faceName, &dir) != 0) return -1;
    // A collection's view records the collection tag as its version, and that value goes into the
    // download header.
    tt->dwVersion = TtTag("ttcf");
  } else {
    tt->dwVersion = ReadU32(file);
  }
  WORD tables = 0;
  // The chosen directory and all its tables are bounded here, for a collection member as well as a
  // single face.
  if (!DirectoryFits(file, size, DWORD(dir - file), &tables)) return -1;
  tt->pDirectory = dir;
  DWORD n = 0;
  for (WORD i = 0; i < tables && n < TT_MAX_TABLES; ++i) {
    const BYTE* r = dir + 12 + i * 16;
    const DWORD tag = ReadU32(r);
    if (std::find(std::begin(kRecordedTags), std::end(kRecordedTags), tag) == std::end(kRecordedTags)) continue;
    // The reserved field is always 0; data and length come from a record DirectoryFits has
    // checked.
    tt->aTables[n++] = {tag, 0, file + ReadU32(r + 8), ReadU32(r + 12)};
  }
  if (n < TT_MAX_TABLES) tt->aTables[n].tag = TT_END_TAG;

  const Span maxp = Table(tt, TtTag("maxp")), hhea = Table(tt, TtTag("hhea")), head = Table(tt, TtTag("head"));
  // These are the glyph count (maxp +4), the long horizontal metric count (hhea +34) and the loca
  // format (head +50). A file too short to hold any of them is refused.
  if (!maxp.Has(4, 2) || !hhea.Has(34, 2) || !head.Has(50, 2)) return -1;
  tt->wNumGlyphs = maxp.U16(4);
  tt->wNumHMetrics = hhea.U16(34);
  tt->wLocFormat = head.U16(50);
  // Outlines come from loca/glyf with hmtx metrics: a face without them
  // (outlines of the other flavour) cannot be downloaded as TrueType.
  const Span loca = Table(tt, TtTag("loca")), glyf = Table(tt, TtTag("glyf")), hmtx = Table(tt, TtTag("hmtx"));
  if (!loca.p || !glyf.p || !hmtx.p) return -1;
  // A "@" face without both vmtx and a long-enough vhea is silently read as horizontal.
  if (faceName[0] == u'@') {
    const Span vhea = Table(tt, TtTag("vhea")), vmtx = Table(tt, TtTag("vmtx"));
    if (vmtx.p && vhea.Has(34, 2)) {
      tt->wNumVMetrics = vhea.U16(34);
      tt->bVertical = 1;
    }
  }
  return 0;
}

int FindTable(const TTFILE* tt, DWORD tag, const BYTE** data, DWORD* length) {
  *data = nullptr;
  *length = 0;
  // A linear scan that stops at the end marker or the last slot and returns the first match.
  for (DWORD i = 0; i < TT_MAX_TABLES && tt->aTables[i].tag != TT_END_TAG; ++i) {
    if (tt->aTables[i].tag == tag) {
      *data = tt->aTables[i].data;
      *length = tt->aTables[i].length;
      return 0;
    }
  }
  return -1;
}

int FindTableRounded(const TTFILE* tt, DWORD tag, const BYTE** data, DWORD* length) {
  if (FindTable(tt, tag, data, length) != 0) return -1;
  *length = (*length + 3) & ~3u;
  return 0;
}

DWORD TableChecksum(const BYTE* data, DWORD length) {
  DWORD sum = 0;
  // Whole words are read up to the rounded length, so a length of 5 reads bytes 0 to 7.
  for (DWORD i = 0; i < ((length + 3) & ~3u); i += 4) sum += ReadU32(data + i);
  return sum;
}

int BuildTrueTypeFontHeader(const TTFILE* tt, WORD symbolSet, WORD capacity, std::vector<BYTE>* out) {
  static constexpr DWORD kHeaderTables[] = {TtTag("cvt "), TtTag("fpgm"), TtTag("gdir"), TtTag("head"),
                                            TtTag("maxp"), TtTag("prep")};
  DWORD n = 0;
  for (DWORD tag : kHeaderTables) {
    const BYTE* p;
    DWORD len;
    // The first pass sums the rounded lengths of the tables present. gdir adds no data, and
    // overflow past 0x7FFFFFFF is refused.
    if (tag != TtTag("gdir") && FindTableRounded(tt, tag, &p, &len) == 0) {
      if (n > 0x7FFFFFFFu - len) return -1;
      n += len;
    }
  }
  if (n > 0x7FFFFFFFu - 128) return -1;
  // The 128 spare bytes cover the 14-byte header, the 12-byte offset table, six 16-byte records
  // and the 6 closing bytes. The buffer is zero-filled, so padding and unused records read as
  // zero.
  out->assign(n + 128, 0);
  BYTE* h = out->data();
  auto put16 = [](BYTE* p, DWORD v) { p[0] = BYTE(v >> 8), p[1] = BYTE(v); };
  auto put32 = [](BYTE* p, DWORD v) { p[0] = BYTE(v >> 24), p[1] = BYTE(v >> 16), p[2] = BYTE(v >> 8), p[3] = BYTE(v); };
  put16(h + 2, symbolSet);
  h[4] = 1;
  put16(h + 6, capacity);
  h[8] = 'G';
  h[9] = 'T';
  put32(h + 10, 108 + n);
  BYTE* gt = h + 14;
  put32(gt, tt->dwVersion);
  // These are six tables, then searchRange 64, entrySelector 2 and rangeShift 32, the
  // binary-search values for a count of 6.
  put16(gt + 4, 6);
  put16(gt + 6, 64);
  put16(gt + 8, 2);
  put16(gt + 10, 32);
  DWORD record = 12, at = 108;
  for (DWORD tag : kHeaderTables) {
    BYTE* r = gt + record;
    // gdir gets a record holding only its tag; its checksum, offset and length stay zero.
    if (tag == TtTag("gdir")) {
      put32(r, tag);
      record += 16;
      continue;
    }
    const BYTE* p;
    DWORD len;
    // An absent table gets no record, and later records move up, so unused record slots fall at
    // the end.
    if (FindTable(tt, tag, &p, &len) != 0) continue;
    std::memcpy(gt + at, p, len);
    put32(r, tag);
    // The checksum runs over the copied bytes plus the zero padding of the buffer, which
    // TableChecksum requires.
    put32(r + 4, TableChecksum(gt + at, len));
    put32(r + 8, at);
    put32(r + 12, len);
    at += (len + 3) & ~3u;
    record += 16;
  }
  // The closing bytes follow the last table's padded data. The resize trims the buffer to 14 + at
  // + 6, which is never more than its size since at <= 108 + n.
  BYTE* null = gt + at;
  null[0] = 0xFF;
  null[1] = 0xFF;
  out->resize(14 + at + 6);
  return 0;
}

int ReadGlyphData(const TTFILE* tt, WORD glyph, const BYTE** data, DWORD* length) {
  *data = nullptr;
  *length = 0;
  if (glyph >= tt->wNumGlyphs) return -1;
  const Span loca = Table(tt, TtTag("loca")), glyf = Table(tt, TtTag("glyf"));
  if (!loca.p || !glyf.p) return -1;
  DWORD start, end;
  // Long loca holds 4-byte offsets, and both this entry and the next are needed. Short loca holds
  // halved offsets: glyph 3 reads entries 10 and 14, giving bytes 20 to 28.
  if (tt->wLocFormat != 0) {
    if (!loca.Has(DWORD(glyph) * 4, 8)) return -1;
    start = loca.U32(glyph * 4u);
    end = loca.U32(glyph * 4u + 4);
  } else {
    if (!loca.Has(DWORD(glyph) * 2, 4)) return -1;
    start = loca.U16(glyph * 2u) * 2u;
    end = loca.U16(glyph * 2u + 2) * 2u;
  }
  // An entry whose end is before its start is refused. An equal pair is an empty glyph, returned
  // as null with length 0.
  if (end < start || !glyf.Has(start, end - start)) return -1;
  *length = end - start;
  *data = *length ? glyf.p + start : nullptr;
  return 0;
}

namespace {

// The {advance, side bearing} of a glyph from a metrics table with
// `longs` long entries followed by the side-bearing array.
int ReadMetrics(const TTFILE* tt, DWORD tag, WORD longs, WORD glyph, WORD* advance, SHORT* bearing) {
  const Span t = Table(tt, tag);
  if (!t.p || glyph >= tt->wNumGlyphs) return -1;
  DWORD pair = glyph;
  // With no long entries, every glyph reads entry 0.
  if (longs == 0) pair = 0;
  if (longs == 0 || tt->wNumGlyphs == longs || glyph < longs) {
    if (!t.Has(pair * 4, 4)) return -1;
    *advance = t.U16(pair * 4);
    *bearing = SHORT(t.U16(pair * 4 + 2));
    return 0;
  }
  // Past the long entries, the advance repeats the last one. The bearing sits 2 x (longs + glyph)
  // bytes in: with longs 10 and glyph 15, the advance comes from byte 36 and the bearing from byte
  // 50.
  const DWORD lastPair = (longs - 1u) * 4, lsb = 2u * (DWORD(longs) + glyph);
  if (!t.Has(lastPair, 4) || !t.Has(lsb, 2)) return -1;
  *advance = t.U16(lastPair);
  *bearing = SHORT(t.U16(lsb));
  return 0;
}

}  // namespace

int ReadHorizontalMetrics(const TTFILE* tt, WORD glyph, WORD* advance, SHORT* lsb) {
  return ReadMetrics(tt, TtTag("hmtx"), tt->wNumHMetrics, glyph, advance, lsb);
}

int ReadVerticalMetrics(const TTFILE* tt, WORD glyph, WORD* advance, SHORT* tsb) {
  return ReadMetrics(tt, TtTag("vmtx"), tt->wNumVMetrics, glyph, advance, tsb);
}

int ReadCompositeComponents(const BYTE* glyph, DWORD length, std::vector<WORD>* components) {
  components->clear();
  const Span g{glyph, length};
  // The 10-byte glyph header is skipped; components follow as flags, glyph id and arguments.
  DWORD at = 10;
  for (;;) {
    if (!g.Has(at, 4)) return -1;
    const WORD flags = g.U16(at);
    components->push_back(g.U16(at + 2));
    // Flag 0x0001 selects word arguments (4 bytes) over byte arguments (2). The scale that follows
    // is 2, 4 or 8 bytes by flag 0x0008, 0x0040 or 0x0080.
    at += 4 + ((flags & 0x0001) ? 4 : 2);
    if (flags & 0x0008) at += 2;
    else if (flags & 0x0040) at += 4;
    else if (flags & 0x0080) at += 8;
    // The loop stops when flag 0x0020 is clear, or with -1 at a truncated record. Ids already
    // found stay in the vector.
    if (!(flags & 0x0020)) return 0;
  }
}

namespace {

// The coverage index of a glyph, or -1.
long CoverageIndex(const Span& t, DWORD coverage, WORD glyph) {
  if (!t.Has(coverage, 4)) return -1;
  const WORD format = t.U16(coverage), count = t.U16(coverage + 2);
  if (format == 1) {
    if (!t.Has(coverage + 4, count * 2u)) return -1;
    for (WORD i = 0; i < count; ++i) {
      if (t.U16(coverage + 4 + i * 2u) == glyph) return i;
    }
  } else if (format == 2) {
    if (!t.Has(coverage + 4, count * 6u)) return -1;
    for (WORD i = 0; i < count; ++i) {
      const DWORD r = coverage + 4 + i * 6u;
      // In a range record (start, end, start index), range 100–110 with index 5 gives glyph 103
      // the index 8.
      if (glyph >= t.U16(r) && glyph <= t.U16(r + 2)) return long(t.U16(r + 4)) + (glyph - t.U16(r));
    }
  }
  return -1;
}

void ApplyGsubVertical(const Span& t, DWORD count, WORD* glyphs) {
  if (!t.Has(0, 10)) return;
  // The feature list offset is at 6 and the lookup list offset at 8. Only the first "vert" feature
  // is applied, and any damaged step ends the pass with glyphs left as they are.
  const DWORD features = t.U16(6), lookups = t.U16(8);
  if (!t.Has(features, 2)) return;
  const WORD nFeatures = t.U16(features);
  for (WORD f = 0; f < nFeatures; ++f) {
    const DWORD rec = features + 2 + f * 6u;
    if (!t.Has(rec, 6)) return;
    if (t.U32(rec) != TtTag("vert")) continue;
    const DWORD feature = features + t.U16(rec + 4);
    if (!t.Has(feature, 6) || t.U16(feature + 2) != 1) return;
    const WORD index = t.U16(feature + 4);
    if (!t.Has(lookups, 2) || index >= t.U16(lookups) || !t.Has(lookups + 2 + index * 2u, 2)) return;
    const DWORD lookup = lookups + t.U16(lookups + 2 + index * 2u);
    // The lookup must be of type 1 (single substitution) with exactly one subtable.
    if (!t.Has(lookup, 8) || t.U16(lookup) != 1 || t.U16(lookup + 4) != 1) return;
    const DWORD sub = lookup + t.U16(lookup + 6);
    if (!t.Has(sub, 6)) return;
    const WORD format = t.U16(sub);
    const DWORD coverage = sub + t.U16(sub + 2);
    for (DWORD i = 0; i < count; ++i) {
      const long k = CoverageIndex(t, coverage, glyphs[i]);
      if (k < 0) continue;
      if (format == 1) {
        // Format 1 adds a delta that wraps in 16 bits.
        glyphs[i] = WORD(glyphs[i] + t.U16(sub + 4));
      } else if (format == 2 && k < t.U16(sub + 4) && t.Has(sub + 6 + DWORD(k) * 2, 2)) {
        glyphs[i] = t.U16(sub + 6 + DWORD(k) * 2);
      }
    }
    return;
  }
}

}  // namespace

int ApplyVerticalSubstitution(const TTFILE* tt, DWORD count, WORD* glyphs) {
  const Span mort = Table(tt, TtTag("mort"));
  if (mort.p) {
    for (DWORD i = 0; i < count; ++i) {
      // mort takes precedence over GSUB. Pairs from byte 76 are scanned until a 0xFFFF entry or
      // the table's end, and the first matching pair replaces the glyph.
      for (DWORD at = 76; mort.Has(at, 4) && mort.U16(at) != 0xFFFF; at += 4) {
        if (mort.U16(at) == glyphs[i]) {
          glyphs[i] = mort.U16(at + 2);
          break;
        }
      }
    }
    return 0;
  }
  ApplyGsubVertical(Table(tt, TtTag("GSUB")), count, glyphs);
  return 0;
}
