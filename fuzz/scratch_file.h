// The fuzz input as a file: readers of the toolkit take files, not buffers.
#pragma once

#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace qex::fuzz {

// One scratch file for the whole fuzzing process, removed at its exit.
class ScratchFile {
 public:
  ScratchFile() {
    char pattern[] = "/tmp/qex-fuzz.XXXXXX";
    const int fd = mkstemp(pattern);
    if (fd < 0) std::abort();
    close(fd);
    path_ = pattern;
  }
  ~ScratchFile() { unlink(path_.c_str()); }
  ScratchFile(const ScratchFile&) = delete;
  ScratchFile& operator=(const ScratchFile&) = delete;
  const std::string& path() const { return path_; }

 private:
  std::string path_;
};

// Writes the input to the process's scratch file and returns its path.
inline const std::string& WriteScratchFile(const std::uint8_t* data, std::size_t size) {
  static const ScratchFile scratch;
  std::FILE* file = std::fopen(scratch.path().c_str(), "wb");
  if (file == nullptr) std::abort();
  if (size > 0 && std::fwrite(data, 1, size, file) != size) std::abort();
  std::fclose(file);
  return scratch.path();
}

}  // namespace qex::fuzz
