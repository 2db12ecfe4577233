// Reader of the model description: a pair of "DDD" model files (the driver's
// data file and the linked file it names), loaded whole into memory, with a
// cursor over each, the directory and sections that locate records, and the
// decoders that turn each record type into a MODELREC.
//
// Every offset, count and length comes from the file and is checked against
// the loaded size before it is followed: a damaged file is refused with
// status 2 (or 1 for a bad version text), never read past its buffer.
#pragma once

#include "win/base.h"

// Status codes of the reader.
inline constexpr WORD MODEL_OK = 0;
inline constexpr WORD MODEL_BAD_ARGUMENT = 1;  // bad argument, record type or version text
inline constexpr WORD MODEL_NOT_FOUND = 2;     // not found, out of range, or a damaged file
inline constexpr WORD MODEL_NO_MEMORY = 4;
inline constexpr WORD MODEL_BAD_VERSION = 8;   // version not supported

// Kinds of MODELFILE.
inline constexpr DWORD MODELFILE_NAMED = 2;   // the file the driver installation names
inline constexpr DWORD MODELFILE_LINKED = 1;  // the file the named file links to

// Selector byte of a section entry: 2 = the named file, any other = the linked file.
inline constexpr BYTE MODEL_SELECT_NAMED = 2;

// Record types (a section's kind is the type of its records).
enum : int {
  MODELREC_HEADER = 1,
  MODELREC_BITFEATURE = 3,     // feature with type-13 options
  MODELREC_FEATURE = 4,        // feature with type-14 options
  MODELREC_TRAY = 5,
  MODELREC_BIN = 6,
  MODELREC_CONSTRAINT = 7,     // condition list and assignments
  MODELREC_MAINCONSTRAINT = 8, // main condition
  MODELREC_PICTUREREF = 9,
  MODELREC_PAPER = 10,
  MODELREC_STRINGLIST = 11,
  MODELREC_PICTURE = 12,
  MODELREC_BITOPTION = 13,
  MODELREC_OPTION = 14,
  MODELREC_TEXTPAIR = 15,
  MODELREC_FLAGBLOB = 16,
  MODELREC_PAIRS = 17,
  MODELREC_BLOB = 18,
  MODELREC_STRING = 19,
};

// Value types of option values and value elements.
enum : BYTE {
  MODELVAL_BOOL = 1,
  MODELVAL_I16 = 5,
  MODELVAL_U16 = 6,
  MODELVAL_I32 = 10,
  MODELVAL_U32 = 11,
  MODELVAL_TEXT = 20,   // UTF-16LE, NUL-terminated within its size
  MODELVAL_FLOAT = 30,  // 32-bit float
};

// One loaded model file.
struct MODELFILE {
  DWORD loaded;    // non-zero while loaded
  BYTE* buffer;    // the whole file, in zero-initialised global memory
  DWORD size;      // bytes in buffer
  DWORD cursor;    // byte offset into buffer
  DWORD kind;      // MODELFILE_NAMED or MODELFILE_LINKED
  DWORD version;   // major << 24 | minor << 16 | build, once checked
  // What the reader keeps beside a file it loaded (the sorted identifiers
  // of its directory sections, the facts of its model), made at the load
  // and freed with the file; null for a file filled by hand, which the
  // reader scans. A copy of the structure shares it with the loaded file.
  struct MODELINDEX* index;
};

// An opened model description: the named file, then the linked file (empty
// when the named file links to none).
struct MODELDB {
  MODELFILE named;
  MODELFILE linked;
};

struct MODELPAIR {
  WORD a;
  WORD b;
};

// A value element of a list, or an option's value. Bools are held as a
// 4-byte BOOL; every other value as its stored bytes (two zero bytes follow,
// so text values are always terminated).
struct MODELVALUE {
  WORD unused;      // first u16 of a value element, kept as read
  BYTE op;          // operator (constraint evaluation gives it meaning)
  WORD item;        // ITEMID the value concerns
  BYTE type;        // MODELVAL_*
  WORD size;        // stored size; 0 = no value (data is null)
  BYTE* data;       // the value, or null
  BYTE connective;  // only in lists of values with flag
};

struct MODELIDLIST {
  WORD count;
  WORD* ids;
};

struct MODELVALUELIST {
  WORD count;
  MODELVALUE* values;
};

struct MODELTEXTLIST {
  WORD count;
  WCHAR** texts;  // count texts, each its own allocation (null for an empty text)
};

struct MODELBYTES {
  DWORD size;
  BYTE* data;
};

struct MODELHEADER {  // type 1
  WCHAR* title;
  WORD major;
  WORD minor;
  WORD build;
  WCHAR* model_name;
  WCHAR* linked_name;
};

struct MODELFEATURE {  // types 3 and 4
  WCHAR* text;
  BYTE list_kind;          // option-list kind
  WORD default_index;      // 1-based position in options
  WORD range_id;           // type-17 size-range record, or 0
  MODELIDLIST options;     // type-13 / type-14 record identifiers
  MODELIDLIST constraints; // full record: type-7 positions
  MODELIDLIST main_constraints;  // full record: type-8 identifiers
};

struct MODELRANGE {  // types 5 and 6; the identifier is the tray or bin code
  WCHAR* text;
  WORD pairs_id;   // type-17 record giving the bounds
  WORD value;
  MODELPAIR low;
  MODELPAIR high;
  MODELIDLIST papers;  // full record
};

struct MODELCONSTRAINT {  // types 7 and 8
  MODELVALUE main;
  WORD flags;  // low byte: resolution mode
  WCHAR* text;
  MODELVALUELIST conditions;   // values with flag
  MODELVALUELIST assignments;  // values
};

struct MODELPICTUREREF {  // type 9
  MODELVALUELIST conditions;
  WORD x;
  WORD y;
  WORD picture_id;  // type-12 record
};

struct MODELPAPER {  // type 10
  WCHAR* text;
  BYTE flag;
  WORD r1;
  WORD r2;
  WORD r3;
  WORD extra1;
  WORD extra2;
  // size, second pair of R1, the two pairs of R3 (margins), the two of R2
  MODELPAIR pairs[6];
};

struct MODELSTRINGLIST {  // type 11
  WCHAR* text;
  WCHAR* text2;
  MODELTEXTLIST first;
  MODELTEXTLIST second;
  MODELBYTES blob;
  WORD extra1;
  WORD extra2;
  MODELBYTES data;  // full record
};

struct MODELPICTURE {  // type 12
  BYTE kind;  // 1 or 2
  WORD extra1;
  WORD extra2;
  DWORD total;      // full record: T, the embedded file's size
  MODELBYTES bits;  // full record: T - 14 bytes, BITMAPINFOHEADER first
};

struct MODELOPTION {  // types 13 and 14
  WCHAR* text;
  WORD ref_type;  // record the option refers to (papers: type 10)
  WORD ref_id;
  WORD range_id;
  MODELIDLIST constraints;       // full record
  MODELIDLIST main_constraints;  // full record
  MODELVALUE value;              // op, item and connective unused
};

struct MODELTEXTPAIR {  // type 15
  WORD extra;
  MODELVALUELIST conditions;
  WCHAR* text;
  WCHAR* text2;
};

struct MODELFLAGBLOB {  // type 16
  MODELVALUELIST conditions;
  BYTE flag1;
  BYTE flag2;
  MODELBYTES data;
};

struct MODELPAIRS {  // type 17
  MODELPAIR first;
  MODELPAIR second;
};

struct MODELBLOB {  // type 18
  MODELBYTES data;  // full record
};

struct MODELSTRING {  // type 19
  WCHAR* text;
};

// One decoded record.
struct MODELREC {
  WORD id;
  WORD type;
  WORD selector;
  union {
    MODELHEADER header;
    MODELFEATURE feature;
    MODELRANGE range;
    MODELCONSTRAINT constraint;
    MODELPICTUREREF picture_ref;
    MODELPAPER paper;
    MODELSTRINGLIST string_list;
    MODELPICTURE picture;
    MODELOPTION option;
    MODELTEXTPAIR text_pair;
    MODELFLAGBLOB flag_blob;
    MODELPAIRS pairs;
    MODELBLOB blob;
    MODELSTRING string;
  };
};

// Files.
BOOL OpenModelFileData(LPCWSTR name, const BYTE** view, DWORD* size);
WORD LoadModelFile(LPCWSTR name, MODELFILE* file);
// Loads a file from bytes in memory as LoadModelFile loads it from the disk
// (the file keeps its own copy of them).
WORD LoadModelFileFromMemory(const BYTE* bytes, DWORD size, MODELFILE* file);
void UnloadModelFile(MODELFILE* file);
WORD OpenModelFile(LPCWSTR data_file, MODELFILE* named, MODELFILE* linked);
void CloseModelFiles(MODELFILE* named, MODELFILE* linked);
WORD CheckModelVersion(MODELFILE* file);

// Cursor. Moves and reads that would pass the end of the buffer fail with
// status 2 and leave the cursor where it was.
inline constexpr int MODEL_SEEK_RELATIVE = 1;
WORD SeekModel(MODELFILE* file, int mode, LONG offset);
WORD SeekModelBack(MODELFILE* file, DWORD n);
WORD ReadModelBytes(MODELFILE* file, void* destination, DWORD n);
WORD SeekModelSection(MODELFILE* file, DWORD n);

// Records.
inline constexpr int MODEL_BY_INDEX = 1;
inline constexpr int MODEL_DIR_NAMED = 2;
WORD ReadModelHeader(MODELFILE* file, MODELREC** out);
// Moves the cursor of the file that holds the record to the record's start;
// *selector tells which file that is. Identifier (or 1-based index) 0 is
// never found.
WORD LocateModelRecord(int mode, MODELFILE* named, MODELFILE* linked, int directory_source,
                       int kind, WORD key, BYTE* selector);
WORD LocateItemRecord(MODELFILE* named, MODELFILE* linked, int directory_source, int kind,
                      WORD id, WORD option_index, BYTE* selector);
// Records decoded by this process so far (for measurements).
unsigned long long ModelRecordsDecoded();
WORD DecodeModelRecord(BOOL full, MODELFILE* at, MODELFILE* named, MODELFILE* linked, int type,
                       MODELREC** out);
WORD ReadModelRecordByKey(BOOL full, MODELFILE* named, MODELFILE* linked, int kind, WORD id,
                          WORD option_index, MODELREC** out);
WORD ReadModelRecordByIndex(BOOL full, MODELFILE* named, MODELFILE* linked, int kind, WORD index,
                            MODELREC** out);
// The text of the record at the cursor (types 3-6, 10, 11, 13, 14), a new
// allocation the caller frees with FreeModelMemory.
WORD ReadModelRecordText(MODELFILE* at, int type, WCHAR** text);
// The count of a section of the file's own directory (0 on failure).
WORD ReadModelSectionCount(MODELFILE* file, int kind);

// Fixed fields of the named file.
WORD ReadModelHeaderWord(MODELFILE* named, WORD* value);
WORD ReadModelHeaderByte2(MODELFILE* named, BYTE* value);
WORD ReadModelHeaderByte7(MODELFILE* named, BYTE* value);
WORD ReadModelFormPrefix(MODELFILE* named, char prefix[10]);
WORD ReadModelHeaderPair(MODELFILE* named, WORD* first, WORD* second);
// The model's picture (the type-12 record named at offset 228): a new
// allocation, BITMAPINFOHEADER first, freed with FreeModelMemory.
WORD ReadModelBitmap(MODELFILE* named, MODELFILE* linked, BYTE** bits, DWORD* size);
// The data of picture record `id` (type 12), as ReadModelBitmap gives it.
WORD ReadModelPictureBits(MODELFILE* named, MODELFILE* linked, WORD id, BYTE** bits, DWORD* size);

// Record memory.
MODELREC* AllocModelRecord(int type);
// Frees the record and everything it owns, as the type it was made with
// (callers pass that type or -1). Clears *record.
void FreeModelRecord(MODELREC** record, int type);
// Frees a text or block the reader handed out.
void FreeModelMemory(void* block);
