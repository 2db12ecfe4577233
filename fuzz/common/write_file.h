// An input written as the whole content of a file, for the targets whose
// reader takes a file's name. Written with the system's own calls, as the
// file is rewritten for every input: a stream's buffer would be one more
// large block to allocate and clear each time, and a file emptied when
// opened (O_TRUNC) is flushed to the disk when closed on some file
// systems. The bytes go over the old ones and the file is cut after them.
#pragma once

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

namespace fuzzcommon {

inline void WriteWholeFile(const std::string& path, const std::uint8_t* data, std::size_t size) {
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
  if (fd < 0) std::abort();
  for (std::size_t done = 0; done < size;) {
    const ssize_t n = ::pwrite(fd, data + done, size - done, static_cast<off_t>(done));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) std::abort();
    done += static_cast<std::size_t>(n);
  }
  if (::ftruncate(fd, static_cast<off_t>(size)) != 0 || ::close(fd) != 0) std::abort();
}

}  // namespace fuzzcommon
