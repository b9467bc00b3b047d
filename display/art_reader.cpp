#include "display/art_reader.hpp"

#include <algorithm>
#include <span>

#include "platform/machine.hpp"

ArtReader ArtFile;

bool ArtReader::Open(std::string_view name) {
  name = name.substr(0, std::min(name.find('\0'), name.size()));
  refills_ = 0;
  from_memory_ = false;
  if (pc::dos_files().OpenRead(name, file_) != pc::kDosOk) {
    bytes_left_ = 0;
    return false;
  }
  uint32_t size = 0;
  if (const int error = file_.Size(size); error != pc::kDosOk) {
    pc::machine().RuntimeError(error, "reading " + std::string(name));
  }
  // The counter is signed 32-bit: a file of 2 GiB or more is read as its
  // first 2147483647 bytes rather than as a negative size.
  bytes_left_ = static_cast<int32_t>(std::min<uint32_t>(size, INT32_MAX));
  if (bytes_left_ > 0) Refill();
  return true;
}

void ArtReader::OpenMemory(std::span<const uint8_t> bytes) {
  refills_ = 0;
  from_memory_ = true;
  memory_ = bytes;
  memory_pos_ = 0;
  bytes_left_ = static_cast<int32_t>(std::min<size_t>(bytes.size(), INT32_MAX));
  if (bytes_left_ > 0) Refill();
}

void ArtReader::Refill() {
  buffer_pos_ = 0;
  buffer_fill_ = std::min(bytes_left_, kBufferSize);
  if (from_memory_) {
    std::copy_n(memory_.begin() + static_cast<std::ptrdiff_t>(memory_pos_), buffer_fill_, buffer_.begin());
    memory_pos_ += static_cast<size_t>(buffer_fill_);
    ++refills_;
    return;
  }
  size_t done = 0;
  int error = file_.Read(std::span<uint8_t>(buffer_.data(), static_cast<size_t>(buffer_fill_)), done);
  ++refills_;
  // Every block must arrive whole: a file that shrank since it was opened
  // is a read error.
  if (error == pc::kDosOk && done != static_cast<size_t>(buffer_fill_)) error = pc::kDosReadError;
  if (error != pc::kDosOk) pc::machine().RuntimeError(error, "reading " + file_.name());
}

void ArtReader::Close() {
  from_memory_ = false;
  if (!file_.is_open()) return;
  const std::string name = file_.name();
  if (const int error = file_.Close(); error != pc::kDosOk) pc::machine().RuntimeError(error, "closing " + name);
}

void ArtReader::Reset() {
  file_ = pc::ByteFile();
  memory_ = {};
  memory_pos_ = 0;
  from_memory_ = false;
  buffer_pos_ = buffer_fill_ = bytes_left_ = 0;
  refills_ = 0;
}

bool OpenArtFile(std::string_view name) { return ArtFile.Open(name); }

void CloseArtFile() { ArtFile.Close(); }
