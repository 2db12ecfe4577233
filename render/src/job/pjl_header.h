// The PJL job header that opens every job (job mode, owner, finishing, trays,
// paper, colour processing, secure and delayed printing, authentication; then
// the switch to PCL XL and the stream header line), the UEL, and the trailer
// that closes the job.
#pragma once

#include <cstddef>

#include "model/items.h"
#include "win/base.h"

struct PDEV;

inline constexpr size_t PJL_BUFFER_SIZE = 16000;
inline constexpr size_t UEL_BUFFER_SIZE = 50;
inline constexpr char PJL_UEL[] = "\x1b%-12345X";
inline constexpr size_t PJL_UEL_LENGTH = 9;

size_t GetPjlBufferSize();
size_t GetUelBufferSize();

// One row of a keyword table; a table ends with the value -1.
struct PJLKEYWORD {
  LONG value;
  const char* text;
};
// The text of the row holding `value`, else of the table's first row.
const char* LookupPjlKeyword(const PJLKEYWORD* table, LONG value);

// One row of a colour-processing table: the key, then six values for each of
// the three print resolutions; a table ends with the key -1.
struct PJLCOLORROW {
  LONG key;
  LONG values[18];
};
extern const PJLCOLORROW kPjlColorTableA[];
extern const PJLCOLORROW kPjlColorTableB[];
extern const PJLCOLORROW kPjlColorTableC[];
extern const PJLCOLORROW kPjlColorTableD[];
// "@TCPR=3" and its kind for attribute 0-5 of the row of `key` (or the first
// row) at the resolution (0-2; others as 0), into `out`; false when it does
// not fit.
bool FormatColorProcessingAttr(const PJLCOLORROW* table, LONG resolution, LONG key, int attribute,
                               char* out, size_t size);

// The document name as the header shows it: for a name longer than 16
// characters holding " - " with text behind it, the text behind the first
// " - "; else the name itself.
const char* ShortenDocumentName(const char* name);

// Who and where the job comes from, in ANSI text.
struct JOBIDENTITY {
  char szPrinterName[260];
  char szHostName[256];
  char szPortName[260];
  char szUserId[256];
  char szDocName[260];
  char szUserName[256];
  char szTrayName[80];
  char szJobClientId[48];
};

// Builds the header into `buffer` and answers its length. The job's settings
// may change: no JPEG for the job when image adaptation is off.
size_t WritePjlJobHeader(DRVDEVMODE* pdm, const PRINTERDATA* ppd, const char* docName,
                         const char* userName, const char* hostName, const char* userId,
                         const char* jobClientId, char* buffer, size_t size);
size_t WriteUel(char* buffer);
size_t WritePjlJobTrailer(char* buffer, size_t size);

// The same, written into the PDEV's job stream.
void GatherJobIdentity(PDEV* pdev, JOBIDENTITY* id);
int WriteJobHeader(PDEV* pdev);
int WriteJobUel(PDEV* pdev);
int WriteJobTrailer(PDEV* pdev);
