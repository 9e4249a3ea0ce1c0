#include "framework/text/file_output.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#ifdef __linux__
#include <linux/magic.h>
#include <sys/vfs.h>
#endif

#include <cerrno>
#include <random>
#include <vector>

#include "framework/text/leading_text.h"
#include "framework/text/path_names.h"

namespace qex {
namespace {

constexpr mode_t kNewFileMode = 0644;  // the umask restricts it further
constexpr int kTempNameAttempts = 100;
constexpr std::size_t kTempBaseWidth = 200;  // the new file's name stays within NAME_MAX

// The links of /proc (behind /dev/stdout and /dev/fd/N) name a file that is
// already open, not a name to write a new file under.
bool IsKernelLink(const std::string& link) {
#ifdef __linux__
  struct statfs info{};
  return ::statfs(DirectoryOf(link).c_str(), &info) == 0 && info.f_type == PROC_SUPER_MAGIC;
#else
  return link.rfind("/dev/fd/", 0) == 0 || link.rfind("/proc/", 0) == 0;
#endif
}

enum class Target { kNew, kRegular, kInPlace };

// Follows symbolic links from 'path' to the name a new file must take.
Target ResolveTarget(const std::string& path, std::string& target, struct stat& info) {
  std::string current = path;
  for (int hop = 0; hop < kMaxLinkHops; ++hop) {
    if (::lstat(current.c_str(), &info) != 0) {
      if (errno != ENOENT) return Target::kInPlace;  // the open reports why
      target = current;
      return Target::kNew;
    }
    if (S_ISREG(info.st_mode)) {
      target = current;
      return Target::kRegular;
    }
    if (!S_ISLNK(info.st_mode) || IsKernelLink(current)) return Target::kInPlace;
    std::string next;
    if (!ReadLinkText(current, next) || next.empty()) return Target::kInPlace;
    current = LinkDestination(current, next);
  }
  return Target::kInPlace;  // a loop of links: the open reports it
}

// Creates the new file, hidden, beside the target.
int CreateTemp(const std::string& target, std::string& temp) {
  static std::mt19937_64 random{std::random_device{}()};
  static const char kLetters[] = "abcdefghijklmnopqrstuvwxyz0123456789";
  const std::string prefix =
      DirectoryOf(target) + "/." + std::string(LeadingText(BaseNameOf(target), kTempBaseWidth)) + ".";
  for (int attempt = 0; attempt < kTempNameAttempts; ++attempt) {
    std::string name = prefix;
    for (int i = 0; i < 8; ++i) name.push_back(kLetters[random() % (sizeof kLetters - 1)]);
    const int descriptor = ::open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, kNewFileMode);
    if (descriptor >= 0) {
      temp = std::move(name);
      return descriptor;
    }
    if (errno != EEXIST) return -1;
  }
  return -1;  // errno is EEXIST
}

}  // namespace

int OpenForAppending(const std::string& path) {
  return ::open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, kNewFileMode);
}

namespace {

int OpenInPlaceWith(const std::string& path, int flags) {
  const int descriptor = ::open(path.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC | flags, kNewFileMode);
  if (descriptor < 0) return -1;
  struct stat info{};
  if (::fstat(descriptor, &info) == 0 && S_ISDIR(info.st_mode)) {
    ::close(descriptor);
    errno = EISDIR;
    return -1;
  }
  return descriptor;
}

}  // namespace

int OpenInPlace(const std::string& path) { return OpenInPlaceWith(path, O_TRUNC); }

int OpenInPlaceAfterItsEnd(const std::string& path) {
  const int descriptor = OpenInPlaceWith(path, 0);
  if (descriptor >= 0 && ::lseek(descriptor, 0, SEEK_END) < 0) {
    const int error = errno;
    ::close(descriptor);
    errno = error;
    return -1;
  }
  return descriptor;
}

bool OpenForReplacing(const std::string& path, FileReplacement& file) {
  file = FileReplacement{};
  struct stat old{};
  std::string target;
  const Target kind = ResolveTarget(path, target, old);
  if (kind == Target::kInPlace) {
    file.descriptor = OpenInPlace(path);
    if (file.descriptor < 0) return false;
    file.target = path;
    return true;
  }
  // Only a file the program may write is replaced, as when it was emptied
  // in place: a read-only file stays protected.
  if (kind == Target::kRegular && ::access(target.c_str(), W_OK) != 0) return false;
  file.descriptor = CreateTemp(target, file.temp);
  if (file.descriptor < 0) return false;
  file.target = std::move(target);
  if (kind == Target::kRegular) {
    // Before any data is in it. The owner only where the program may set
    // it; the group alone may still be allowed.
    if (::fchown(file.descriptor, old.st_uid, old.st_gid) != 0) {
      (void)::fchown(file.descriptor, static_cast<uid_t>(-1), old.st_gid);
    }
    (void)::fchmod(file.descriptor, old.st_mode & 07777);
  }
  return true;
}

bool CompleteReplacement(FileReplacement& file) {
  if (file.temp.empty()) return true;
  if (::rename(file.temp.c_str(), file.target.c_str()) != 0) {
    const int error = errno;
    AbandonReplacement(file);
    errno = error;
    return false;
  }
  file.temp.clear();
  return true;
}

void AbandonReplacement(FileReplacement& file) {
  if (!file.temp.empty()) ::unlink(file.temp.c_str());
  file.temp.clear();
}

}  // namespace qex
