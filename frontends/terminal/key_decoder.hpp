// Turns the bytes a terminal sends for key presses into BIOS keystrokes
// (character, scan code), the way a PC keyboard would have produced them.
//
// Pure: fed bytes with the time they arrived, it knows nothing of file
// descriptors, so it can be driven directly in tests.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace frontends {

struct KeyEvent {
  enum class Kind : uint8_t { Key, Break };
  Kind kind = Kind::Key;
  uint8_t character = 0;
  uint8_t scan = 0;

  static KeyEvent Key(uint8_t character, uint8_t scan) { return {Kind::Key, character, scan}; }
  static KeyEvent Break() { return {Kind::Break, 0, 0}; }
  friend bool operator==(const KeyEvent&, const KeyEvent&) = default;
};

class KeyDecoder {
 public:
  // A lone ESC (or a cut-off sequence) is taken as typed once no further
  // byte has come for this long; a terminal sends a whole sequence at once.
  static constexpr int64_t kEscapeTimeoutNs = 40'000'000;

  // Adds bytes that arrived at host time `now_ns`.
  void Feed(std::string_view bytes, int64_t now_ns);

  // Appends every keystroke that can be decoded by `now_ns`. An unfinished
  // sequence stays buffered until more bytes come or its timeout passes.
  void Decode(int64_t now_ns, std::vector<KeyEvent>& out);

  // When an unfinished sequence times out; INT64_MAX when nothing waits.
  int64_t deadline_ns() const;

  bool empty() const { return buffer_.empty(); }

 private:
  std::string buffer_;  // bytes not yet decoded: at most one unfinished sequence
  size_t stale_ = 0;    // leading bytes whose timeout passed before the rest came
  int64_t last_byte_ns_ = 0;
};

}  // namespace frontends
