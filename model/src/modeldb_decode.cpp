// Decoders of the record types into MODELREC.
#include <atomic>
#include <cstring>

#include "model/modeldb.h"
#include "modeldb_format.h"
#include "modeldb_memory.h"
#include "modeldb_reader.h"

namespace modeldb {
namespace {

// n bytes at the cursor into a new block with zeros behind them that end
// both a byte text and a wide text, also when n is odd (a wide text value of
// a damaged file may stop half way through a character).
BYTE* Block(Reader& r, DWORD n) {
  // Once the reader has failed, nothing is read or allocated, so callers can chain reads and check
  // the status once at the end, as DecodeModelRecord does.
  if (!r.ok()) return nullptr;
  // A length beyond the bytes left is reported as MODEL_NOT_FOUND, the status this file uses for
  // any read past the data.
  if (n > r.left()) {
    r.Fail(MODEL_NOT_FOUND);
    return nullptr;
  }
  // The size adds two bytes, plus one for odd n: n = 5 gives 8 bytes, so a byte text ends at
  // offset 5 and a two-byte wide terminator fits at the even offsets 6 and 7.
  auto* block = static_cast<BYTE*>(Alloc(static_cast<std::size_t>(n) + 2 + (n & 1)));
  if (block == nullptr) {
    r.Fail(MODEL_NO_MEMORY);
    return nullptr;
  }
  r.Bytes(block, n);
  return block;
}

// Flips every bit of the n bytes in place; texts and blobs of a record are stored this way.
void Invert(BYTE* bytes, DWORD n) {
  for (DWORD i = 0; i < n; ++i) bytes[i] = static_cast<BYTE>(~bytes[i]);
}

// Inverted ANSI text of n bytes as new wide text (null for n = 0). Every
// decoded record has texts: short ones are inverted on the stack.
WCHAR* InvertedText(Reader& r, DWORD n) {
  // A length of 0 yields null without failing the reader, so an empty text reads as absent and
  // callers test for null.
  if (n == 0 || !r.ok()) return nullptr;
  if (n > r.left()) {
    r.Fail(MODEL_NOT_FOUND);
    return nullptr;
  }
  // Texts of up to 256 bytes are inverted in this stack buffer; longer ones go through a heap
  // block that is freed once converted.
  char small[256];
  BYTE* bytes = n <= sizeof small ? reinterpret_cast<BYTE*>(small) : Block(r, n);
  if (bytes == nullptr) return nullptr;
  // Block has already read the bytes and moved the cursor, so only the stack path reads them here.
  if (bytes == reinterpret_cast<BYTE*>(small)) r.Bytes(small, n);
  Invert(bytes, n);
  // The wide text is a new allocation owned by the caller; the inverted bytes are not needed after
  // this call.
  WCHAR* text = AnsiToWide(reinterpret_cast<const char*>(bytes), n);
  if (bytes != reinterpret_cast<BYTE*>(small)) Free(bytes);
  // n is above 0 here, so a null result is taken as lack of memory.
  if (text == nullptr) r.Fail(MODEL_NO_MEMORY);
  return text;
}

// A text is stored as a u16 byte count followed by that many inverted ANSI bytes.
WCHAR* Text(Reader& r) { return InvertedText(r, r.U16()); }

// Same u16-count layout as Text, but the inverted bytes are kept raw; on failure data stays null
// and size 0.
MODELBYTES InvertedBlob(Reader& r) {
  MODELBYTES out{};
  const WORD n = r.U16();
  if (n == 0) return out;
  out.data = Block(r, n);
  if (out.data) {
    Invert(out.data, n);
    out.size = n;
  }
  return out;
}

// n is read from the file by the caller just before; these bytes are kept as stored, not inverted.
MODELBYTES SizedBytes(Reader& r, DWORD n) {
  MODELBYTES out{};
  if (n == 0) return out;
  out.data = Block(r, n);
  if (out.data) out.size = n;
  return out;
}

MODELPAIR Pair(Reader& r) {
  MODELPAIR p{};
  p.a = r.U16();
  p.b = r.U16();
  return p;
}

// The u32 length that leads every list: the bytes of the rest of the list,
// which must lie inside the file. Returns the offset where the list ends.
DWORD ListEnd(Reader& r) {
  const DWORD length = r.U32();
  // A length below 2 cannot even hold the u16 count that follows, so it is refused along with one
  // that runs past the data.
  if (r.ok() && (length < 2 || length > r.left())) r.Fail(MODEL_NOT_FOUND);
  // 0 is returned on failure; callers check r.ok() before using the end.
  return r.ok() ? r.cursor() + length : 0;
}

void SkipList(Reader& r) {
  // Unlike ListEnd, the length is not checked here; it goes straight to r.Skip.
  const DWORD length = r.U32();
  r.Skip(length);
}

MODELIDLIST IdList(Reader& r) {
  MODELIDLIST list{};
  const DWORD end = ListEnd(r);
  const WORD count = r.U16();
  // When ListEnd failed, end is 0 but unused, since r.ok() is already false.
  if (!r.ok() || count == 0) return list;
  // Each id takes two bytes: a count of 3 needs 6 bytes before the end, which stops a large count
  // from allocating more than the list can hold.
  if (2u * count > end - r.cursor()) {
    r.Fail(MODEL_NOT_FOUND);
    return list;
  }
  list.ids = static_cast<WORD*>(Alloc(2u * count));
  if (list.ids == nullptr) {
    r.Fail(MODEL_NO_MEMORY);
    return list;
  }
  list.count = count;
  for (WORD i = 0; i < count; ++i) list.ids[i] = r.U16();
  return list;
}

// A bool is held as a 4-byte BOOL, whatever size the file states.
void BoolValue(Reader& r, MODELVALUE& v, bool true_when_any_bit) {
  // One byte is read, whatever size the value stated; v.size is then set to the size of a BOOL.
  const BYTE b = r.U8();
  if (!r.ok()) return;
  // The two extra bytes keep the trailing room every decoded value has.
  v.data = static_cast<BYTE*>(Alloc(sizeof(BOOL) + 2));
  if (v.data == nullptr) return r.Fail(MODEL_NO_MEMORY);
  // Value elements pass true and count any nonzero byte as true; option values pass false and
  // count only 1: byte 2 gives TRUE for an element and FALSE for an option.
  const BOOL value = true_when_any_bit ? b != 0 : b == 1;
  std::memcpy(v.data, &value, sizeof value);
  v.size = sizeof(BOOL);
}

void StoredValue(Reader& r, MODELVALUE& v, bool true_when_any_bit) {
  v.type = r.U8();
  v.size = r.U16();
  if (!r.ok()) return;
  // A bool's stated size is not used to read its bytes; BoolValue reads one byte.
  if (v.type == MODELVAL_BOOL) return BoolValue(r, v, true_when_any_bit);
  if (v.size == 0) return;
  v.data = Block(r, v.size);
  // A failed block leaves size 0 so that size and data agree.
  if (v.data == nullptr) v.size = 0;
}

// A value element: u16, operator, ITEMID, then the stored value.
void ValueElement(Reader& r, MODELVALUE& v, bool with_flag) {
  // The leading u16 is kept as read and not interpreted.
  v.unused = r.U16();
  v.op = r.U8();
  v.item = r.U16();
  StoredValue(r, v, true);
  // Only condition lists carry the trailing connective byte.
  if (with_flag) v.connective = r.U8();
}

MODELVALUELIST ValueList(Reader& r, bool with_flag) {
  MODELVALUELIST list{};
  const DWORD end = ListEnd(r);
  const WORD count = r.U16();
  if (!r.ok() || count == 0) return list;
  // Each element takes at least 8 bytes: refuse a count the list cannot hold
  // before allocating for it.
  if (8u * count > end - r.cursor()) {
    r.Fail(MODEL_NOT_FOUND);
    return list;
  }
  list.values = static_cast<MODELVALUE*>(Alloc(sizeof(MODELVALUE) * count));
  if (list.values == nullptr) {
    r.Fail(MODEL_NO_MEMORY);
    return list;
  }
  list.count = count;
  // The loop stops at the first element that fails.
  for (WORD i = 0; i < count && r.ok(); ++i) ValueElement(r, list.values[i], with_flag);
  // Elements may be longer than 8 bytes, so running past the list's end is only seen after reading
  // and is reported as MODEL_NOT_FOUND.
  if (r.ok() && r.cursor() > end) r.Fail(MODEL_NOT_FOUND);
  return list;
}

// No u32 length leads this list: a u16 count, then count u16 lengths, then the texts in that
// order.
MODELTEXTLIST TextList(Reader& r) {
  MODELTEXTLIST list{};
  const WORD count = r.U16();
  if (!r.ok() || count == 0) return list;
  if (2u * count > r.left()) {
    r.Fail(MODEL_NOT_FOUND);
    return list;
  }
  auto* lengths = static_cast<WORD*>(Alloc(2u * count));
  list.texts = static_cast<WCHAR**>(Alloc(sizeof(WCHAR*) * count));
  // Either allocation failing releases both and leaves the list empty with a null texts pointer.
  if (lengths == nullptr || list.texts == nullptr) {
    Free(lengths);
    Free(list.texts);
    list.texts = nullptr;
    r.Fail(MODEL_NO_MEMORY);
    return list;
  }
  list.count = count;
  for (WORD i = 0; i < count; ++i) lengths[i] = r.U16();
  // A length of 0 leaves that text null; a failed read ends the loop.
  for (WORD i = 0; i < count && r.ok(); ++i) list.texts[i] = InvertedText(r, lengths[i]);
  Free(lengths);
  return list;
}

// The two pairs of a type-17 record; identifier 0 names none.
void ResolvePairs(Reader& r, MODELFILE* named, MODELFILE* linked, WORD id, MODELPAIR* first,
                  MODELPAIR* second) {
  if (!r.ok() || id == 0) return;
  MODELREC* pairs = nullptr;
  // The pairs record is read with full FALSE, as only its two pairs are needed.
  WORD s = ReadModelRecordByKey(FALSE, named, linked, MODELREC_PAIRS, id, 0, &pairs);
  // Any failure to read the pairs record fails the whole decode with that status.
  if (s) return r.Fail(s);
  *first = pairs->pairs.first;
  *second = pairs->pairs.second;
  // The pairs were copied out by value, so the record can be freed here.
  FreeModelRecord(&pairs, -1);
}

void DecodeFields(Reader& r, bool full, MODELFILE* named, MODELFILE* linked, MODELREC& rec) {
  // Fields are read strictly in file order; full adds the id lists and large data that short reads
  // leave out.
  switch (rec.type) {
    case MODELREC_BITFEATURE:
    case MODELREC_FEATURE: {
      MODELFEATURE& f = rec.feature;
      f.text = Text(r);
      f.list_kind = r.U8();
      f.default_index = r.U16();
      f.range_id = r.U16();
      f.options = IdList(r);
      // The feature's lists are its last fields, so a short read just stops here without skipping
      // them.
      if (full) {
        f.constraints = IdList(r);
        f.main_constraints = IdList(r);
      }
      break;
    }
    case MODELREC_TRAY:
    case MODELREC_BIN: {
      MODELRANGE& g = rec.range;
      g.text = Text(r);
      g.pairs_id = r.U16();
      g.value = r.U16();
      if (full) g.papers = IdList(r);
      // The low and high pairs come from the pairs record named by pairs_id, read after this
      // record's own fields.
      ResolvePairs(r, named, linked, g.pairs_id, &g.low, &g.high);
      break;
    }
    case MODELREC_CONSTRAINT:
    case MODELREC_MAINCONSTRAINT: {
      MODELCONSTRAINT& c = rec.constraint;
      ValueElement(r, c.main, false);
      c.flags = r.U16();
      c.text = Text(r);
      c.conditions = ValueList(r, true);
      c.assignments = ValueList(r, false);
      break;
    }
    case MODELREC_PICTUREREF: {
      MODELPICTUREREF& p = rec.picture_ref;
      p.conditions = ValueList(r, true);
      p.x = r.U16();
      p.y = r.U16();
      p.picture_id = r.U16();
      break;
    }
    case MODELREC_PAPER: {
      MODELPAPER& p = rec.paper;
      p.text = Text(r);
      p.flag = r.U8();
      p.r1 = r.U16();
      p.r2 = r.U16();
      p.r3 = r.U16();
      p.extra1 = r.U16();
      p.extra2 = r.U16();
      // r1 fills pairs 0 and 1, r3 pairs 2 and 3, and r2 pairs 4 and 5, which is not the order the
      // ids were read in.
      ResolvePairs(r, named, linked, p.r1, &p.pairs[0], &p.pairs[1]);
      ResolvePairs(r, named, linked, p.r3, &p.pairs[2], &p.pairs[3]);
      ResolvePairs(r, named, linked, p.r2, &p.pairs[4], &p.pairs[5]);
      break;
    }
    case MODELREC_STRINGLIST: {
      MODELSTRINGLIST& s = rec.string_list;
      s.text = Text(r);
      s.text2 = Text(r);
      s.first = TextList(r);
      s.second = TextList(r);
      s.blob = InvertedBlob(r);
      s.extra1 = r.U16();
      s.extra2 = r.U16();
      // A block led by a u16 length is skipped unread.
      r.Skip(r.U16());
      // The data's u32 size is read only in a full read; the data is the record's last field.
      if (full) s.data = SizedBytes(r, r.U32());
      break;
    }
    case MODELREC_PICTURE: {
      MODELPICTURE& p = rec.picture;
      p.kind = r.U8();
      // Only picture kinds 1 and 2 are accepted.
      if (r.ok() && p.kind != 1 && p.kind != 2) return r.Fail(MODEL_BAD_ARGUMENT);
      p.extra1 = r.U16();
      p.extra2 = r.U16();
      r.Skip(r.U16());
      if (full) {
        p.total = r.U32();
        // T counts the embedded file's 14-byte header, which is skipped; the
        // data behind it must hold at least its 40-byte BITMAPINFOHEADER,
        // which every reader of the picture reads first.
        if (r.ok() && p.total < 14 + 40) return r.Fail(MODEL_NOT_FOUND);
        r.Skip(14);
        // total 54 yields exactly 40 bytes of bits, the size of the header that readers take
        // first.
        p.bits = SizedBytes(r, p.total - 14);
      }
      break;
    }
    case MODELREC_BITOPTION:
    case MODELREC_OPTION: {
      MODELOPTION& o = rec.option;
      o.text = Text(r);
      o.ref_type = r.U16();
      o.ref_id = r.U16();
      o.range_id = r.U16();
      if (full) {
        o.constraints = IdList(r);
        o.main_constraints = IdList(r);
      } else {
        // A short read must still step over both lists, because the stored value follows them.
        SkipList(r);
        SkipList(r);
      }
      // Option bools use the stricter rule: only a byte of 1 is true.
      StoredValue(r, o.value, false);
      break;
    }
    case MODELREC_TEXTPAIR: {
      MODELTEXTPAIR& t = rec.text_pair;
      t.extra = r.U16();
      t.conditions = ValueList(r, true);
      t.text = Text(r);
      t.text2 = Text(r);
      break;
    }
    case MODELREC_FLAGBLOB: {
      MODELFLAGBLOB& b = rec.flag_blob;
      b.conditions = ValueList(r, true);
      b.flag1 = r.U8();
      b.flag2 = r.U8();
      b.data = SizedBytes(r, r.U16());
      break;
    }
    case MODELREC_PAIRS:
      rec.pairs.first = Pair(r);
      rec.pairs.second = Pair(r);
      break;
    case MODELREC_BLOB:
      r.Skip(r.U16());
      if (full) rec.blob.data = SizedBytes(r, r.U32());
      break;
    case MODELREC_STRING: rec.string.text = Text(r); break;
    // Any type without a case here fails the decode with MODEL_BAD_ARGUMENT.
    default: r.Fail(MODEL_BAD_ARGUMENT); break;
  }
}

// ReadModelRecordText relies on this to know that a text comes straight after the 4 skipped bytes
// and the u16 id.
bool HasText(int type) {
  return (type >= MODELREC_BITFEATURE && type <= MODELREC_BIN) || type == MODELREC_PAPER ||
         type == MODELREC_STRINGLIST || type == MODELREC_BITOPTION || type == MODELREC_OPTION;
}

MODELFILE* Holder(BYTE selector, MODELFILE* named, MODELFILE* linked) {
  // MODEL_SELECT_NAMED picks the named file; any other selector picks the linked one.
  return selector == MODEL_SELECT_NAMED ? named : linked;
}
}  // namespace
}  // namespace modeldb

namespace {
// Counts the records allocated by DecodeModelRecord, including those whose decode then fails.
std::atomic<unsigned long long> g_decoded{0};
}  // namespace

// Relaxed order is enough: the counter orders no other data.
unsigned long long ModelRecordsDecoded() { return g_decoded.load(std::memory_order_relaxed); }

WORD DecodeModelRecord(BOOL full, MODELFILE* at, MODELFILE* named, MODELFILE* linked, int type,
                       MODELREC** out) {
  // *out is cleared first, so a caller sees null on every failure.
  if (out == nullptr) return MODEL_BAD_ARGUMENT;
  *out = nullptr;
  if (at == nullptr || named == nullptr || linked == nullptr) return MODEL_BAD_ARGUMENT;
  if (type < MODELREC_BITFEATURE || type > MODELREC_STRING) return MODEL_BAD_ARGUMENT;
  MODELREC* rec = AllocModelRecord(type);
  if (rec == nullptr) return MODEL_NO_MEMORY;
  // Counted before decoding, so failed decodes are counted too.
  g_decoded.fetch_add(1, std::memory_order_relaxed);
  modeldb::Reader r(at);
  // Four leading bytes before the u16 id are skipped unread.
  r.Skip(4);
  rec->id = r.U16();
  modeldb::DecodeFields(r, full != FALSE, named, linked, *rec);
  if (!r.ok() || (type == MODELREC_STRING && rec->string.text == nullptr)) {
    // A string record without text yields no record.
    FreeModelRecord(&rec, -1);
    return r.status();
  }
  *out = rec;
  return MODEL_OK;
}

WORD ReadModelRecordByKey(BOOL full, MODELFILE* named, MODELFILE* linked, int kind, WORD id,
                          WORD option_index, MODELREC** out) {
  if (out == nullptr) return MODEL_BAD_ARGUMENT;
  *out = nullptr;
  BYTE selector = 0;
  // LocateItemRecord sets the selector to say which of the two files holds the record.
  WORD s = LocateItemRecord(named, linked, MODEL_DIR_NAMED, kind, id, option_index, &selector);
  if (s) return s;
  // A nonzero option_index on a feature kind asks for that feature's option, decoded as type kind
  // + 10.
  const bool option =
      option_index != 0 && (kind == MODELREC_BITFEATURE || kind == MODELREC_FEATURE);
  s = DecodeModelRecord(full, modeldb::Holder(selector, named, linked), named, linked,
                        option ? kind + 10 : kind, out);
  // The selector is kept on the record so callers know which file it came from.
  if (!s && *out) (*out)->selector = selector;
  return s;
}

WORD ReadModelRecordByIndex(BOOL full, MODELFILE* named, MODELFILE* linked, int kind, WORD index,
                            MODELREC** out) {
  if (out == nullptr) return MODEL_BAD_ARGUMENT;
  *out = nullptr;
  BYTE selector = 0;
  // The same as ReadModelRecordByKey, but the record is found by position, and no option mapping
  // is done.
  WORD s = LocateModelRecord(MODEL_BY_INDEX, named, linked, MODEL_DIR_NAMED, kind, index, &selector);
  if (s) return s;
  s = DecodeModelRecord(full, modeldb::Holder(selector, named, linked), named, linked, kind, out);
  if (!s && *out) (*out)->selector = selector;
  return s;
}

WORD ReadModelRecordText(MODELFILE* at, int type, WCHAR** text) {
  if (text == nullptr) return MODEL_BAD_ARGUMENT;
  *text = nullptr;
  if (at == nullptr || !modeldb::HasText(type)) return MODEL_BAD_ARGUMENT;
  modeldb::Reader r(at);
  // The same prefix that DecodeModelRecord reads: 4 bytes, then the u16 id.
  r.Skip(4 + 2);
  *text = modeldb::Text(r);
  if (!r.ok()) {
    // On failure a partly read text is freed, so only a complete text is returned.
    modeldb::Free(*text);
    *text = nullptr;
    return r.status();
  }
  // A text of length 0 comes back null and is reported as MODEL_NOT_FOUND.
  return *text ? MODEL_OK : MODEL_NOT_FOUND;
}

WORD ReadModelBitmap(MODELFILE* named, MODELFILE* linked, BYTE** bits, DWORD* size) {
  if (bits == nullptr || size == nullptr) return MODEL_BAD_ARGUMENT;
  *bits = nullptr;
  *size = 0;
  if (named == nullptr || linked == nullptr) return MODEL_BAD_ARGUMENT;
  modeldb::Reader r(named);
  // The named file holds the model's picture id at a fixed offset.
  r.SeekTo(modeldb::kPictureIdOffset);
  const WORD id = r.U16();
  if (!r.ok()) return r.status();
  return ReadModelPictureBits(named, linked, id, bits, size);
}

WORD ReadModelPictureBits(MODELFILE* named, MODELFILE* linked, WORD id, BYTE** bits, DWORD* size) {
  if (bits == nullptr || size == nullptr) return MODEL_BAD_ARGUMENT;
  *bits = nullptr;
  *size = 0;
  MODELREC* picture = nullptr;
  // A full read is needed, because a picture's bits are read only when full is set.
  WORD s = ReadModelRecordByKey(TRUE, named, linked, MODELREC_PICTURE, id, 0, &picture);
  if (s) return s;
  if (picture->picture.bits.data == nullptr) {
    FreeModelRecord(&picture, -1);
    return MODEL_NOT_FOUND;
  }
  // The bits pass to the caller.
  *bits = picture->picture.bits.data;
  *size = picture->picture.bits.size;
  // Emptying the field before FreeModelRecord stops the record from holding the block the caller
  // now owns.
  picture->picture.bits = MODELBYTES{};
  FreeModelRecord(&picture, -1);
  return MODEL_OK;
}
