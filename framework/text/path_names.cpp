/*
 * Splits paths at their last slash and follows one symbolic link by a single step; repeating and
 * limiting the steps is left to the caller.
 */
#include "framework/text/path_names.h"

#include <unistd.h>

#include <vector>

namespace qex {

std::string DirectoryOf(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  // Cutting "/name" at 0 would leave an empty text instead of the root.
  return slash == 0 ? "/" : path.substr(0, slash);
}

std::string BaseNameOf(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

bool ReadLinkText(const std::string& link, std::string& content) {
  std::vector<char> buffer(256);
  for (;;) {
    const ssize_t length = ::readlink(link.c_str(), buffer.data(), buffer.size());
    if (length < 0) return false;
    // readlink cuts silently, so a full buffer may hold only part: 256 bytes returned means trying
    // again with 512.
    if (static_cast<std::size_t>(length) < buffer.size()) {
      content.assign(buffer.data(), static_cast<std::size_t>(length));
      return true;
    }
    buffer.resize(buffer.size() * 2);
  }
}

std::string LinkDestination(const std::string& link, const std::string& content) {
  return !content.empty() && content[0] == '/' ? content : DirectoryOf(link) + "/" + content;
}

}  // namespace qex
