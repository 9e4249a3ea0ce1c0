// Writing a file on a thread of its own: the writer of a large file fills
// one buffer while the last one goes to the file, and the disk is asked to
// take each piece as soon as it is written, so that the sync before the
// file is complete finds little left to do.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <thread>
#include <vector>

namespace qex {

// Writes all 'size' bytes to the descriptor, retrying interrupted and
// partial writes: 0, or the errno of the failure (ENOSPC for a write that
// takes nothing).
int WriteWhole(int descriptor, const char* bytes, std::size_t size);
// Starts the disk's write-back of a range just written to a regular file,
// without waiting for it (where the system offers that; else nothing).
void StartWriteBack(int descriptor, std::uint64_t from, std::size_t length);

class WriteBehind {
 public:
  WriteBehind() = default;
  ~WriteBehind();
  WriteBehind(const WriteBehind&) = delete;
  WriteBehind& operator=(const WriteBehind&) = delete;

  // Starts the thread that writes to the descriptor (a regular file, whose
  // write-back each piece starts). False when no thread could be started:
  // the caller then writes itself.
  bool Start(int descriptor);
  bool running() const { return thread_.joinable(); }
  // Hands the first 'used' bytes of 'buffer' over to be written, after the
  // piece before them, and gives back in 'buffer' the one written before
  // (its size unspecified, empty the first time). Waits while that piece is
  // still being written. False, with 'error' set, once a write failed.
  bool Hand(std::vector<char>& buffer, std::size_t used, int& error);
  // Waits until everything handed over is written; false as Hand.
  bool Settle(int& error);
  // Settles and ends the thread; false as Hand.
  bool Stop(int& error);

 private:
  void Run();

  std::mutex mutex_;
  std::condition_variable changed_;
  std::vector<char> piece_;  // the bytes being written, or to be
  std::size_t pieceSize_ = 0;
  bool busy_ = false;  // piece_ is not written yet
  bool stopping_ = false;
  int error_ = 0;  // errno of the first failed write
  int descriptor_ = -1;
  std::uint64_t written_ = 0;  // bytes written since Start
  std::thread thread_;
};

}  // namespace qex
