// The model's data files: 460-byte headers named <prefix>NN.dt<letter> in
// the driver folder, stored scrambled with a check value. They are listed,
// checked and converted into DATAFILEREC records.
#pragma once

#include "win/base.h"

inline constexpr DWORD DATAFILE_SIZE = 460;
// The 8-bit seed of the scrambling chain, shared with the data-file writer
// of tools/modelc.
inline constexpr BYTE DATAFILE_SEED = 0xA7;
// Characters of a data file's name that are used (the rest is ignored).
inline constexpr int DATAFILE_NAME_CHARS = 13;

#pragma pack(push, 1)
// One read data file: the header's fields in file order, the two texts as
// wide text, each NUL-terminated in its last character.
struct DATAFILEREC {
  BYTE magic[4];
  WORD length;
  WORD check;
  WCHAR name[33];
  WCHAR description[129];
  DWORD value170;
  WORD words174[5];
  WORD word184;
  WORD word186;
  WORD word188;
  WORD word190;
  WORD word192;
  WORD words194[20];
  DWORD value234;
  WORD words238[7];
  DWORD value252;
  WORD words256[7];
  DWORD value270;
  WORD word274;
  WORD word276;
  BYTE blocks278[16][8];
  WORD word406;
  DWORD values408[9];
  WORD words444[4];
  WORD words452[3];
  WORD word458;
};
#pragma pack(pop)
static_assert(sizeof(DATAFILEREC) == 4 + 2 + 2 + 66 + 258 + (DATAFILE_SIZE - 170));

// Lists the folder's data files of the prefix. Without `records`: the count
// of matching names. With them: reads at most `capacity` files (more names
// than that give -1 and nothing is read), in CompareDataFileNames order, and
// returns how many passed; files that fail leave no gap.
int EnumDataFiles(LPCWSTR directory, LPCWSTR prefix, DATAFILEREC* records, int capacity);
// By the letter at character 11 (lower-cased), then by the whole names.
int CompareDataFileNames(const WCHAR* a, const WCHAR* b);
// True when the file holds exactly 460 bytes whose check value, magic and
// length are right; then *out is the converted header.
BOOL ReadDataFile(LPCWSTR path, DATAFILEREC* out);
// Undoes the scrambling of bytes 6-459 in place.
void UnscrambleDataFile(BYTE* header);
// The check value of the 452 bytes from offset 8.
WORD ComputeDataFileCrc(const BYTE* bytes, DWORD count);
void BuildCrcTable(WORD table[256]);
void ConvertDataFileRecord(const BYTE* header, DATAFILEREC* out);
