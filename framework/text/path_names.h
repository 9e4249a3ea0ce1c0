// The pieces of a file's path that the programs take apart, and the text of
// a symbolic link, for the code that follows links to the file they name.
#pragma once

#include <string>

namespace qex {

inline constexpr int kMaxLinkHops = 40;  // as the kernel's own limit (ELOOP)

// "dir/name" -> "dir"; "name" -> "."; "/name" -> "/".
std::string DirectoryOf(const std::string& path);
// "dir/name" -> "name".
std::string BaseNameOf(const std::string& path);
// The name a symbolic link holds, read whole however long. False when
// 'link' is no link or cannot be read.
bool ReadLinkText(const std::string& link, std::string& content);
// Where the link's text leads: relative texts start at the link's directory.
std::string LinkDestination(const std::string& link, const std::string& content);

}  // namespace qex
