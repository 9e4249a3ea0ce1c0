/*
 * Reads text through a chunk buffer that is cut into lines, and writes it through an output buffer
 * that is drained in large writes. Open resets the state and picks the stream for input or a
 * descriptor for output; ReadLine, SplitFields, NextField and CurrentField then share lineBuffer
 * and its cursor. Output passes from WriteText or a reserved room through DrainOutput to WriteOut,
 * where the first failure sets writeError and stops later writes. A new file takes its final name
 * only in Close, while Abandon removes it.
 */
#include "framework/text/line_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "framework/text/text_widths.h"

namespace qex {
namespace {

constexpr std::size_t kStreamBufferSize = 1 << 20;  // large tables: few system calls
// An output starts with a smaller buffer (most files are small) and takes
// the large one once it has filled it.
constexpr std::size_t kFirstBufferSize = 2 * LineFile::kOutputRoom;
// 2 * 131072 = 262144 bytes against 1048576: DrainOutput may only ever enlarge the buffer.
static_assert(kFirstBufferSize <= kStreamBufferSize, "the first buffer is the smaller");

// A regular file that is to reach the disk: the disk may take its text while
// the rest is being written, so that the sync at the close finds little to do.
void StartWriteBack(int descriptor, std::uint64_t from, std::size_t length) {
#ifdef __linux__
  (void)::sync_file_range(descriptor, static_cast<off64_t>(from), static_cast<off64_t>(length), SYNC_FILE_RANGE_WRITE);
#else
  (void)descriptor;
  (void)from;
  (void)length;
#endif
}

}  // namespace

// Abandon must come before Close, which would otherwise give an unfinished new file the target's
// name. After it, Close finds no descriptor and only finishes an output written in place.
LineFile::~LineFile() {
  if (!output_.temp.empty()) Abandon();
  Close();
  endOfFile = false;
  moreToRead = false;
}

bool LineFile::Open() {
  if (!output_.temp.empty()) Abandon();
  stream_.reset();
  if (output_.descriptor >= 0) {
    // An output written in place and never closed keeps its text.
    if (!writeError) DrainOutput();
    CloseOutput();
  }
  output_ = FileReplacement{};
  outputUsed_ = 0;
  outputWritten_ = 0;
  inPlace_ = true;
  readPos_ = readEnd_ = 0;
  bytesFetched_ = 0;
  endOfFile = lineCut = readError = writeError = false;
  linesRead = 0;
  lineFault.clear();
  errorNumber_ = 0;
  result = true;
  if (mode == kInput) {
    std::FILE* file = std::fopen(fileName.c_str(), "r");
    if (file != nullptr) {
      struct stat info{};
      if (::fstat(::fileno(file), &info) == 0 && S_ISDIR(info.st_mode)) {
        // On Linux fopen can open a directory for reading and only the reads fail, so it is
        // refused here. errno is set after fclose, which may change it.
        std::fclose(file);
        file = nullptr;
        errno = EISDIR;
      }
    }
    stream_.reset(file);
    result = file != nullptr;
  } else if (writeInPlace) {
    output_.descriptor = keepContent ? OpenInPlaceAfterItsEnd(fileName) : OpenInPlace(fileName);
    result = output_.descriptor >= 0;
  } else {
    result = OpenForReplacing(fileName, output_);
    // OpenForReplacing falls back to writing in place for special files and tells so by leaving
    // temp empty.
    inPlace_ = output_.temp.empty();
  }
  if (!result) {
    errorNumber_ = errno;
    output_ = FileReplacement{};
  } else if (mode != kInput) {
    // Twice kOutputRoom, so that a drained buffer has room for the largest request ReserveOutput
    // accepts.
    outputBuffer_.resize(kFirstBufferSize);
  }
  moreToRead = true;
  return result;
}

// A last line without a line end comes back together with endOfFile, so the caller must use
// lineBuffer before it stops. A read error sets endOfFile too; only readError tells the two apart.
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
    // Never more than the line may still take. A full lineBuffer leaves the loop below, so the
    // span is not zero here.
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
        // A line of exactly the full width takes its line end along; otherwise the next call would
        // return an empty line that the file does not hold.
        ++readPos_;
      } else {
        lineCut = true;
      }
      break;
    }
  }
  lineEnd = lineBuffer.size();
  // The empty read after the final line end is not a line and is not counted.
  if (!endOfFile || !lineBuffer.empty()) ++linesRead;
}

bool LineFile::FillReadBuffer() {
  readBuffer_.resize(kReadChunk);
  readPos_ = 0;
  readEnd_ = std::fread(readBuffer_.data(), 1, readBuffer_.size(), stream_.get());
  bytesFetched_ += readEnd_;
  if (readEnd_ > 0) return true;
  // fread returns 0 both at the end and on failure; only ferror separates them.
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
  // Bytes still waiting in the buffer are not taken yet: 65536 fetched with 16384 unread are
  // 49152, half of a 98304-byte file.
  const std::uint64_t taken = bytesFetched_ - (readEnd_ - readPos_);
  const double share = static_cast<double>(taken) / static_cast<double>(info.st_size);
  // The size is asked anew on each call, so a file that shrank meanwhile could give more than 1.
  return share > 1 ? 1 : share;
}

bool LineFile::WriteText(const std::string& text) {
  if (output_.descriptor < 0 || mode != kOutput || writeError) {
    result = false;
    return false;
  }
  if (text.size() > outputBuffer_.size() - outputUsed_) {
    // Longer than the buffer: written as it is, after what the buffer holds.
    if (!DrainOutput() || (text.size() >= outputBuffer_.size() && !WriteOut(text.data(), text.size()))) {
      return result = false;
    }
    if (text.size() >= outputBuffer_.size()) return result = true;
  }
  std::memcpy(outputBuffer_.data() + outputUsed_, text.data(), text.size());
  outputUsed_ += text.size();
  return result = true;
}

char* LineFile::ReserveOutput(std::size_t size) {
  if (output_.descriptor < 0 || mode != kOutput || writeError || size > kOutputRoom) {
    result = false;
    return nullptr;
  }
  // Draining can move the buffer, which is why an earlier room is no longer valid after this call.
  if (size > outputBuffer_.size() - outputUsed_ && !DrainOutput()) {
    result = false;
    return nullptr;
  }
  return outputBuffer_.data() + outputUsed_;
}

bool LineFile::DrainOutput() {
  const bool written = WriteOut(outputBuffer_.data(), outputUsed_);
  if (outputUsed_ > 0 && outputBuffer_.size() < kStreamBufferSize) outputBuffer_.resize(kStreamBufferSize);
  // Reset after a failure too: writeError blocks every later write, so the text is dropped.
  outputUsed_ = 0;
  return written;
}

// Loops because write may take only part of the text, and repeats a call that a signal
// interrupted.
bool LineFile::WriteOut(const char* text, std::size_t size) {
  std::size_t done = 0;
  while (done < size && !writeError) {
    const ssize_t wrote = ::write(output_.descriptor, text + done, size - done);
    if (wrote > 0) {
      done += static_cast<std::size_t>(wrote);
    } else if (wrote < 0 && errno == EINTR) {
      continue;
    } else {
      writeError = true;
      errorNumber_ = wrote < 0 ? errno : ENOSPC;  // a write that takes nothing: no room
    }
  }
  // outputWritten_ is still the offset where this batch began, so it is advanced only afterwards.
  // That offset holds for a new file, which starts empty, but not for one appended to.
  if (done > 0 && !output_.temp.empty()) StartWriteBack(output_.descriptor, outputWritten_, done);
  outputWritten_ += done;
  return !writeError;
}

bool LineFile::CloseOutput() {
  const int descriptor = output_.descriptor;
  // Forgotten before closing, so that a failed close is never repeated on a number the system may
  // have given to another file.
  output_.descriptor = -1;
  return ::close(descriptor) == 0;
}

bool LineFile::Flush() {
  if (output_.descriptor < 0 || mode != kOutput) {
    result = false;
    return false;
  }
  if (!writeError) DrainOutput();
  struct stat info{};
  const int file = output_.descriptor;
  // Pipes and many devices cannot be synced and would report an error, so only regular files are.
  if (!writeError && ::fstat(file, &info) == 0 && S_ISREG(info.st_mode) && ::fdatasync(file) != 0) {
    writeError = true;
    errorNumber_ = errno;
  }
  result = !writeError;
  return result;
}

int LineFile::descriptor() const { return stream_ ? ::fileno(stream_.get()) : output_.descriptor; }

void LineFile::SplitFields() {
  for (char& c : lineBuffer) {
    if (c == delimiter) c = '\0';
  }
  fieldCursor = 0;
  lineEnd = lineBuffer.size();
}

// "a~b~" has terminators at 1 and 3 and lineEnd 4: the cursor goes 0, 2, 4, and the third call
// returns false. The field at 4 is the empty one after the last delimiter.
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
  stream_.reset();
  if (output_.descriptor >= 0) {
    if (!writeError) DrainOutput();
    // A new file is on the disk before it takes the name: a crash after
    // the rename must not leave an empty file in place of the old one.
    if (!output_.temp.empty() && !writeError && ::fsync(output_.descriptor) != 0) {
      writeError = true;
      errorNumber_ = errno;
    }
    // Closes even after an error, but keeps the number of the first failure for the report.
    if (!CloseOutput() && !writeError) {
      writeError = true;
      errorNumber_ = errno;
    }
    if (writeError) {
      AbandonReplacement(output_);
    } else if (!CompleteReplacement(output_)) {
      writeError = true;
      errorNumber_ = errno;
    }
    outputUsed_ = 0;
    // The swap gives the memory back, which clear would not; Open sizes the buffer again.
    std::vector<char>().swap(outputBuffer_);
    result = !writeError;
  }
  return result;
}

void LineFile::Abandon() {
  stream_.reset();
  if (output_.descriptor >= 0) {
    // What a device or a FIFO took stays there, the buffered text with it;
    // a new file goes whole.
    if (output_.temp.empty() && !writeError) DrainOutput();
    CloseOutput();
  }
  outputUsed_ = 0;
  std::vector<char>().swap(outputBuffer_);
  // Clears the temporary name as well, so a later Close or the destructor has nothing left to
  // rename or remove.
  AbandonReplacement(output_);
  readPos_ = readEnd_ = 0;
}

std::string LineFile::NameAndReason() const {
  // Uses the number saved at the failure, since later system calls may have changed errno.
  return fileName + " (" + std::strerror(errorNumber_) + ")";
}

}  // namespace qex
