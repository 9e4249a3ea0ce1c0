// The reject file of a load: itself a work file, the work file's header
// line and then the line of each record the load could not load, byte for
// byte as the work file held it and in its order, so that the file can be
// mended and loaded with the same command.
//
// It is written in place, not through a new file that replaces the old one
// at the end: each rejected record is on the disk before the load goes on,
// so that a run cut short (a lost server, a killed process) leaves every
// record it rejected under the name, and an earlier run's file is emptied
// at the start and so never passes for this run's. A rerun from a later
// record (FirstRecord above 1) continues the file instead, after the records
// of the run it takes up, so that no rejected record is ever discarded; a
// run from record 1 never empties a file that holds records.
#pragma once

#include <string>

#include "framework/text/line_file.h"

namespace qex {

class RejectFile {
 public:
  // What a file of the name held before the run: its whole lines (a plain
  // file only; nothing for one that is not there, or a device).
  struct Earlier {
    std::string header;      // the first line, without its line feed
    long long records = 0;   // whole lines after the header
    long long wholeBytes = 0;
  };
  // Up to 'limit' bytes (-1: the whole file).
  static Earlier Inspect(const std::string& name, long long limit = -1);

  // Creates the file or empties it. False with errorNumber() set.
  bool Open(const std::string& name);
  // Continues the file: a line cut short at its end (a killed run) is cut
  // off, and the records go after its last whole line; created when not
  // there. False with errorNumber() set. With a 'length', the file is cut
  // back to its whole lines within that many bytes: those a checkpoint
  // counted, the rejects of a transaction never committed cut off.
  bool Continue(const std::string& name, long long length = -1);
  // Whether the continued file holds the header of another work file.
  bool HoldsOtherHeader(const std::string& line) const;
  // Whether the file holds records: this run's or those it continues.
  bool holdsRecords() const { return records_ + earlier_.records > 0; }
  bool isOpen() const { return file_.isOpen(); }
  const std::string& name() const { return file_.fileName; }
  int errorNumber() const { return error_ != 0 ? error_ : file_.errorNumber(); }
  // Whether the open file is the one 'path' names (device and inode).
  bool Is(const std::string& path) const;

  // A line as the work file held it (without its line feed), then flushed to
  // the disk. False once a write has failed; a line that did not fit whole
  // (a full disk, a file-size limit) is cut off again, so that the file
  // still ends with a whole record and loads as a work file.
  bool WriteHeader(const std::string& line);
  bool WriteRecord(const std::string& line);
  // The records written.
  int records() const { return records_; }
  // The file's length after its last whole line, header included.
  long long length() const { return wholeBytes_; }

  // Closes the file; without records it is removed (a link or a special
  // file, such as /dev/null, is left as it is).
  void Finish();
  // Closes the file and leaves it as it is (it may be another's).
  void Forget();

 private:
  bool WriteLine(const std::string& line);
  // Opens the file to write after the whole lines 'earlier' found (none: emptied).
  bool OpenWritingAfter(const std::string& name, const Earlier& earlier);
  // Whether the file is a plain one longer than its whole lines: a line cut short follows them.
  bool HoldsMoreThanWholeLines() const;
  LineFile file_;
  int records_ = 0;
  Earlier earlier_;  // what a continued file held
  int error_ = 0;     // errno of a failure outside the line file
  long long wholeBytes_ = 0;  // the file's size after its last whole line
};

// Whether two names name the same existing file (device and inode).
bool NamesSameFile(const std::string& a, const std::string& b);

}  // namespace qex
