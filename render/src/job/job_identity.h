// Who and where a job comes from (document, owner, host, user ID, printer,
// port, output tray) for its PJL header, the user's stored credentials the
// header sends, and the job's registration with the document-monitor
// client, whose session is run or released at the end of the document.
#pragma once

#include <cstddef>
#include <string>

#include "docmon/vtq_api.h"
#include "render/pdev.h"

// Results of the monitor calls.
inline constexpr int WENDLE_OK = 1;
inline constexpr int WENDLE_CLIENT_FAILED = 3;
inline constexpr int WENDLE_NOT_LOADED = 4;
inline constexpr int WENDLE_TEXT_TOO_LONG = 5;
inline constexpr int WENDLE_MISSING_ARGUMENT = 6;

// The monitor takes document and port names shorter than this many bytes.
inline constexpr size_t WENDLE_DOCUMENT_LIMIT = 260;

// The JOBCLIENTID: "<client id>.<job id>", at most 47 characters.
inline constexpr size_t JOBCLIENTID_BYTES = 48;
// The client's ids are read from buffers of VTQ_ID_BUFFER_BYTES and must end
// within this many bytes.
inline constexpr size_t WENDLE_ID_LIMIT = 64;

// Each out text is ANSI, cut to `size` bytes with its NUL.
// The job's document name, converted once: its header field, and the text
// the monitor is given, which is the whole name when it is shorter than
// WENDLE_DOCUMENT_LIMIT bytes and otherwise a text at least that long, so
// that the monitor refuses a name too long for its record rather than
// registering it cut (the job then prints without monitor).
void GetJobDocumentName(LPCWSTR name, char (&field)[WENDLE_DOCUMENT_LIMIT], std::string* monitor);
// The header's user name by the authentication mode; loads the user's
// stored credentials into the PDEV's PRINTERDATA copy.
void GetAuthUserInfo(PDEV* pdev, char* user, size_t size);
// The job's owner; `name` keeps its text when no source answers.
void GetJobUserName(PDEV* pdev, char* name, size_t size);
void GetJobHostName(PDEV* pdev, char* name, size_t size);
void GetJobUserId(PDEV* pdev, char* id, size_t size);
void GetTrayName(PDEV* pdev, char* name, size_t size);
// Wipes the credentials from the PDEV's memory: its PRINTERDATA copy and
// the output buffer the header passed through.
void ForgetJobCredentials(PDEV* pdev);

// Registers the job when the monitor is on for it, setting hWendleJob and
// the JOBCLIENTID (JOBCLIENTID_BYTES); see the definition for the cases.
void RegisterJobWithWendle(PDEV* pdev, const char* user, const char* printer, const char* tray,
                           const char* document, const char* port, char* jobClientId);
int CreateWendleJob(HANDLE* session, char* jobClientId, const char* port, const char* document,
                    const char* tray, const char* printer, const char* user);
int RunWendleAndRelease(HANDLE session);
int ReleaseWendle(HANDLE session);
// Fills the older record (VTQJOBDATA_V1 and job->cDestinations entries
// behind it, zero-filled by the caller) from a current one.
void ConvertVtqJobData(const VTQJOBDATA* job, VTQJOBDATA_V1* older);
