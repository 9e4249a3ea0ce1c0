// How the programs create and write files. A file they create gets mode 644
// restricted by the umask, as every Unix tool does: 644 under umask 022,
// 600 under 077.
//
// A file written whole (a data file, a generated script) never replaces the
// old one before it is complete: where the name is a regular file, or is not
// taken yet, the text goes to a new hidden file in the same directory, which
// is renamed over the name only once it is written and closed. A reader that
// has the old file open keeps reading the old file, and a failed run leaves
// the old file as it was. A symbolic link is followed to the file it names
// (the link stays); a replaced file passes its mode, and its owner where the
// program may set it, to the new one. A device, a FIFO or any other special
// file (/dev/full, /dev/stdout, a named pipe) is written in place.
//
// A file that must hold what was written at every moment (one that a run
// cut short must leave behind with every line it wrote) is written in
// place: created, or emptied, when it is opened.
#pragma once

#include <string>

namespace qex {

// Opens a file for appending, created when it does not exist. Returns the
// descriptor, or -1 with errno set.
int OpenForAppending(const std::string& path);

// Opens a file for writing in place: created when it does not exist,
// emptied when it does (its mode stays). Returns the descriptor, or -1 with
// errno set (EISDIR for a directory).
int OpenInPlace(const std::string& path);
// The same, keeping what the file holds and writing after it (created when
// it is not there).
int OpenInPlaceAfterItsEnd(const std::string& path);

// A file opened for writing whole.
struct FileReplacement {
  int descriptor = -1;
  std::string target;  // the file that the new one replaces, links followed
  std::string temp;    // the new file beside it; empty when written in place
};

// Opens 'path' for writing whole (see above). False with errno set when it
// cannot be opened; nothing is created then.
bool OpenForReplacing(const std::string& path, FileReplacement& file);
// After the descriptor was closed with every byte written: the new file
// takes the target's name. False with errno set when the rename failed; the
// new file is removed then and the old one stays.
bool CompleteReplacement(FileReplacement& file);
// Removes the new file: the old one stays as it was.
void AbandonReplacement(FileReplacement& file);

}  // namespace qex
