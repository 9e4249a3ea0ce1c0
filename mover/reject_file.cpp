#include "mover/reject_file.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <fstream>
#include <iterator>

namespace qex {
namespace {

bool SameFile(const struct stat& a, const struct stat& b) { return a.st_dev == b.st_dev && a.st_ino == b.st_ino; }

}  // namespace

bool NamesSameFile(const std::string& a, const std::string& b) {
  struct stat first{};
  struct stat second{};
  return ::stat(a.c_str(), &first) == 0 && ::stat(b.c_str(), &second) == 0 && SameFile(first, second);
}

RejectFile::Earlier RejectFile::Inspect(const std::string& name, long long limit) {
  Earlier earlier;
  struct stat info{};
  if (::stat(name.c_str(), &info) != 0 || !S_ISREG(info.st_mode)) return earlier;
  std::ifstream in(name, std::ios::binary);
  std::string line;
  for (long long at = 0; std::getline(in, line) && !in.eof(); ++at) {
    if (limit >= 0 && earlier.wholeBytes + static_cast<long long>(line.size()) + 1 > limit) break;
    if (at == 0) earlier.header = line;
    else ++earlier.records;
    earlier.wholeBytes += static_cast<long long>(line.size()) + 1;
  }
  return earlier;
}

bool RejectFile::OpenWritingAfter(const std::string& name, const Earlier& earlier) {
  earlier_ = earlier;
  file_.fileName = name;
  file_.mode = LineFile::kOutput;
  file_.writeInPlace = true;
  file_.keepContent = earlier.wholeBytes > 0;
  records_ = 0;
  error_ = 0;
  wholeBytes_ = earlier.wholeBytes;
  return file_.Open();
}

bool RejectFile::Open(const std::string& name) { return OpenWritingAfter(name, Earlier{}); }

bool RejectFile::Continue(const std::string& name, long long length) {
  // A file without a whole line is emptied (or created); a line cut short
  // after the last whole one is cut off.
  if (!OpenWritingAfter(name, Inspect(name, length))) return false;
  if (HoldsMoreThanWholeLines() && (::ftruncate(file_.descriptor(), static_cast<off_t>(wholeBytes_)) != 0 ||
                                    ::lseek(file_.descriptor(), static_cast<off_t>(wholeBytes_), SEEK_SET) < 0)) {
    error_ = errno;
    file_.Close();
    return false;
  }
  return true;
}

bool RejectFile::HoldsOtherHeader(const std::string& line) const {
  return earlier_.wholeBytes > 0 && earlier_.header != line;
}

bool RejectFile::Is(const std::string& path) const {
  struct stat open{};
  struct stat named{};
  return isOpen() && ::fstat(file_.descriptor(), &open) == 0 && ::stat(path.c_str(), &named) == 0 &&
         SameFile(open, named);
}

bool RejectFile::WriteLine(const std::string& line) {
  std::string text = line;
  text.push_back('\n');
  if (file_.WriteText(text) && file_.Flush()) {
    wholeBytes_ += static_cast<long long>(text.size());
    return true;
  }
  // The record is cut off again; the write failed whether or not the cut did.
  if (HoldsMoreThanWholeLines() && ::ftruncate(file_.descriptor(), static_cast<off_t>(wholeBytes_)) != 0) return false;
  return false;
}

bool RejectFile::HoldsMoreThanWholeLines() const {
  // Only a plain file is cut: a device or pipe keeps what it was given.
  struct stat open{};
  return ::fstat(file_.descriptor(), &open) == 0 && S_ISREG(open.st_mode) && open.st_size > wholeBytes_;
}

bool RejectFile::WriteHeader(const std::string& line) {
  // A continued file keeps the header it has.
  if (earlier_.wholeBytes > 0) return true;
  return WriteLine(line);
}

bool RejectFile::WriteRecord(const std::string& line) {
  if (!WriteLine(line)) return false;
  ++records_;
  return true;
}

void RejectFile::Finish() {
  if (!isOpen()) return;
  // Only the file this run created or emptied, still under its name.
  struct stat open{};
  struct stat named{};
  const bool removable = !holdsRecords() && earlier_.wholeBytes == 0 && ::fstat(file_.descriptor(), &open) == 0 && S_ISREG(open.st_mode) &&
                         ::lstat(file_.fileName.c_str(), &named) == 0 && S_ISREG(named.st_mode) &&
                         SameFile(open, named);
  file_.Close();
  if (removable) ::unlink(file_.fileName.c_str());
}

void RejectFile::Forget() {
  if (isOpen()) file_.Close();
}

}  // namespace qex
