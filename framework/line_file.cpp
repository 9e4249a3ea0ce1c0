#include "line_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "text_widths.h"

namespace qex {
namespace {

constexpr std::size_t kStreamBufferSize = 1 << 20;  // large tables: few system calls

}  // namespace

std::FILE* OpenForWriting(const std::string& path, bool append) {
  const int flags = O_WRONLY | O_CLOEXEC | (append ? O_APPEND : O_TRUNC);
  bool created = true;
  int fd = ::open(path.c_str(), flags | O_CREAT | O_EXCL, 0644);
  if (fd < 0 && errno == EEXIST) {
    created = false;
    fd = ::open(path.c_str(), flags);
  }
  if (fd < 0) return nullptr;
  struct stat info{};
  if (::fstat(fd, &info) == 0 && S_ISDIR(info.st_mode)) {
    ::close(fd);
    errno = EISDIR;
    return nullptr;
  }
  if (created) ::fchmod(fd, 0644);  // exactly 644, whatever the umask
  std::FILE* file = ::fdopen(fd, append ? "a" : "w");
  if (file == nullptr) ::close(fd);
  return file;
}

LineFile::~LineFile() {
  Close();
  endOfFile = false;
  moreToRead = false;
}

bool LineFile::Open() {
  stream_.reset();
  readPos_ = readEnd_ = 0;
  endOfFile = lineCut = readError = writeError = false;
  linesRead = 0;
  lineFault.clear();
  errorNumber_ = 0;
  result = true;
  std::FILE* file = nullptr;
  if (mode == kInput) {
    file = std::fopen(fileName.c_str(), "r");
    if (file != nullptr) {
      struct stat info{};
      if (::fstat(::fileno(file), &info) == 0 && S_ISDIR(info.st_mode)) {
        std::fclose(file);
        file = nullptr;
        errno = EISDIR;
      }
    }
  } else {
    file = OpenForWriting(fileName, false);
  }
  if (file == nullptr) {
    errorNumber_ = errno;
    result = false;
  } else {
    std::setvbuf(file, nullptr, _IOFBF, kStreamBufferSize);
    stream_.reset(file);
  }
  moreToRead = true;
  return result;
}

void LineFile::ReadLine() {
  lineBuffer.clear();
  lineCut = false;
  if (!stream_ || mode != kInput) {
    endOfFile = true;
    return;
  }
  for (;;) {
    if (readPos_ == readEnd_ && !FillReadBuffer()) {
      endOfFile = true;
      break;
    }
    const char* start = readBuffer_.data() + readPos_;
    const std::size_t span = std::min(readEnd_ - readPos_, kLineBufferWidth - lineBuffer.size());
    const void* newline = std::memchr(start, '\n', span);
    if (newline != nullptr) {
      const std::size_t length = static_cast<std::size_t>(static_cast<const char*>(newline) - start);
      lineBuffer.append(start, length);
      readPos_ += length + 1;
      break;
    }
    lineBuffer.append(start, span);
    readPos_ += span;
    if (lineBuffer.size() == kLineBufferWidth) {
      // Keep the rest for the next read, unless only the line end follows.
      if (readPos_ == readEnd_ && !FillReadBuffer()) {
        endOfFile = true;
      } else if (readBuffer_[readPos_] == '\n') {
        ++readPos_;
      } else {
        lineCut = true;
      }
      break;
    }
  }
  lineEnd = lineBuffer.size();
  if (!endOfFile || !lineBuffer.empty()) ++linesRead;
}

bool LineFile::FillReadBuffer() {
  readBuffer_.resize(kReadChunk);
  readPos_ = 0;
  readEnd_ = std::fread(readBuffer_.data(), 1, readBuffer_.size(), stream_.get());
  if (readEnd_ > 0) return true;
  if (std::ferror(stream_.get())) {
    readError = true;
    errorNumber_ = errno;
  }
  return false;
}

bool LineFile::WriteText(const std::string& text) {
  if (!stream_ || mode != kOutput) {
    result = false;
    return false;
  }
  if (!text.empty() && std::fwrite(text.data(), 1, text.size(), stream_.get()) != text.size()) {
    writeError = true;
    errorNumber_ = errno;
  }
  result = !writeError;
  return result;
}

void LineFile::SplitFields() {
  for (char& c : lineBuffer) {
    if (c == delimiter) c = '\0';
  }
  fieldCursor = 0;
  lineEnd = lineBuffer.size();
}

bool LineFile::NextField() {
  const std::size_t terminator = lineBuffer.find('\0', fieldCursor);
  if (terminator == std::string::npos || terminator >= lineEnd) {
    fieldCursor = lineEnd;
    result = false;
    return false;
  }
  fieldCursor = terminator + 1;
  result = true;
  return true;
}

std::string LineFile::CurrentField() const {
  if (fieldCursor >= lineEnd) return std::string();
  const std::size_t terminator = lineBuffer.find('\0', fieldCursor);
  const std::size_t end = terminator == std::string::npos || terminator > lineEnd ? lineEnd : terminator;
  return lineBuffer.substr(fieldCursor, end - fieldCursor);
}

bool LineFile::Close() {
  result = true;
  readPos_ = readEnd_ = 0;
  if (stream_) {
    std::FILE* file = stream_.release();
    if (mode == kOutput) {
      if (std::fflush(file) != 0 && !writeError) {
        writeError = true;
        errorNumber_ = errno;
      }
      if (std::ferror(file) && !writeError) writeError = true;
    }
    if (std::fclose(file) != 0 && mode == kOutput && !writeError) {
      writeError = true;
      errorNumber_ = errno;
    }
    if (mode == kOutput) result = !writeError;
  }
  columns.clear();
  return result;
}

}  // namespace qex
