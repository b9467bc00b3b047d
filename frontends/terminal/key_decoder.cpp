#include "frontends/terminal/key_decoder.hpp"

#include "platform/keys.hpp"

#include <algorithm>
#include <array>
#include <climits>

#include "platform/cp437.hpp"

namespace frontends {
namespace {

using pc::ExtendedKey;
using pc::FunctionKey;
using pc::kScanBackspace, pc::kScanEnter, pc::kScanEsc, pc::kScanTab;

void Push(pc::Keystroke key, std::vector<KeyEvent>& out) { out.push_back(KeyEvent::Key(key.character, key.scan_code)); }

// `modifier` is the xterm parameter: 1 + (1 shift, 2 alt, 4 ctrl).
void PushExtended(ExtendedKey key, int modifier, std::vector<KeyEvent>& out) {
  const int bits = modifier > 1 ? modifier - 1 : 0;
  Push(pc::ExtendedKeystroke(key, {.shift = (bits & 1) != 0, .ctrl = (bits & 4) != 0, .alt = (bits & 2) != 0}), out);
}

// A byte below 0x80 other than ESC, as a keystroke.
void DecodeAscii(uint8_t b, std::vector<KeyEvent>& out) {
  switch (b) {
    case 3: out.push_back(KeyEvent::Break()); return;
    case 8:
    case 0x7F: out.push_back(KeyEvent::Key(8, kScanBackspace)); return;
    case 9: out.push_back(KeyEvent::Key(9, kScanTab)); return;
    case 10: out.push_back(KeyEvent::Key(10, kScanEnter)); return;  // Ctrl+Enter
    case 13: out.push_back(KeyEvent::Key(13, kScanEnter)); return;
    // Ctrl with 2 or Space, backslash, ], 6 and -.
    case 0: out.push_back(KeyEvent::Key(0, pc::ScanCodeForCharacter('2'))); return;
    case 0x1C: out.push_back(KeyEvent::Key(0x1C, pc::ScanCodeForCharacter('\\'))); return;
    case 0x1D: out.push_back(KeyEvent::Key(0x1D, pc::ScanCodeForCharacter(']'))); return;
    case 0x1E: out.push_back(KeyEvent::Key(0x1E, pc::ScanCodeForCharacter('6'))); return;
    case 0x1F: out.push_back(KeyEvent::Key(0x1F, pc::ScanCodeForCharacter('-'))); return;
    default: break;
  }
  if (b <= 26) {
    Push(pc::CtrlKeystroke(static_cast<uint8_t>('a' + b - 1)), out);
  } else {
    out.push_back(KeyEvent::Key(b, pc::ScanCodeForCharacter(static_cast<uint8_t>(b))));
  }
}

// "ESC [ ..." starting at in[0]. Returns the bytes taken, 0 if unfinished.
size_t DecodeCsi(std::string_view in, std::vector<KeyEvent>& out) {
  size_t i = 2;
  // The Linux console's F1..F5: ESC [ [ A..E.
  if (i < in.size() && in[i] == '[') {
    if (in.size() < 4) return 0;
    const char f = in[3];
    if (f >= 'A' && f <= 'E') PushExtended(FunctionKey(f - 'A' + 1), 1, out);
    return 4;
  }
  std::array<int, 4> params{};
  size_t count = 1;
  bool private_marker = false;
  for (; i < in.size(); ++i) {
    const uint8_t c = static_cast<uint8_t>(in[i]);
    if (c >= '0' && c <= '9') {
      if (count <= params.size()) params[count - 1] = std::min(params[count - 1] * 10 + (c - '0'), 9999);
    } else if (c == ';' || c == ':') {
      ++count;
    } else if (c >= 0x3C && c <= 0x3F) {
      private_marker = true;
    } else if (!(c >= 0x20 && c <= 0x2F)) {
      break;
    }
  }
  if (i == in.size()) return 0;
  const uint8_t final = static_cast<uint8_t>(in[i]);
  // A control byte cuts the sequence short; it is decoded on its own.
  if (final < 0x40 || final > 0x7E) return i;
  // Replies to queries and other private reports are not keys.
  if (private_marker) return i + 1;
  const int modifier = count >= 2 ? params[1] : 1;
  switch (final) {
    case 'A': PushExtended(ExtendedKey::Up, modifier, out); break;
    case 'B': PushExtended(ExtendedKey::Down, modifier, out); break;
    case 'C': PushExtended(ExtendedKey::Right, modifier, out); break;
    case 'D': PushExtended(ExtendedKey::Left, modifier, out); break;
    case 'H': PushExtended(ExtendedKey::Home, modifier, out); break;
    case 'F': PushExtended(ExtendedKey::End, modifier, out); break;
    case 'P':
    case 'Q':
    case 'R':
    case 'S': PushExtended(FunctionKey(final - 'P' + 1), modifier, out); break;
    case 'Z': out.push_back(KeyEvent::Key(0, kScanTab)); break;  // Shift+Tab
    case '~':
      switch (params[0]) {
        case 1:
        case 7: PushExtended(ExtendedKey::Home, modifier, out); break;
        case 2: PushExtended(ExtendedKey::Ins, modifier, out); break;
        case 3: PushExtended(ExtendedKey::Del, modifier, out); break;
        case 4:
        case 8: PushExtended(ExtendedKey::End, modifier, out); break;
        case 5: PushExtended(ExtendedKey::PgUp, modifier, out); break;
        case 6: PushExtended(ExtendedKey::PgDn, modifier, out); break;
        case 11:
        case 12:
        case 13:
        case 14:
        case 15: PushExtended(FunctionKey(params[0] - 10), modifier, out); break;
        case 17:
        case 18:
        case 19:
        case 20:
        case 21: PushExtended(FunctionKey(params[0] - 11), modifier, out); break;
        case 23: PushExtended(ExtendedKey::F11, modifier, out); break;
        case 24: PushExtended(ExtendedKey::F12, modifier, out); break;
        default: break;
      }
      break;
    default: break;  // focus reports, mouse and the like
  }
  return i + 1;
}

// "ESC O x": cursor and F1..F4 keys in the terminal's application mode.
size_t DecodeSs3(std::string_view in, std::vector<KeyEvent>& out) {
  if (in.size() < 3) return 0;
  switch (in[2]) {
    case 'A': PushExtended(ExtendedKey::Up, 1, out); break;
    case 'B': PushExtended(ExtendedKey::Down, 1, out); break;
    case 'C': PushExtended(ExtendedKey::Right, 1, out); break;
    case 'D': PushExtended(ExtendedKey::Left, 1, out); break;
    case 'H': PushExtended(ExtendedKey::Home, 1, out); break;
    case 'F': PushExtended(ExtendedKey::End, 1, out); break;
    case 'P':
    case 'Q':
    case 'R':
    case 'S': PushExtended(FunctionKey(in[2] - 'P' + 1), 1, out); break;
    case 'M': out.push_back(KeyEvent::Key(13, kScanEnter)); break;  // keypad Enter
    default: break;
  }
  return 3;
}

size_t DecodeEscape(std::string_view in, bool timed_out, std::vector<KeyEvent>& out) {
  const KeyEvent esc = KeyEvent::Key(27, kScanEsc);
  if (in.size() == 1) {
    if (!timed_out) return 0;
    out.push_back(esc);
    return 1;
  }
  const uint8_t next = static_cast<uint8_t>(in[1]);
  if (next == '[' || next == 'O') {
    const size_t used = next == '[' ? DecodeCsi(in, out) : DecodeSs3(in, out);
    if (used != 0) return used;
    if (!timed_out) return 0;
    // Cut off: Esc was pressed and then the key after it.
    out.push_back(next == 'O' ? KeyEvent::Key(0, pc::ScanCodeForCharacter(static_cast<uint8_t>('o'))) : esc);
    return next == 'O' ? 2 : 1;
  }
  // Kitty's reply to the graphics query sent at the start (it may come
  // late over a slow link): not keys. Alt+_ when nothing follows in time.
  if (next == '_' && (in.size() == 2 || in[2] == 'G')) {
    const size_t end = in.find("\x1b\\", 2);
    if (end != std::string_view::npos && in.size() > 2) return end + 2;
    if (!timed_out) return 0;
  }
  switch (next) {
    case 8:
    case 0x7F: out.push_back(KeyEvent::Key(0, kScanBackspace)); return 2;
    case 9: out.push_back(KeyEvent::Key(0, pc::kScanAltTab)); return 2;
    case 13: out.push_back(KeyEvent::Key(0, kScanEnter)); return 2;
    default: break;
  }
  // ESC followed by a printable character: the terminal's way of saying Alt.
  if (next >= 0x20 && next < 0x7F) {
    Push(pc::AltKeystroke(next), out);
    return 2;
  }
  // ESC before another control or ESC: the Esc key, the rest on its own.
  out.push_back(esc);
  return 1;
}

size_t DecodeUtf8Char(std::string_view in, bool timed_out, std::vector<KeyEvent>& out) {
  const uint8_t lead = static_cast<uint8_t>(in[0]);
  size_t length;
  char32_t code;
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2, code = lead & 0x1F;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3, code = lead & 0x0F;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4, code = lead & 0x07;
  } else {
    return 1;  // a stray byte
  }
  for (size_t i = 1; i < length; ++i) {
    if (i == in.size()) return timed_out ? 1 : 0;
    const uint8_t c = static_cast<uint8_t>(in[i]);
    if ((c & 0xC0) != 0x80) return 1;
    code = (code << 6) | (c & 0x3F);
  }
  static constexpr char32_t kSmallest[] = {0, 0, 0x80, 0x800, 0x10000};
  if (code < kSmallest[length] || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) return length;
  // Typed through Alt and the keypad on a PC: the character with no scan code.
  const int cp437 = pc::UnicodeToCp437(code);
  if (cp437 > 0) out.push_back(KeyEvent::Key(static_cast<uint8_t>(cp437), 0));
  return length;
}

// One keystroke at in[0]: the bytes taken, 0 if `in` holds only the start of
// a sequence that may still be completed.
size_t DecodeOne(std::string_view in, bool timed_out, std::vector<KeyEvent>& out) {
  const uint8_t b = static_cast<uint8_t>(in[0]);
  if (b == 0x1B) return DecodeEscape(in, timed_out, out);
  if (b >= 0x80) return DecodeUtf8Char(in, timed_out, out);
  DecodeAscii(b, out);
  return 1;
}

}  // namespace

void KeyDecoder::Feed(std::string_view bytes, int64_t now_ns) {
  if (bytes.empty()) return;
  // What waited past its timeout was typed on its own: the new bytes must
  // not complete it (Esc, then later x, is not Alt+X).
  if (!buffer_.empty() && now_ns - last_byte_ns_ >= kEscapeTimeoutNs) stale_ = buffer_.size();
  buffer_.append(bytes);
  last_byte_ns_ = now_ns;
}

void KeyDecoder::Decode(int64_t now_ns, std::vector<KeyEvent>& out) {
  if (stale_ > 0) {
    for (std::string_view rest(buffer_.data(), stale_); !rest.empty();) {
      rest.remove_prefix(DecodeOne(rest, true, out));
    }
    buffer_.erase(0, stale_);
    stale_ = 0;
  }
  const bool timed_out = now_ns - last_byte_ns_ >= kEscapeTimeoutNs;
  std::string_view rest = buffer_;
  while (!rest.empty()) {
    const size_t used = DecodeOne(rest, timed_out, out);
    if (used == 0) break;
    rest.remove_prefix(used);
  }
  buffer_.erase(0, buffer_.size() - rest.size());
}

int64_t KeyDecoder::deadline_ns() const { return buffer_.empty() ? INT64_MAX : last_byte_ns_ + kEscapeTimeoutNs; }

}  // namespace frontends
