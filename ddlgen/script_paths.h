// Whether a table's two script paths name one file: the second script would
// overwrite the first (or, written at once, garble it).
#pragma once

#include <string>

namespace qex {

// True when both paths reach the same file: the same device and inode where
// the file exists (other spellings, symbolic and hard links); where it does
// not exist yet, the same name in the same directory once links are
// followed, since that is where the script would be created.
bool NameSameFile(const std::string& first, const std::string& second);

}  // namespace qex
