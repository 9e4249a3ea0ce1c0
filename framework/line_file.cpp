/*
 * Moves text between a file and its callers: input is fetched in chunks, cut into lines in
 * lineBuffer and split there into fields, while output goes through a buffered stream. Open comes
 * first, with fileName, mode and writeInPlace already set, because it resets the state and picks
 * the path. ReadLine then fills lineBuffer, SplitFields turns its delimiters into zero bytes, and
 * NextField and CurrentField walk between them. A write error stays set until the next Open and
 * decides in Close whether the new file takes the name or is given up.
 */
#include "line_file.h"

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

// Abandon goes first: Close would complete the replacement, and a half-written file would take the
// name.
LineFile::~LineFile() {
  if (!output_.temp.empty()) Abandon();
  Close();
  endOfFile = false;
  moreToRead = false;
}

bool LineFile::Open() {
  if (!output_.temp.empty()) Abandon();
  stream_.reset();
  output_ = FileReplacement{};
  inPlace_ = true;
  readPos_ = readEnd_ = 0;
  bytesFetched_ = 0;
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
      // On Linux fopen opens a directory for reading without complaint and only the first read
      // fails, so a directory is refused here, with the errno that read would give.
      if (::fstat(::fileno(file), &info) == 0 && S_ISDIR(info.st_mode)) {
        std::fclose(file);
        file = nullptr;
        errno = EISDIR;
      }
    }
  } else if (writeInPlace) {
    const int descriptor = OpenInPlace(fileName);
    if (descriptor >= 0) {
      file = ::fdopen(descriptor, "w");
      if (file == nullptr) {
        const int error = errno;
        ::close(descriptor);
        errno = error;
      }
    }
  } else if (OpenForReplacing(fileName, output_)) {
    inPlace_ = output_.temp.empty();
    file = ::fdopen(output_.descriptor, "w");
    if (file == nullptr) {
      const int error = errno;
      ::close(output_.descriptor);
      AbandonReplacement(output_);
      errno = error;
    }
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

// endOfFile can come with text: "ab\ncd" gives "ab", then "cd" with endOfFile set, so a caller has
// to use lineBuffer before it stops. A failed read sets endOfFile too, and only readError tells it
// from a real end.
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
    // The search keeps to the bytes fetched and the room left in lineBuffer, so a line that spans
    // two chunks is joined over several rounds.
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

// Overwrites the buffer from its start, so it may be called only once readPos_ has reached
// readEnd_.
bool LineFile::FillReadBuffer() {
  readBuffer_.resize(kReadChunk);
  readPos_ = 0;
  readEnd_ = std::fread(readBuffer_.data(), 1, readBuffer_.size(), stream_.get());
  bytesFetched_ += readEnd_;
  if (readEnd_ > 0) return true;
  if (std::ferror(stream_.get())) {
    readError = true;
    errorNumber_ = errno;
  }
  return false;
}

double LineFile::ShareRead() const {
  if (!stream_ || mode != kInput) return -1;
  struct stat info{};
  if (::fstat(::fileno(stream_.get()), &info) != 0 || !S_ISREG(info.st_mode) || info.st_size <= 0) return -1;
  // Bytes still waiting in readBuffer_ do not count as taken: with 65536 fetched, 15536 of them
  // unread, and a file of 100000, the share is 0.5.
  const std::uint64_t taken = bytesFetched_ - (readEnd_ - readPos_);
  const double share = static_cast<double>(taken) / static_cast<double>(info.st_size);
  return share > 1 ? 1 : share;
}

// True means only that the stream accepted the text; a full disk may show first in Flush or Close.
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

bool LineFile::Flush() {
  if (!stream_ || mode != kOutput) {
    result = false;
    return false;
  }
  if (!writeError && std::fflush(stream_.get()) != 0) {
    writeError = true;
    errorNumber_ = errno;
  }
  struct stat info{};
  const int file = ::fileno(stream_.get());
  if (!writeError && ::fstat(file, &info) == 0 && S_ISREG(info.st_mode) && ::fdatasync(file) != 0) {
    writeError = true;
    errorNumber_ = errno;
  }
  result = !writeError;
  return result;
}

int LineFile::descriptor() const { return stream_ ? ::fileno(stream_.get()) : -1; }

void LineFile::SplitFields() {
  for (char& c : lineBuffer) {
    if (c == delimiter) c = '\0';
  }
  fieldCursor = 0;
  lineEnd = lineBuffer.size();
}

// A trailing delimiter yields one last empty field: for "a~" lineEnd is 2, the first call moves
// the cursor to 2 and returns true, and the next returns false.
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
    // The stream is released so that fclose runs below and its result is seen; FileCloser drops
    // it.
    std::FILE* file = stream_.release();
    if (mode == kOutput) {
      // fflush has to precede fsync, which covers only what has left the stream's buffer.
      if (std::fflush(file) != 0 && !writeError) {
        writeError = true;
        errorNumber_ = errno;
      }
      if (std::ferror(file) && !writeError) writeError = true;
    }
    // A new file is on the disk before it takes the name: a crash after
    // the rename must not leave an empty file in place of the old one.
    if (mode == kOutput && !output_.temp.empty() && !writeError && ::fsync(::fileno(file)) != 0) {
      writeError = true;
      errorNumber_ = errno;
    }
    if (std::fclose(file) != 0 && mode == kOutput && !writeError) {
      writeError = true;
      errorNumber_ = errno;
    }
    if (mode == kOutput) {
      if (writeError) {
        AbandonReplacement(output_);
      } else if (!CompleteReplacement(output_)) {
        writeError = true;
        errorNumber_ = errno;
      }
      result = !writeError;
    }
  }
  columns.clear();
  return result;
}

void LineFile::Abandon() {
  stream_.reset();  // what a device or a FIFO took stays there
  AbandonReplacement(output_);
  readPos_ = readEnd_ = 0;
  columns.clear();
}

}  // namespace qex
