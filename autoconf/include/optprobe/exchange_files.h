// The two files optprobe shares with the property sheet that starts it: the
// request it reads and the answer it writes, and the command line that
// names the request.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace optprobe {

// The command line: the request path, optionally followed by " s" (address
// mode); empty for identity mode.
struct CommandLine {
  std::string path;
  bool address_mode = false;
  bool identity = false;
};
CommandLine ParseCommandLine(std::string_view raw);

// The longest request line taken (a driver folder may be long); a port holds
// at most 64 characters.
inline constexpr size_t kMaxRequestLine = 4096;
inline constexpr size_t kMaxPort = 64;

enum class RequestError { kNone, kUnreadable, kOverlongLine, kMissingHeader };

struct Request {
  std::string port, folder, oid;
  std::vector<std::string> options;  // up to the end or the first empty line
};
// Lines end at a LF or the end of the bytes; a line's text ends at its first NUL.
RequestError ParseRequest(std::string_view bytes, Request* out);
RequestError ReadRequestFile(const std::string& path, Request* out);

// A request path must name a ".TXT" file (any case) with a name before it;
// its answer is the same path ending in ".DAT".
bool IsRequestPath(std::string_view path);
std::string AnswerPath(std::string_view request_path);
// True when the request's folder belongs to this user and nobody else may
// write or read in it.
bool IsOwnerOnlyFolderOf(const std::string& path);

// The whole answer's room, address line included.
inline constexpr size_t kAnswerRoom = 512;

// What the answer needs of the plug-in, so that it can be built from a table
// in tests as well as from the real plug-in.
struct OptionSource {
  std::function<int32_t(uint32_t bit)> has_option;
  std::function<int32_t(const char* name, uint32_t* value)> boolean;
  std::function<int32_t(const char* name, int32_t* value)> integer;
  std::function<int32_t(const char* name, uint32_t* value)> uinteger;
  std::function<int32_t(const char* name, char value[64])> string;
};
OptionSource PluginOptions(uint32_t plugin);

// The answer bytes: the address line, then one answer per option line. It
// stops before an answer that would not fit in kAnswerRoom; a string value
// loses framing bytes and anything past its 63rd byte.
std::string BuildAnswer(const std::string& address, const std::vector<std::string>& options,
                        const OptionSource& source);

// Replaces the request by the answer: creates a fresh file at the request
// path (never following a link, never reusing a file), writes the bytes and
// renames it over answer_path. False, with nothing left behind, on failure.
bool WriteAnswerFile(const std::string& request_path, const std::string& answer_path, const std::string& bytes);

}  // namespace optprobe
