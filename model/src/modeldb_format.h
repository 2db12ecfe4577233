// Offsets of the model file format that the reader's files share.
#pragma once

#include "win/base.h"

namespace modeldb {
inline constexpr DWORD kHeaderSize = 224;
inline constexpr DWORD kHeaderTextSize = 64;
inline constexpr DWORD kTitleOffset = 0;
inline constexpr DWORD kVersionOffset = 64;
inline constexpr DWORD kVersionSize = 32;
inline constexpr DWORD kModelNameOffset = 96;
inline constexpr DWORD kLinkedNameOffset = 160;
inline constexpr DWORD kDirectoryLinkOffset = 224;  // u32 X: directory at 228 + X
inline constexpr DWORD kDirectoryBase = 228;
inline constexpr DWORD kPictureIdOffset = 228;
inline constexpr DWORD kValueCountOffset = 234;
inline constexpr DWORD kValuesOffset = 236;
// Fields behind the header values, relative to L = 236 + 2n.
inline constexpr DWORD kMaxCopiesDelta = 0;
inline constexpr DWORD kColourKindDelta = 2;
inline constexpr DWORD kExtendedFieldsDelta = 7;
inline constexpr DWORD kFormPrefixDelta = 22;
inline constexpr DWORD kHeaderPairDelta = 59;
// Directory: 4 bytes, u16 count, then 7-byte entries (3 bytes, u32 offset).
inline constexpr DWORD kDirectoryEntriesDelta = 6;
inline constexpr DWORD kEntrySize = 7;
inline constexpr int kSectionKinds[] = {3, 4, 5, 6, 17, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 18, 19};
}  // namespace modeldb
