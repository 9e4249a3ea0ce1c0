/*
 * Passes one buffer at a time from the loading thread to the statement's thread under one mutex;
 * the slot is free once taken_ reaches piece_.size().
 */
#include "mover/mariadb/load_data_feed.h"

#include <algorithm>
#include <cstring>

namespace qex {

void LoadDataFeed::Reset() {
  const std::lock_guard<std::mutex> lock(mutex_);
  piece_.clear();
  taken_ = 0;
  ended_ = false;
  finished_ = false;
}

bool LoadDataFeed::Hand(std::string& piece) {
  std::unique_lock<std::mutex> lock(mutex_);
  // A statement that fails early reads no more, so without finished_ this wait would never end.
  changed_.wait(lock, [this] { return taken_ == piece_.size() || finished_; });
  if (finished_) return false;
  piece_.swap(piece);
  taken_ = 0;
  piece.clear();
  changed_.notify_all();
  return true;
}

void LoadDataFeed::End() {
  std::unique_lock<std::mutex> lock(mutex_);
  changed_.wait(lock, [this] { return taken_ == piece_.size() || finished_; });
  ended_ = true;
  changed_.notify_all();
}

void LoadDataFeed::Finish() {
  const std::lock_guard<std::mutex> lock(mutex_);
  finished_ = true;
  changed_.notify_all();
}

std::size_t LoadDataFeed::Read(char* buffer, std::size_t length) {
  std::unique_lock<std::mutex> lock(mutex_);
  changed_.wait(lock, [this] { return taken_ < piece_.size() || ended_; });
  // A 10-byte piece read with length 4 gives 4, 4, then 2; with the piece used up and ended_ set,
  // 0.
  const std::size_t count = std::min(length, piece_.size() - taken_);
  std::memcpy(buffer, piece_.data() + taken_, count);
  taken_ += count;
  if (taken_ == piece_.size()) changed_.notify_all();
  return count;
}

}  // namespace qex
