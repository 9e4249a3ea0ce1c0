#include "script_paths.h"

#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <cstdlib>
#include <vector>

namespace qex {
namespace {

constexpr int kMaxLinksFollowed = 40;  // as the system's own limit (ELOOP)

struct FileIdentity {
  bool exists = false;
  dev_t device = 0;
  ino_t inode = 0;
  std::string createdAs;  // where a missing file would be created; empty when unknown
};

std::string DirectoryOf(const std::string& path) {
  const std::size_t slash = path.find_last_of('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

std::string NameOf(const std::string& path) {
  const std::size_t slash = path.find_last_of('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

FileIdentity IdentityOf(std::string path) {
  FileIdentity identity;
  for (int links = 0; links <= kMaxLinksFollowed; ++links) {
    struct stat status {};
    if (stat(path.c_str(), &status) == 0) {
      identity.exists = true;
      identity.device = status.st_dev;
      identity.inode = status.st_ino;
      return identity;
    }
    // A link to a file not created yet leads to the name it will have.
    std::vector<char> target(PATH_MAX + 1);
    const ssize_t length = readlink(path.c_str(), target.data(), target.size() - 1);
    if (length < 0) break;
    std::string next(target.data(), static_cast<std::size_t>(length));
    path = !next.empty() && next[0] == '/' ? next : DirectoryOf(path) + "/" + next;
  }
  if (char* directory = realpath(DirectoryOf(path).c_str(), nullptr)) {
    identity.createdAs = std::string(directory) + "/" + NameOf(path);
    std::free(directory);
  }
  return identity;
}

}  // namespace

bool NameSameFile(const std::string& first, const std::string& second) {
  if (first == second) return true;
  const FileIdentity a = IdentityOf(first);
  const FileIdentity b = IdentityOf(second);
  if (a.exists || b.exists) return a.exists && b.exists && a.device == b.device && a.inode == b.inode;
  return !a.createdAs.empty() && a.createdAs == b.createdAs;
}

}  // namespace qex
