// The art byte reader: an art file delivered one byte at a time from a
// fixed buffer, the end-of-text byte 0x1A ending the stream.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string_view>

#include "platform/dos_files.hpp"

class ArtReader {
 public:
  static constexpr int32_t kBufferSize = 10000;

  // Opens a file of the current directory by its name (which ends at its
  // first NUL) and reads the first block. False when it cannot be opened.
  bool Open(std::string_view name);
  // Reads the stream from bytes in memory instead (standard input, tests);
  // the bytes must outlive the reading.
  void OpenMemory(std::span<const uint8_t> bytes);
  // The next byte of the stream; 0 once the stream has ended.
  uint8_t ReadByte() {
    if (bytes_left_ <= 0) return 0;
    if (buffer_pos_ >= buffer_fill_) Refill();
    ++buffer_pos_;
    --bytes_left_;
    const uint8_t b = buffer_[buffer_pos_ - 1];
    if (b == 0x1A) {
      buffer_pos_ = 0;
      bytes_left_ = 0;
      buffer_fill_ = 0;
      return 0;
    }
    return b;
  }
  int32_t bytes_left() const { return bytes_left_; }
  void Close();
  // Forgets the stream, closing its file without a word: the reader as a
  // freshly started program has it.
  void Reset();
  // Block reads made since the file was opened; for tests.
  int refills() const { return refills_; }

 private:
  void Refill();

  pc::ByteFile file_;
  std::span<const uint8_t> memory_;
  size_t memory_pos_ = 0;
  bool from_memory_ = false;
  std::array<uint8_t, kBufferSize> buffer_{};
  int32_t buffer_pos_ = 0;
  int32_t buffer_fill_ = 0;
  int32_t bytes_left_ = 0;
  int refills_ = 0;
};

// The viewer's one reader.
extern ArtReader ArtFile;

bool OpenArtFile(std::string_view name);
inline uint8_t ReadArtByte() { return ArtFile.ReadByte(); }
inline int32_t BytesLeft() { return ArtFile.bytes_left(); }
void CloseArtFile();
