#include "ddlgen/script_paths.h"

#include <sys/stat.h>

#include <cstdlib>

#include "framework/text/path_names.h"

namespace qex {
namespace {

struct FileIdentity {
  bool exists = false;
  dev_t device = 0;
  ino_t inode = 0;
  std::string createdAs;  // where a missing file would be created; empty when unknown
};

FileIdentity IdentityOf(std::string path) {
  FileIdentity identity;
  for (int links = 0; links <= kMaxLinkHops; ++links) {
    struct stat status {};
    if (stat(path.c_str(), &status) == 0) {
      identity.exists = true;
      identity.device = status.st_dev;
      identity.inode = status.st_ino;
      return identity;
    }
    // A link to a file not created yet leads to the name it will have.
    std::string next;
    if (!ReadLinkText(path, next)) break;
    path = LinkDestination(path, next);
  }
  if (char* directory = realpath(DirectoryOf(path).c_str(), nullptr)) {
    identity.createdAs = std::string(directory) + "/" + BaseNameOf(path);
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
