// The command line, the request reader, the answer builder and writer.
#include "optprobe/exchange_files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>

#include "optplug/optplug.h"
#include "optprobe/tables.h"

namespace optprobe {

// An empty command line selects identity mode. Otherwise a trailing " s" is cut off and turns on
// address mode, and the rest is the request path. For example, "/q/A.TXT s" gives the path
// "/q/A.TXT" with address_mode true. A path that itself ends in " s" always loses that ending.
CommandLine ParseCommandLine(std::string_view raw) {
  CommandLine c;
  if (raw.empty()) {
    c.identity = true;
    return c;
  }
  if (raw.size() >= 2 && raw.substr(raw.size() - 2) == " s") {
    raw.remove_suffix(2);
    c.address_mode = true;
  }
  c.path = std::string(raw);
  return c;
}

// The first three lines are the port, the folder and the oid, even when one of them is empty.
// Later lines are options, up to the first empty one; anything after that is ignored. The result
// is reset before any check, so on an error *out is left empty or default. For example,
// "P\nF\nO\nA\n\nB" gives the options {"A"}.
RequestError ParseRequest(std::string_view bytes, Request* out) {
  *out = Request{};
  std::vector<std::string> lines;
  size_t at = 0;
  bool ended = false;  // an empty option line seen
  while (at < bytes.size() && !ended) {
    size_t lf = bytes.find('\n', at);
    const size_t end = lf == std::string_view::npos ? bytes.size() : lf;
    // The length is checked before the NUL cut below, so bytes after a NUL still count toward the
    // limit.
    if (end - at > kMaxRequestLine) return RequestError::kOverlongLine;
    std::string_view line = bytes.substr(at, end - at);
    // Only the text before a NUL is kept; a line "AB\0CD" becomes "AB".
    line = line.substr(0, line.find('\0'));
    // An empty line ends the request only once the three header lines are in.
    if (lines.size() >= 3 && line.empty()) ended = true;
    else lines.emplace_back(line);
    // A last line without a line feed is still taken; the scan then stops at the end of the bytes.
    at = lf == std::string_view::npos ? bytes.size() : lf + 1;
  }
  if (lines.size() < 3) return RequestError::kMissingHeader;
  if (lines[0].size() > kMaxPort) return RequestError::kOverlongLine;
  out->port = lines[0];
  out->folder = lines[1];
  out->oid = lines[2];
  out->options.assign(lines.begin() + 3, lines.end());
  return RequestError::kNone;
}

RequestError ReadRequestFile(const std::string& path, Request* out) {
  // Opened without waiting: a FIFO or a device at the name would block an
  // ordinary open until someone else opened its other end.
  const int fd = open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return RequestError::kUnreadable;
  struct stat st {};
  // A request is a small regular file; anything else is not read.
  if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_size > 64 * 1024) {
    close(fd);
    return RequestError::kUnreadable;
  }
  // The buffer is sized by fstat. Bytes added to the file after that are not read.
  std::string bytes(static_cast<size_t>(st.st_size), '\0');
  size_t got = 0;
  while (got < bytes.size()) {
    const ssize_t n = read(fd, bytes.data() + got, bytes.size() - got);
    // An error or an early end stops the loop, and the shorter text is parsed as it is.
    if (n <= 0) break;
    got += static_cast<size_t>(n);
  }
  close(fd);
  bytes.resize(got);
  return ParseRequest(bytes, out);
}

// Takes a name ending in ".txt" in any case, with at least one character before the dot that is
// not a separator. "a.TXT" passes; "/d/.txt" and ".txt" do not.
bool IsRequestPath(std::string_view path) {
  if (path.size() < 5) return false;
  std::string_view ext = path.substr(path.size() - 4);
  const char* want = ".txt";
  for (size_t i = 0; i < 4; ++i)
    if (std::tolower(static_cast<unsigned char>(ext[i])) != want[i]) return false;
  const char before = path[path.size() - 5];
  return before != '/' && before != '\\';
}

// Needs a path of at least three characters; its last three are replaced, so "/q/A.TXT" gives
// "/q/A.DAT".
std::string AnswerPath(std::string_view request_path) {
  return std::string(request_path.substr(0, request_path.size() - 3)) + "DAT";
}

bool IsOwnerOnlyFolderOf(const std::string& path) {
  const size_t slash = path.rfind('/');
  // The folder is the text before the last '/': "." when there is none and "/" when the slash
  // comes first.
  const std::string folder = slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
  struct stat st {};
  // lstat does not follow a link, so a folder reached through a symbolic link is refused.
  if (lstat(folder.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return false;
  // The folder must belong to the effective user and grant no group or other permission bits.
  return st.st_uid == geteuid() && (st.st_mode & 077) == 0;
}

OptionSource PluginOptions(uint32_t plugin) {
  OptionSource s;
  // Each lambda keeps its own copy of the plug-in number, so the source stays usable after this
  // returns.
  s.has_option = [plugin](uint32_t bit) { return VmqPluginHasOption(plugin, bit); };
  s.boolean = [plugin](const char* n, uint32_t* v) { return VmqPluginGetOptionValueBoolean(plugin, n, v); };
  s.integer = [plugin](const char* n, int32_t* v) { return VmqPluginGetOptionValueInteger(plugin, n, v); };
  s.uinteger = [plugin](const char* n, uint32_t* v) { return VmqPluginGetOptionValueUInteger(plugin, n, v); };
  s.string = [plugin](const char* n, char v[64]) { return VmqPluginGetOptionValueString(plugin, n, v); };
  return s;
}

namespace {
constexpr char kStx = '\x02';

// An empty frame, two STX bytes, is the answer for a value that could not be read.
std::string Framed(const std::string& text) { return std::string(1, kStx) + text + kStx; }

// The answer of one option line ("" for a line in neither table).
std::string AnswerOf(const std::string& line, const OptionSource& source) {
  // A plain option gives a bare "1" or "0", with no frame.
  if (const uint32_t bit = MatchOptions(line)) return source.has_option(bit) == 1 ? "1" : "0";
  uint32_t type = kNoValue;
  const char* name = MatchNewOptions(line, &type);
  char buffer[32];
  switch (type) {
    case kBoolean: {
      uint32_t v = 0;
      // A boolean that cannot be read is answered "0", like one that is false; it is never framed.
      return source.boolean(name, &v) == 0 && v == 1 ? "1" : "0";
    }
    case kInteger: {
      int32_t v = 0;
      if (source.integer(name, &v) != 0) return Framed("");
      std::snprintf(buffer, sizeof buffer, "%d", v);
      return Framed(buffer);
    }
    case kUnsigned: {
      uint32_t v = 0;
      if (source.uinteger(name, &v) != 0) return Framed("");
      std::snprintf(buffer, sizeof buffer, "%u", v);
      return Framed(buffer);
    }
    case kString: {
      char v[64] = {};
      if (source.string(name, v) != 0) return Framed("");
      // The plug-in may fill all 64 bytes: the text ends at the 63rd.
      std::string text(v, strnlen(v, 63));
      std::string clean;
      for (char c : text)
        if (c != kStx && c != '\n') clean += c;
      return Framed(clean);
    }
    default: return "";
  }
}
}  // namespace

std::string BuildAnswer(const std::string& address, const std::vector<std::string>& options,
                        const OptionSource& source) {
  std::string answer = address + "\n";
  for (const std::string& line : options) {
    const std::string one = AnswerOf(line, source);
    // The first answer that would pass kAnswerRoom ends the list, so later answers are dropped
    // even if they would fit.
    if (answer.size() + one.size() > kAnswerRoom) break;
    answer += one;
  }
  return answer;
}

bool WriteAnswerFile(const std::string& request_path, const std::string& answer_path, const std::string& bytes) {
  // The request is deleted first so its name can be created afresh. From here on the request is
  // gone whatever happens next.
  unlink(request_path.c_str());
  // O_EXCL fails if something made the name again between the unlink and the open.
  const int fd = open(request_path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
  if (fd < 0) return false;
  size_t put = 0;
  while (put < bytes.size()) {
    const ssize_t n = write(fd, bytes.data() + put, bytes.size() - put);
    if (n <= 0) break;
    put += static_cast<size_t>(n);
  }
  // fsync comes before the rename so the answer's name only ever shows written bytes.
  const bool written = put == bytes.size() && fsync(fd) == 0;
  if (close(fd) != 0 || !written) {
    unlink(request_path.c_str());
    return false;
  }
  // rename replaces a left-over answer of the same name in one step.
  if (rename(request_path.c_str(), answer_path.c_str()) != 0) {
    unlink(request_path.c_str());
    return false;
  }
  return true;
}

}  // namespace optprobe
