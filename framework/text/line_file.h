// A text file opened for input or output, read line by line and split into
// "~" fields, or written text by text. Write and read errors are kept, never
// ignored: a file that was not written whole must not pass for a good one.
#pragma once

#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "framework/text/file_output.h"

namespace qex {

class LineFile {
 public:
  enum Mode { kOutput = 1, kInput = 2 };

  LineFile() = default;
  ~LineFile();
  LineFile(const LineFile&) = delete;
  LineFile& operator=(const LineFile&) = delete;

  // Opens fileName in the current mode: input reads an existing file; output
  // writes a new one that replaces the old only when Close completes it
  // (file_output.h tells where a file is written in place instead), or,
  // with writeInPlace, writes the file itself, created or emptied now (or,
  // with keepContent too, written after what it holds).
  // Every open starts clean; an output left open is abandoned first.
  bool Open();
  // Reads up to the next line end (consumed, not stored), at most 99998
  // characters into lineBuffer. A longer line is returned in pieces: then
  // lineCut is set and the next call returns the rest. endOfFile is set when
  // the input ended before a line end; readError when reading failed.
  void ReadLine();
  // Writes the text unchanged; 0 once any write has failed. Output is
  // gathered in a buffer of the file's own and written in large writes.
  bool WriteText(const std::string& text);
  // For a writer that assembles its text in place: room for 'size' bytes at
  // the end of the output (at most kOutputRoom), valid until the next call
  // on the file; null once any write has failed. CommitOutput then adds the
  // first 'used' bytes of that room to the output; room never committed
  // writes nothing.
  static constexpr std::size_t kOutputRoom = 1 << 17;
  char* ReserveOutput(std::size_t size);
  void CommitOutput(std::size_t used) { outputUsed_ += used; }
  // Hands what was written to the file and, for a regular file, to the
  // disk; 0 once any write has failed.
  bool Flush();
  // Splitting: SplitFields replaces every delimiter by a terminator and puts
  // the cursor at the start; NextField moves to the start of the next field
  // and returns 0 at the line end.
  void SplitFields();
  bool NextField();
  // The field at the cursor, up to its terminator.
  std::string CurrentField() const;
  // Closes the stream of the current mode; for output, 0 when buffered text
  // could not be written or the new file could not take the name (the old
  // file then stays as it was).
  bool Close();
  // Gives up an output: the new file is removed and the old one stays as it
  // was (a file written in place keeps what was written). The destructor
  // does this for an output that was never closed: only Close completes one.
  void Abandon();

  bool isOpen() const { return stream_ != nullptr || output_.descriptor >= 0; }
  // Whether the last output open writes the file in place (a device, a FIFO)
  // rather than through a new file that replaces it.
  bool inPlace() const { return inPlace_; }
  int errorNumber() const { return errorNumber_; }  // errno of the last failure
  // "name (the system's reason)" for the report of a failure of the file.
  std::string NameAndReason() const;
  // For an input: the share of the file that the reader has taken, 0 to 1,
  // or -1 when the file's size is not known (a pipe, nothing open).
  double ShareRead() const;
  int descriptor() const;  // of the open file, -1 when closed

  int mode = kInput;
  bool writeInPlace = false;
  bool keepContent = false;  // with writeInPlace: write after the file's end
  bool result = true;
  std::string fileName;
  std::size_t fieldCursor = 0;
  bool endOfFile = false;
  bool moreToRead = false;
  bool lineCut = false;
  bool readError = false;
  bool writeError = false;
  // Lines (or pieces of an overlong line) read since Open.
  std::size_t linesRead = 0;
  // Why the reader of a format refused the line last read; empty otherwise.
  std::string lineFault;
  std::string lineBuffer;
  char delimiter = '~';
  std::size_t lineEnd = 0;

 private:
  struct FileCloser {
    void operator()(std::FILE* f) const { std::fclose(f); }
  };
  std::unique_ptr<std::FILE, FileCloser> stream_;  // input
  FileReplacement output_;  // its descriptor is the output's, -1 when none
  std::vector<char> outputBuffer_;
  std::size_t outputUsed_ = 0;
  std::uint64_t outputWritten_ = 0;  // bytes handed to the file since Open
  // Writes the buffered output; false (writeError set) when a write failed.
  bool DrainOutput();
  bool WriteOut(const char* text, std::size_t size);
  // Closes the output's descriptor; false with errno set when closing failed.
  bool CloseOutput();
  bool inPlace_ = true;
  // Input is read in chunks and split at line ends here, not a character
  // at a time.
  static constexpr std::size_t kReadChunk = 1 << 16;
  bool FillReadBuffer();
  std::vector<char> readBuffer_;
  std::size_t readPos_ = 0;
  std::size_t readEnd_ = 0;
  std::uint64_t bytesFetched_ = 0;  // into readBuffer_ since Open
  int errorNumber_ = 0;
};

}  // namespace qex
