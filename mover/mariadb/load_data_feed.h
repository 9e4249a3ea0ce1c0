// The hand-over between the grouped load, which reads a group's records
// from the work file, and the client library, which asks for the bytes of
// a LOAD DATA LOCAL INFILE while its statement runs on a thread of its
// own: the server loads one piece while the next is read. One piece waits
// at most, so that memory stays flat whatever the group's size.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <mutex>
#include <string>

namespace qex {

class LoadDataFeed {
 public:
  // Empties the feed for the next statement.
  void Reset();
  // Hands 'piece' over once the one before it has been taken ('piece' then
  // holds an empty buffer): false where the statement has ended.
  bool Hand(std::string& piece);
  // No more bytes after those handed over: the statement's input ends
  // there once they are taken.
  void End();
  // The statement ended (it returned, with or without its input).
  void Finish();

  // For the client library's read callback: up to 'length' bytes into
  // 'buffer', waiting for them; 0 at the end of the input.
  std::size_t Read(char* buffer, std::size_t length);

 private:
  std::mutex mutex_;
  std::condition_variable changed_;
  std::string piece_;      // handed over, being read
  std::size_t taken_ = 0;  // of piece_
  bool ended_ = false;
  bool finished_ = false;
};

}  // namespace qex
