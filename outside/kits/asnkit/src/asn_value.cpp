/*
 * Implements every ASN.1 kind with the single class CAsnValue, whose Shape, fixed by the type at
 * creation, decides which fields hold the content: number_ and high_ for numbers, and one
 * SmallVector store for either an octet kind's bytes or an object identifier's sub-identifiers.
 * Values are made alone through vrc::create or placed in a vrc::SharedBlock, and the destroying
 * delete hands the storage back to whichever of the two it came from. Text is parsed by
 * parse_dotted and parse_ipv4 and formatted in get_text. BER identifier contents go through
 * decode_subids, either straight into the value's own store when it has room for n + 1
 * sub-identifiers, or into a scratch array whose result is then assigned through the interface.
 */
#include "asnkit/asn_value.h"

#include <bit>
#include <cinttypes>
#include <cstdio>
#include <cstring>
#include <new>
#include <typeinfo>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "basekit/memory.h"
#include "small_vector.h"

using NVrcAsnValue::EAsnType;
using NVrcResult::ECode;

// Sets an identifier through its interface (any implementation).
static ECode vrc_asn_object_id_set_ber_through(IVrcAsnObjectID* oid, const uint8_t* contents, size_t n);

namespace {

// Groups the kinds by how they are stored; kEmpty covers NULL, the three exceptions and any tag
// not listed.
enum class Shape { kSigned, kUnsigned, kCounter64, kOctets, kObjectId, kEmpty };

Shape shape_of(EAsnType t) {
  switch (t) {
    case NVrcAsnValue::eInteger: return Shape::kSigned;
    case NVrcAsnValue::eCounter: case NVrcAsnValue::eGauge: case NVrcAsnValue::eTimeTicks:
      return Shape::kUnsigned;
    case NVrcAsnValue::eCounter64: return Shape::kCounter64;
    case NVrcAsnValue::eOctetString: case NVrcAsnValue::eOpaque: case NVrcAsnValue::eIpAddress:
      return Shape::kOctets;
    case NVrcAsnValue::eObjectId: return Shape::kObjectId;
    default: return Shape::kEmpty;
  }
}

// Parses "1.3.6.1" (a leading dot allowed, "" giving no sub-identifiers).
bool parse_dotted(const char* text, SmallVector<uint32_t, 16>& out) {
  // A failure can leave out partly filled, so callers parse into scratch storage and copy only on
  // success.
  if (text == nullptr) return false;
  out.clear();
  const char* p = text;
  // Only one leading dot is skipped, so both "" and "." give no sub-identifiers.
  if (*p == '.') ++p;
  if (*p == 0) return true;
  for (;;) {
    // Each component must start with a digit, so "1..2", "1." and "-1" all fail.
    if (*p < '0' || *p > '9') return false;
    uint64_t v = 0;
    while (*p >= '0' && *p <= '9') {
      v = v * 10 + static_cast<uint64_t>(*p - '0');
      // The check runs after every digit, so 4294967295 is accepted and 4294967296 is rejected;
      // leading zeros are allowed, as in "007" giving 7.
      if (v > 0xFFFFFFFFull) return false;
      ++p;
    }
    // push_back reports false when growth cannot get memory.
    if (!out.push_back(static_cast<uint32_t>(v))) return false;
    if (*p == 0) return true;
    if (*p != '.') return false;
    ++p;
  }
}

// "a.b.c.d" into 4 bytes.
bool parse_ipv4(const char* text, uint8_t out[4]) {
  if (text == nullptr) return false;
  const char* p = text;
  for (int i = 0; i < 4; ++i) {
    if (*p < '0' || *p > '9') return false;
    unsigned v = 0;
    int digits = 0;
    while (*p >= '0' && *p <= '9') {
      v = v * 10 + static_cast<unsigned>(*p - '0');
      if (++digits > 3 || v > 255) return false;
      ++p;
    }
    out[i] = static_cast<uint8_t>(v);
    if (i < 3) {
      if (*p != '.') return false;
      ++p;
    }
  }
  return *p == 0;
}

// Decodes the contents of a BER object identifier into out, which has room
// for n + 1 sub-identifiers: base-128 groups of at most 32 bits, the first
// one split in two. The count, or 0 for contents that are not such groups
// (n is not 0).
[[gnu::always_inline]] inline size_t decode_subids(const uint8_t* bytes, size_t n, uint32_t* out) {
  // bytes[0] is read unconditionally, so n must be at least 1; both callers return early when n is
  // 0.
  size_t i = 0, count = 0;
  // One group of several bytes at bytes[i] (its first byte has bit 7 set).
  auto group = [&](uint32_t* to) {
    // Seven bits are taken per byte until a byte with bit 7 clear. For example, 0x86 0x48 gives (6
    // << 7) | 0x48 = 840. The lambda fails if the bytes end inside the group or the value passes
    // 32 bits.
    uint64_t v = 0;
    uint8_t b = 0;
    do {
      if (i == n) return false;
      b = bytes[i++];
      v = (v << 7) | (b & 0x7F);
      if (v > 0xFFFFFFFFull) return false;
    } while ((b & 0x80) != 0);
    *to = static_cast<uint32_t>(v);
    return true;
  };
  // The first sub-identifier is a single byte when below 0x80, otherwise a whole group.
  uint32_t first = bytes[0];
  if (first < 0x80) {
    i = 1;
  } else if (!group(&first)) {
    return 0;
  }
  // 0x2B (43) splits into 1 and 3. The group 0x88 0x37 (1079) splits into 2 and 999, because
  // everything from 80 up goes under 2.
  out[0] = first < 40 ? 0 : first < 80 ? 1 : 2;
  out[1] = first - 40 * out[0];
  count = 2;
  // Every group ends at a byte below 128, so count + (n - i) never passes
  // n + 1, and eight sub-identifiers fit whenever eight bytes are left.
  // Most sub-identifiers are below 128, one byte each: runs of them are
  // widened eight bytes at a time, as far as the next group of several.
  while (std::endian::native == std::endian::little && n - i >= 8) {
    // The eight bytes are also copied into a word so their bit-7 flags can be tested together;
    // that test needs little-endian order so byte k maps to bits 8k to 8k+7.
    uint64_t eight;
    std::memcpy(&eight, bytes + i, 8);
#if defined(__SSE2__)
    // All eight bytes are widened to eight uint32 entries before it is known how many are single
    // bytes. Entries past the run are overwritten by the group and later bytes, or lie beyond the
    // returned count.
    const __m128i raw = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(bytes + i));
    const __m128i zero = _mm_setzero_si128();
    const __m128i words = _mm_unpacklo_epi8(raw, zero);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out + count), _mm_unpacklo_epi16(words, zero));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out + count + 4), _mm_unpackhi_epi16(words, zero));
#else
    for (size_t k = 0; k < 8; ++k) out[count + k] = bytes[i + k];
#endif
    // Zero means all eight bytes are complete one-byte sub-identifiers.
    const uint64_t high = eight & 0x8080808080808080ull;
    if (high == 0) {
      count += 8;
      i += 8;
      continue;
    }
    // The lowest set bit (little-endian) marks the first byte of a group.
    const size_t singles = static_cast<size_t>(std::countr_zero(high)) / 8;
    count += singles;
    i += singles;
    if (!group(&out[count++])) return 0;
  }
  // The last bytes, fewer than eight or all of them on big-endian machines, are decoded one at a
  // time by the same rule.
  while (i < n) {
    if (bytes[i] < 0x80) {
      out[count++] = bytes[i++];
    } else if (!group(&out[count++])) {
      return 0;
    }
  }
  // A successful decode always yields at least 2, so 0 is an unambiguous failure.
  return count;
}

// Each value is also an IVrcAsnObjectID, but query hands out that view only when the type is
// eObjectId.
class CAsnValue final : public IVrcAsnObjectID, public vrc::Cached {
  // The bytes of an octet kind live in the sub-identifier store.
  const uint8_t* byte_data() const { return reinterpret_cast<const uint8_t*>(subids_.data()); }
  // Rounds up to whole words, so 5 bytes reserve 2. Lengths past UINT32_MAX are refused because
  // byte_count_ is 32-bit. The store's element count is left alone; only byte_count_ records the
  // length.
  bool assign_bytes(const uint8_t* bytes, size_t n) {
    if (n > UINT32_MAX || !subids_.reserve((n + 3) / 4)) return false;
    if (n != 0) std::memmove(subids_.data(), bytes, n);
    byte_count_ = static_cast<uint32_t>(n);
    return true;
  }

 public:
  // home: the shared block the value was made in, NULL when made alone.
  explicit CAsnValue(EAsnType t, vrc::SharedBlock* home = nullptr) : type_(t), shape_(shape_of(t)), home_(home) {}

  // Goes through the destroying delete below.
  void release() override { delete this; }
  // A delete (release's or anyone's) gives the storage back where it came from.
  static void operator delete(CAsnValue* value, std::destroying_delete_t) noexcept {
    // home_ is read before the destructor runs, because the object is gone afterwards; free_object
    // then returns the storage to that block, or to the general allocator when home is null.
    vrc::SharedBlock* home = value->home_;
    value->~CAsnValue();
    vrc::free_object(value, sizeof(CAsnValue), home);
  }

  // The copy is always made alone, with no home block, and gets both views of the store. On
  // failure the partial copy is released and out of memory is reported.
  CAsnValue* clone(ECode* err) const override {
    CAsnValue* c = vrc::create<CAsnValue>(type_);
    if (c == nullptr || !c->subids_.assign(subids_.data(), subids_.size()) ||
        !c->assign_bytes(byte_data(), byte_count_)) {
      if (c != nullptr) c->release();
      vrc_set_result(err, NVrcResult::eOutOfMemory);
      return nullptr;
    }
    c->number_ = number_;
    c->high_ = high_;
    vrc_set_result(err, NVrcResult::eOk);
    return c;
  }

  bool equals(const IVrcAsnValue* other) const override {
    // Compares through the other value's interface, so any implementation of the same kind can
    // match; signed and unsigned kinds compare their raw 32 bits.
    if (other == nullptr || other->type() != type_) return false;
    switch (shape_) {
      case Shape::kSigned: case Shape::kUnsigned:
        return other->get_uint32() == number_;
      case Shape::kCounter64:
        return other->get_high() == high_ && other->get_low() == number_;
      case Shape::kOctets:
        return other->get_length() == byte_count_ &&
               ((byte_count_ == 0) || std::memcmp(other->get_bytes(), byte_data(), byte_count_) == 0);
      case Shape::kObjectId: {
        // query is not const, hence the cast; a value of the right type whose query gives null
        // does not match.
        const IVrcAsnObjectID* o = const_cast<IVrcAsnValue*>(other)->query(NVrcAsnValue::eObjectId);
        return o != nullptr && o->count() == subids_.size() &&
               (subids_.empty() ||
                std::memcmp(o->subids(), subids_.data(), subids_.size() * sizeof(uint32_t)) == 0);
      }
      case Shape::kEmpty:
        return true;
    }
    return false;
  }

  EAsnType type() const override { return type_; }

  // Gauge is sent to visit_unsigned. The two unsupported operations are never called from here.
  ECode accept(IVrsAsnVisitor* v) override {
    if (v == nullptr) return NVrcResult::eBadArgument;
    switch (type_) {
      case NVrcAsnValue::eObjectId: return v->visit_object_id(this);
      case NVrcAsnValue::eOctetString: case NVrcAsnValue::eOpaque: return v->visit_octets(this);
      case NVrcAsnValue::eInteger: return v->visit_integer(this);
      case NVrcAsnValue::eNull: return v->visit_null(this);
      case NVrcAsnValue::eCounter: return v->visit_counter(this);
      case NVrcAsnValue::eGauge: return v->visit_unsigned(this);
      case NVrcAsnValue::eTimeTicks: return v->visit_time_ticks(this);
      case NVrcAsnValue::eCounter64: return v->visit_counter64(this);
      case NVrcAsnValue::eIpAddress: return v->visit_address(this);
      case NVrcAsnValue::eNoSuchObject: case NVrcAsnValue::eNoSuchInstance:
      case NVrcAsnValue::eEndOfMibView:
        return v->visit_exception(this);
    }
    return NVrcResult::eNotSupported;
  }

  IVrcAsnObjectID* query(int id) override {
    return id == NVrcAsnValue::eObjectId && type_ == NVrcAsnValue::eObjectId ? this : nullptr;
  }

  // None of the number accessors check the kind; all share number_. set_int32(-1) makes get_uint32
  // return 0xFFFFFFFF.
  int32_t get_int32() const override { return static_cast<int32_t>(number_); }
  void set_int32(int32_t v) override { number_ = static_cast<uint32_t>(v); }
  uint32_t get_uint32() const override { return number_; }
  void set_uint32(uint32_t v) override { number_ = v; }
  uint32_t get_high() const override { return high_; }
  uint32_t get_low() const override { return number_; }
  void set_counter64(uint32_t high, uint32_t low) override { high_ = high; number_ = low; }

  // An empty octet value gives null rather than a pointer into the store.
  const uint8_t* get_bytes() const override { return (byte_count_ == 0) ? nullptr : byte_data(); }
  size_t get_length() const override { return byte_count_; }
  ECode set_bytes(const void* bytes, size_t n) override {
    // A null source is allowed only with a length of 0.
    if (n != 0 && bytes == nullptr) return NVrcResult::eBadArgument;
    return assign_bytes(static_cast<const uint8_t*>(bytes), n) ? NVrcResult::eOk : NVrcResult::eOutOfMemory;
  }
  ECode set_octets(const CVrsOctetBuffer* buffer) override {
    if (buffer == nullptr) return NVrcResult::eBadArgument;
    return set_bytes(buffer->data(), buffer->length());
  }

  ECode set_text(const char* text) override {
    // The text form depends on the kind; a refused text returns bad argument.
    if (text == nullptr) return NVrcResult::eBadArgument;
    switch (shape_) {
      case Shape::kObjectId:
        return set_dotted(text);
      case Shape::kOctets:
        if (type_ == NVrcAsnValue::eIpAddress) {
          uint8_t ip[4];
          if (!parse_ipv4(text, ip)) return NVrcResult::eBadArgument;
          return set_bytes(ip, 4);
        }
        // OCTET STRING and Opaque take the text's bytes without the terminator.
        return set_bytes(text, std::strlen(text));
      case Shape::kSigned: case Shape::kUnsigned: case Shape::kCounter64: {
        char* end = nullptr;
        if (shape_ == Shape::kSigned) {
          long long v = std::strtoll(text, &end, 10);
          // The whole text must be a number in int32 range, so "12x" and "3000000000" are refused.
          if (end == text || *end != 0 || v < INT32_MIN || v > INT32_MAX) return NVrcResult::eBadArgument;
          number_ = static_cast<uint32_t>(static_cast<int32_t>(v));
          return NVrcResult::eOk;
        }
        // strtoull would wrap "-1" to a huge value, so a leading minus is refused first.
        if (*text == '-') return NVrcResult::eBadArgument;
        unsigned long long v = std::strtoull(text, &end, 10);
        if (end == text || *end != 0) return NVrcResult::eBadArgument;
        if (shape_ == Shape::kUnsigned && v > 0xFFFFFFFFull) return NVrcResult::eBadArgument;
        number_ = static_cast<uint32_t>(v);
        // "4294967296" gives Counter64 high 1 and low 0; the unsigned kinds have already refused
        // anything above 32 bits.
        high_ = shape_ == Shape::kCounter64 ? static_cast<uint32_t>(v >> 32) : 0;
        return NVrcResult::eOk;
      }
      case Shape::kEmpty:
        // Kinds with no content accept only the empty text.
        return *text == 0 ? NVrcResult::eOk : NVrcResult::eBadArgument;
    }
    return NVrcResult::eBadArgument;
  }

  ECode get_text(CVrsOctetBuffer** out) const override {
    // *out is cleared first, so on any failure it stays null. On success the caller owns the new
    // buffer.
    if (out == nullptr) return NVrcResult::eBadArgument;
    *out = nullptr;
    ECode err = NVrcResult::eOk;
    CVrsOctetBuffer* b = CVrsOctetBuffer::create(&err);
    if (b == nullptr) return err;
    // 32 bytes hold any 64-bit decimal (20 digits) with a leading dot.
    char num[32];
    switch (shape_) {
      case Shape::kObjectId:
        for (size_t i = 0; i < subids_.size() && err == NVrcResult::eOk; ++i) {
          // The dot is written before every sub-identifier except the first, giving "1.3.6".
          int n = std::snprintf(num, sizeof num, i == 0 ? "%" PRIu32 : ".%" PRIu32, subids_.data()[i]);
          err = b->append(num, static_cast<size_t>(n));
        }
        break;
      case Shape::kOctets:
        // Only a 4-byte IpAddress is shown as a dotted quad; any other length comes out as raw
        // bytes.
        if (type_ == NVrcAsnValue::eIpAddress && byte_count_ == 4) {
          const uint8_t* a = byte_data();
          int n = std::snprintf(num, sizeof num, "%u.%u.%u.%u", a[0], a[1], a[2], a[3]);
          err = b->set(num, static_cast<size_t>(n));
        } else {
          err = b->set(byte_data(), byte_count_);
        }
        break;
      case Shape::kSigned: {
        int n = std::snprintf(num, sizeof num, "%" PRId32, get_int32());
        err = b->set(num, static_cast<size_t>(n));
        break;
      }
      case Shape::kUnsigned: {
        int n = std::snprintf(num, sizeof num, "%" PRIu32, number_);
        err = b->set(num, static_cast<size_t>(n));
        break;
      }
      case Shape::kCounter64: {
        // The two halves are joined, so high 1 and low 0 print "4294967296".
        int n = std::snprintf(num, sizeof num, "%" PRIu64, (static_cast<uint64_t>(high_) << 32) | number_);
        err = b->set(num, static_cast<size_t>(n));
        break;
      }
      case Shape::kEmpty:
        break;
    }
    // A failed append or set frees the partial buffer rather than returning it.
    if (err != NVrcResult::eOk) {
      b->release();
      return err;
    }
    *out = b;
    return NVrcResult::eOk;
  }

  // The type is kept; only the content is reset.
  void empty() override {
    number_ = 0;
    high_ = 0;
    byte_count_ = 0;
    subids_.clear();
  }

  size_t count() const override { return subids_.size(); }
  // Reading past the end gives 0 instead of failing.
  uint32_t at(size_t index) const override { return index < subids_.size() ? subids_.data()[index] : 0; }
  ECode append(uint32_t subid) override {
    return subids_.push_back(subid) ? NVrcResult::eOk : NVrcResult::eOutOfMemory;
  }
  ECode append_oid(const IVrcAsnObjectID* other) override {
    if (other == nullptr) return NVrcResult::eBadArgument;
    return subids_.append(other->subids(), other->count()) ? NVrcResult::eOk : NVrcResult::eOutOfMemory;
  }
  ECode erase(size_t from, size_t n) override {
    // from equal to the size is accepted as a no-op; anything beyond is refused.
    if (from > subids_.size()) return NVrcResult::eBadArgument;
    subids_.erase(from, n);
    return NVrcResult::eOk;
  }
  int compare(const char* dotted) const override {
    SmallVector<uint32_t, 16> parsed;
    // Text that does not parse compares as greater (1).
    if (!parse_dotted(dotted, parsed)) return 1;
    // Lexicographic order, with a prefix ordering first: a stored 1.3 against "1.3.6" gives -1,
    // and a stored 1.3.6 against "1.3" gives 1.
    size_t n = parsed.size() < subids_.size() ? parsed.size() : subids_.size();
    for (size_t i = 0; i < n; ++i) {
      if (subids_.data()[i] != parsed.data()[i]) return subids_.data()[i] < parsed.data()[i] ? -1 : 1;
    }
    if (subids_.size() == parsed.size()) return 0;
    return subids_.size() < parsed.size() ? -1 : 1;
  }
  ECode set_dotted(const char* dotted) override {
    SmallVector<uint32_t, 16> parsed;
    // Parsing into scratch first leaves the identifier unchanged on bad text.
    if (!parse_dotted(dotted, parsed)) return NVrcResult::eBadArgument;
    return subids_.assign(parsed.data(), parsed.size()) ? NVrcResult::eOk : NVrcResult::eOutOfMemory;
  }
  const uint32_t* subids() const override { return subids_.data(); }
  // From BER contents, decoded in place when they fit the identifier's room.
  ECode set_ber(const uint8_t* bytes, size_t n) {
    if (n == 0) {
      empty();
      return NVrcResult::eOk;
    }
    // The first byte can give two sub-identifiers, so n + 1 entries are needed. With 14 inline
    // entries, contents up to 13 bytes decode directly into the store; larger ones go through
    // scratch storage.
    if (n + 1 > subids_.capacity()) return vrc_asn_object_id_set_ber_through(this, bytes, n);
    const size_t count = decode_subids(bytes, n, subids_.data());
    // A failed in-place decode leaves the identifier empty, since count is 0.
    subids_.set_size(count);
    return count != 0 ? NVrcResult::eOk : NVrcResult::eUndecodable;
  }
  size_t heap_bytes() const { return subids_.heap_bytes(); }
  ECode assign(const uint32_t* subids, size_t n) override {
    if (n != 0 && subids == nullptr) return NVrcResult::eBadArgument;
    return subids_.assign(subids, n) ? NVrcResult::eOk : NVrcResult::eOutOfMemory;
  }

 private:
  EAsnType type_;
  Shape shape_;
  // Null when the value was made alone; read by the destroying delete.
  vrc::SharedBlock* home_;
  uint32_t number_ = 0;  // INTEGER bits, unsigned value, Counter64 low half
  uint32_t high_ = 0;    // Counter64 high half
  // One store: the bytes of an octet kind, or the sub-identifiers of an
  // object identifier. 56 bytes inline keep the object small.
  SmallVector<uint32_t, 14> subids_;
  // The store's size counts sub-identifiers, so an octet kind's length in bytes is kept here.
  uint32_t byte_count_ = 0;
};

}  // namespace

IVrcAsnValue* vrc_create_asn_value(EAsnType type, ECode* err) {
  // Unknown tags are refused before anything is allocated; create_reporting then reports the
  // allocation result through err.
  if (!NVrcAsnValue::is_known_type(type)) {
    vrc_set_result(err, NVrcResult::eBadArgument);
    return nullptr;
  }
  return vrc::create_reporting<CAsnValue>(err, type);
}

IVrcAsnValue* vrc_create_asn_value(long value, EAsnType type, ECode* err) {
  IVrcAsnValue* v = vrc_create_asn_value(type, err);
  if (v == nullptr) return nullptr;
  switch (type) {
    case NVrcAsnValue::eInteger:
      // Only the low 32 bits of value are kept.
      v->set_int32(static_cast<int32_t>(value));
      break;
    case NVrcAsnValue::eCounter: case NVrcAsnValue::eGauge: case NVrcAsnValue::eTimeTicks:
      v->set_uint32(static_cast<uint32_t>(value));
      break;
    case NVrcAsnValue::eCounter64:
      // 5000000000 splits into high 1 and low 705032704; a negative value is sign-extended first,
      // so -1 gives 0xFFFFFFFF in both halves.
      v->set_counter64(static_cast<uint32_t>(static_cast<uint64_t>(value) >> 32), static_cast<uint32_t>(value));
      break;
    default:
      // Any kind that is not a number is released and reported as a bad argument.
      v->release();
      vrc_set_result(err, NVrcResult::eBadArgument);
      return nullptr;
  }
  return v;
}

IVrcAsnValue* vrc_create_asn_value(const char* text, EAsnType type, ECode* err) {
  IVrcAsnValue* v = vrc_create_asn_value(type, err);
  if (v == nullptr) return nullptr;
  ECode rc = v->set_text(text);
  // The code from set_text, such as bad argument, replaces the creation result in err.
  if (rc != NVrcResult::eOk) {
    v->release();
    vrc_set_result(err, rc);
    return nullptr;
  }
  return v;
}

// The same size that both _in makers take from a block for each value.
size_t vrc_asn_value_room() { return vrc::SharedBlock::room_for(sizeof(CAsnValue)); }

IVrcAsnValue* vrc_create_asn_value_in(vrc::SharedBlock* block, EAsnType type) {
  // Guarantees that the block's alignment is enough for placement new.
  static_assert(alignof(CAsnValue) <= vrc::SharedBlock::kAlign);
  if (block == nullptr || !NVrcAsnValue::is_known_type(type)) return nullptr;
  void* room = block->take(sizeof(CAsnValue));
  // Passing block as home lets the destroying delete return the storage to it when the value is
  // released.
  return room != nullptr ? ::new (room) CAsnValue(type, block) : nullptr;
}

IVrcAsnObjectID* vrc_create_asn_object_id_in(vrc::SharedBlock* block) {
  if (block == nullptr) return nullptr;
  void* room = block->take(sizeof(CAsnValue));
  return room != nullptr ? ::new (room) CAsnValue(NVrcAsnValue::eObjectId, block) : nullptr;
}

ECode vrc_asn_object_id_set_ber(IVrcAsnObjectID* oid, const uint8_t* contents, size_t n) {
  if (oid == nullptr || (n != 0 && contents == nullptr)) return NVrcResult::eBadArgument;
  // Only an exact CAsnValue can decode in place; any other implementation goes through its
  // interface.
  if (typeid(*oid) == typeid(CAsnValue)) return static_cast<CAsnValue*>(oid)->set_ber(contents, n);
  return vrc_asn_object_id_set_ber_through(oid, contents, n);
}

static ECode vrc_asn_object_id_set_ber_through(IVrcAsnObjectID* oid, const uint8_t* contents, size_t n) {
  if (n == 0) {
    oid->empty();
    return NVrcResult::eOk;
  }
  // The stack array serves contents up to 63 bytes, since it needs n + 1 entries.
  uint32_t local[64];
  std::vector<uint32_t> large;
  uint32_t* subids = local;
  if (n + 1 > sizeof local / sizeof local[0]) {
    // Larger contents need the heap; this refuses when vrc::allocation_allowed says no, and also
    // catches bad_alloc.
    if (!vrc::allocation_allowed()) return NVrcResult::eOutOfMemory;
    try {
      large.resize(n + 1);
    } catch (const std::bad_alloc&) {
      return NVrcResult::eOutOfMemory;
    }
    subids = large.data();
  }
  const size_t count = decode_subids(contents, n, subids);
  if (count == 0) {
    // Undecodable contents leave the identifier empty, as the header promises.
    oid->assign(nullptr, 0);
    return NVrcResult::eUndecodable;
  }
  // Allocation failures inside assign are returned to the caller unchanged.
  return oid->assign(subids, count);
}

IVrcAsnObjectID* vrc_create_asn_object_id(ECode* err) {
  return vrc::create_reporting<CAsnValue>(err, NVrcAsnValue::eObjectId);
}

IVrcAsnObjectID* vrc_create_asn_object_id(const char* dotted, ECode* err) {
  // Bad dotted text releases the new identifier and reports the parse code through err.
  IVrcAsnObjectID* v = vrc_create_asn_object_id(err);
  if (v == nullptr) return nullptr;
  ECode rc = v->set_dotted(dotted);
  if (rc != NVrcResult::eOk) {
    v->release();
    vrc_set_result(err, rc);
    return nullptr;
  }
  return v;
}

size_t vrc_asn_value_heap_bytes(const IVrcAsnValue* value) {
  // Only values of this implementation report heap bytes; any other implementation gives 0.
  const auto* made = dynamic_cast<const CAsnValue*>(value);
  return made != nullptr ? made->heap_bytes() : 0;
}
