/*
 * Passes a file's bytes from a caller to one writer thread through a single slot, piece_, guarded
 * by a mutex and one condition variable. While busy_ is set the slot belongs to the thread; once
 * it is cleared the caller may swap in the next buffer. A write error stays in error_ and is
 * reported by later calls until Start resets it.
 */
#include "write_behind.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <system_error>

namespace qex {

int WriteWhole(int descriptor, const char* bytes, std::size_t size) {
  std::size_t done = 0;
  while (done < size) {
    const ssize_t wrote = ::write(descriptor, bytes + done, size - done);
    if (wrote > 0) {
      done += static_cast<std::size_t>(wrote);
    } else if (wrote < 0 && errno == EINTR) {
      continue;
    } else {
      // A write that returns 0 sets no errno, so a fixed code is given; a stale errno of 0 would
      // read as success.
      return wrote < 0 ? errno : ENOSPC;
    }
  }
  return 0;
}

void StartWriteBack(int descriptor, std::uint64_t from, std::size_t length) {
#ifdef __linux__
  (void)::sync_file_range(descriptor, static_cast<off64_t>(from), static_cast<off64_t>(length), SYNC_FILE_RANGE_WRITE);
#else
  (void)descriptor;
  (void)from;
  (void)length;
#endif
}

WriteBehind::~WriteBehind() {
  int error = 0;
  Stop(error);
}

bool WriteBehind::Start(int descriptor) {
  int error = 0;
  Stop(error);
  // Stop has joined any earlier thread, so these fields can be reset without the lock.
  descriptor_ = descriptor;
  written_ = 0;
  error_ = 0;
  busy_ = stopping_ = false;
  // The one place a library call reports by throwing: no thread means the
  // caller writes itself.
  try {
    thread_ = std::thread([this] { Run(); });
  } catch (const std::system_error&) {
    return false;
  }
  return true;
}

bool WriteBehind::Hand(std::vector<char>& buffer, std::size_t used, int& error) {
  std::unique_lock<std::mutex> lock(mutex_);
  changed_.wait(lock, [this] { return !busy_; });
  if (error_ != 0) {
    error = error_;
    return false;
  }
  piece_.swap(buffer);
  pieceSize_ = used;
  // Handing over 0 bytes leaves the slot free, and the thread goes on waiting.
  busy_ = used > 0;
  changed_.notify_all();
  return true;
}

bool WriteBehind::Settle(int& error) {
  std::unique_lock<std::mutex> lock(mutex_);
  changed_.wait(lock, [this] { return !busy_; });
  error = error_;
  return error_ == 0;
}

bool WriteBehind::Stop(int& error) {
  if (!thread_.joinable()) {
    error = error_;
    return error_ == 0;
  }
  {
    std::lock_guard<std::mutex> lock(mutex_);
    stopping_ = true;
    changed_.notify_all();
  }
  thread_.join();
  std::vector<char>().swap(piece_);
  error = error_;
  return error_ == 0;
}

void WriteBehind::Run() {
  std::unique_lock<std::mutex> lock(mutex_);
  for (;;) {
    changed_.wait(lock, [this] { return busy_ || stopping_; });
    // Stopping alone does not end the loop: a piece handed over just before Stop is still dealt
    // with first.
    if (!busy_) return;  // stopping, everything written
    // After a failure nothing more is written: the file is not whole.
    const bool failed = error_ != 0;
    // The write runs unlocked; piece_ stays put meanwhile because Hand swaps only after busy_ is
    // cleared.
    lock.unlock();
    const int error = failed ? 0 : WriteWhole(descriptor_, piece_.data(), pieceSize_);
    if (!failed && error == 0) {
      StartWriteBack(descriptor_, written_, pieceSize_);
      written_ += pieceSize_;
    }
    lock.lock();
    if (error != 0) error_ = error;
    busy_ = false;
    changed_.notify_all();
  }
}

}  // namespace qex
