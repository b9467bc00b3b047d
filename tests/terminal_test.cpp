// The terminal front-end: key decoding on its own, and the whole front-end
// driven through a pseudo-terminal, its output read back with a small VT
// parser and compared with the emulated screen.
#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "frontends/terminal/key_decoder.hpp"
#include "frontends/terminal/terminal_frontend.hpp"
#include "platform/clock.hpp"
#include "platform/cp437.hpp"
#include "platform/machine.hpp"
#include "platform/picture.hpp"

namespace {

using frontends::KeyDecoder;
using frontends::KeyEvent;

// Times in this file are nanoseconds.
constexpr int64_t kMs = 1'000'000;

KeyEvent K(int character, int scan) {
  return KeyEvent::Key(static_cast<uint8_t>(character), static_cast<uint8_t>(scan));
}

// Each event becomes "CC/SS " in hex, or "Break ", so that one string comparison shows a whole
// mismatching sequence; K('a', 0x1E) gives "61/1E ".
std::string Show(const std::vector<KeyEvent>& events) {
  std::string s;
  char buf[32];
  for (const KeyEvent& e : events) {
    if (e.kind == KeyEvent::Kind::Break) {
      s += "Break ";
    } else {
      std::snprintf(buf, sizeof buf, "%02X/%02X ", e.character, e.scan);
      s += buf;
    }
  }
  return s;
}

struct Chunk {
  int64_t at_ms;
  std::string bytes;
};

struct DecoderCase {
  const char* name;
  std::vector<Chunk> chunks;       // each fed and decoded at its time
  std::vector<KeyEvent> expected;  // after a final decode past every timeout
};

TEST(KeyDecoder, DecodesTerminalInputIntoBiosKeystrokes) {
  // clang-format off
  const std::vector<DecoderCase> cases = {
      {"letters and scan rows", {{0, "aQzP"}}, {K('a', 0x1E), K('Q', 0x10), K('z', 0x2C), K('P', 0x19)}},
      {"digits, space, punctuation",
       {{0, "1 0-!/"}},
       {K('1', 0x02), K(' ', 0x39), K('0', 0x0B), K('-', 0x0C), K('!', 0x02), K('/', 0x35)}},
      {"enter, ctrl+enter, tab, both backspaces",
       {{0, "\r\n\t\x7f\x08"}},
       {K(13, 0x1C), K(10, 0x1C), K(9, 0x0F), K(8, 0x0E), K(8, 0x0E)}},
      {"ctrl+letters", {{0, "\x01\x11\x1a"}}, {K(1, 0x1E), K(0x11, 0x10), K(26, 0x2C)}},
      {"ctrl+c is a break", {{0, "a\x03"}}, {K('a', 0x1E), KeyEvent::Break()}},
      {"arrows, csi and ss3",
       {{0, "\x1b[A\x1b[B\x1bOC\x1bOD"}},
       {K(0, 0x48), K(0, 0x50), K(0, 0x4D), K(0, 0x4B)}},
      {"home and end in every form",
       {{0, "\x1b[H\x1b[F\x1bOH\x1bOF\x1b[1~\x1b[4~\x1b[7~\x1b[8~"}},
       {K(0, 0x47), K(0, 0x4F), K(0, 0x47), K(0, 0x4F), K(0, 0x47), K(0, 0x4F), K(0, 0x47), K(0, 0x4F)}},
      {"ins del pgup pgdn",
       {{0, "\x1b[2~\x1b[3~\x1b[5~\x1b[6~"}},
       {K(0, 0x52), K(0, 0x53), K(0, 0x49), K(0, 0x51)}},
      {"f1 to f4, ss3 and csi",
       {{0, "\x1bOP\x1bOS\x1b[11~\x1b[14~\x1b[[A"}},
       {K(0, 0x3B), K(0, 0x3E), K(0, 0x3B), K(0, 0x3E), K(0, 0x3B)}},
      {"f5 to f12",
       {{0, "\x1b[15~\x1b[17~\x1b[18~\x1b[19~\x1b[20~\x1b[21~\x1b[23~\x1b[24~"}},
       {K(0, 0x3F), K(0, 0x40), K(0, 0x41), K(0, 0x42), K(0, 0x43), K(0, 0x44), K(0, 0x85), K(0, 0x86)}},
      {"modifier parameters",
       {{0, "\x1b[1;2A\x1b[1;5D\x1b[1;2P\x1b[15;3~\x1b[24;5~"}},
       {K(0, 0x48), K(0, 0x73), K(0, 0x54), K(0, 0x6C), K(0, 0x8A)}},
      {"lone esc after the timeout", {{0, "\x1b"}}, {K(27, 0x01)}},
      {"esc+letter and esc+digit are alt", {{0, "\x1bx\x1bM\x1b" "1"}}, {K(0, 0x2D), K(0, 0x32), K(0, 0x78)}},
      {"esc, then a letter after the timeout", {{0, "\x1b"}, {50, "x"}}, {K(27, 0x01), K('x', 0x2D)}},
      {"esc, then esc+letter", {{0, "\x1b\x1bq"}}, {K(27, 0x01), K(0, 0x10)}},
      {"sequence split over two reads", {{0, "\x1b["}, {5, "A"}}, {K(0, 0x48)}},
      {"esc alone in the first read", {{0, "\x1b"}, {5, "[15~b"}}, {K(0, 0x3F), K('b', 0x30)}},
      {"utf-8 characters through code page 437",
       {{0, "\xc3\xa9\xe2\x96\x91\xc3\x9c"}},
       {K(0x82, 0), K(0xB0, 0), K(0x9A, 0)}},
      {"utf-8 split over two reads", {{0, "\xe2\x96"}, {3, "\x88"}}, {K(0xDB, 0)}},
      {"unmappable and invalid bytes dropped", {{0, "\xe4\xb8\xad\xff\x80" "a"}}, {K('a', 0x1E)}},
      {"cut-off utf-8 dropped after the timeout", {{0, "\xc3"}, {100, "b"}}, {K('b', 0x30)}},
      {"terminal replies are not keys", {{0, "\x1b[?2026;2$y\x1b[?62;22c" "c"}}, {K('c', 0x2E)}},
      {"kitty's graphics reply, whole or split, is not keys",
       {{0, "\x1b_Gi=31;OK\x1b\\" "d\x1b_Gi=31;EINVAL"}, {5, ":bad\x1b\\" "e"}}, {K('d', 0x20), K('e', 0x12)}},
      {"alt+_ alone is still a key", {{0, "\x1b_"}}, {K(0, 0x0C)}},
  };
  // clang-format on
  for (const DecoderCase& c : cases) {
    KeyDecoder decoder;
    std::vector<KeyEvent> out;
    int64_t t = 0;
    for (const Chunk& chunk : c.chunks) {
      // Each chunk is fed and decoded at its own time, so an escape or a partial UTF-8 sequence
      // can be held across chunks as it would be across reads.
      t = chunk.at_ms * kMs;
      decoder.Feed(chunk.bytes, t);
      decoder.Decode(t, out);
    }
    // A last decode one timeout after the final chunk flushes anything still held, such as a lone
    // Esc.
    decoder.Decode(t + KeyDecoder::kEscapeTimeoutNs, out);
    EXPECT_EQ(Show(out), Show(c.expected)) << c.name;
    // Nothing may remain held once every timeout has passed.
    EXPECT_TRUE(decoder.empty()) << c.name;
  }
}

TEST(KeyDecoder, HoldsALoneEscapeUntilItsTimeout) {
  KeyDecoder decoder;
  std::vector<KeyEvent> out;
  decoder.Feed("\x1b", 100 * kMs);
  // The deadline is the feed time plus the escape timeout.
  EXPECT_EQ(decoder.deadline_ns(), 100 * kMs + KeyDecoder::kEscapeTimeoutNs);
  // One nanosecond before the deadline the Esc is still held.
  decoder.Decode(100 * kMs + KeyDecoder::kEscapeTimeoutNs - 1, out);
  EXPECT_TRUE(out.empty());
  decoder.Decode(100 * kMs + KeyDecoder::kEscapeTimeoutNs, out);
  EXPECT_EQ(Show(out), Show({K(27, 0x01)}));
  // INT64_MAX marks that nothing is waiting for a timeout.
  EXPECT_EQ(decoder.deadline_ns(), INT64_MAX);
}

// ---- Through a pseudo-terminal ----------------------------------------------

// What a terminal would show, rebuilt from the front-end's output.
struct VtCell {
  char32_t glyph = U' ';
  uint32_t fg = 0xFFFFFF, bg = 0;
  bool blink = false;
};

// The colours of xterm's 256-colour palette, its first 16 as the VGA's.
uint32_t Xterm256(int index) {
  // Entries are in ANSI order (red at 1, blue at 4) with the VGA's values, brown at 3.
  static constexpr uint32_t kAnsi[16] = {0x000000, 0xAA0000, 0x00AA00, 0xAA5500, 0x0000AA, 0xAA00AA,
                                         0x00AAAA, 0xAAAAAA, 0x555555, 0xFF5555, 0x55FF55, 0xFFFF55,
                                         0x5555FF, 0xFF55FF, 0x55FFFF, 0xFFFFFF};
  if (index < 16) return kAnsi[index];
  // Indices 232 to 255 are the grey ramp: 232 gives 8, 255 gives 238 in each channel.
  if (index >= 232) {
    const uint32_t v = static_cast<uint32_t>(8 + 10 * (index - 232));
    return v << 16 | v << 8 | v;
  }
  const int i = index - 16;
  // The 6x6x6 cube with levels 0, 95, 135, 175, 215, 255; index 196 gives i = 180, levels 5, 0, 0,
  // that is 0xFF0000.
  auto level = [](int n) { return static_cast<uint32_t>(n == 0 ? 0 : 55 + 40 * n); };
  return level(i / 36) << 16 | level(i / 6 % 6) << 8 | level(i % 6);
}

// It keeps per-cell glyph, colours and blink, the cursor, cursor visibility, autowrap,
// synchronized-update nesting, a scroll count, the OSC 2 title and DCS or APC bodies; any other
// sequence is consumed and ignored.
class VtScreen {
 public:
  // theme_bg: the terminal's own background, which SGR 0 brings back.
  VtScreen(int rows, int columns, uint32_t theme_bg = 0)
      : rows_(rows), columns_(columns), theme_bg_(theme_bg), bg_(theme_bg) {
    Clear();
  }

  void Feed(const std::string& bytes) {
    size_t i = 0;
    while (i < bytes.size()) {
      const unsigned char b = static_cast<unsigned char>(bytes[i]);
      if (b == 0x1b) {
        i = Escape(bytes, i);
      } else if (b == '\r') {
        column = 0, ++i;
      } else if (b == '\n') {
        // A line feed on the last row counts a scroll but leaves the cells where they are.
        if (row == rows_ - 1) {
          ++scrolled;
        } else {
          ++row;
        }
        ++i;
      } else {
        const char32_t ch = pc::DecodeUtf8(bytes, i);
        if (row < rows_ && column < columns_) {
          At(row, column) = VtCell{ch, fg_, bg_, blink_};
        }
        // With autowrap off the column stops at the last one, so further characters overwrite it;
        // with autowrap on it can sit one past the edge, where the bounds check above drops
        // output, and no wrap to the next line is modelled.
        column = std::min(column + 1, columns_ - 1 + (autowrap ? 1 : 0));
      }
    }
  }

  // No bounds check; callers keep r below rows and c below columns.
  VtCell& At(int r, int c) { return cells_[static_cast<size_t>(r * columns_ + c)]; }

  int row = 0, column = 0;
  bool cursor_visible = true;
  bool autowrap = true;
  // Set minus reset of mode 2026, never below 0; zero after a frame means every begin had its end.
  int sync_depth = 0;
  int scrolled = 0;
  std::string title;                 // the last OSC 2
  std::vector<std::string> strings;  // DCS and APC bodies (images), in order

 private:
  // Blanks take the current background, so a clear after an SGR paints that colour, which is how a
  // painter can bring black cells in with the clear.
  void Clear() { cells_.assign(static_cast<size_t>(rows_ * columns_), VtCell{U' ', 0xFFFFFF, bg_, false}); }

  size_t Escape(const std::string& s, size_t i) {
    ++i;  // ESC
    // OSC (']'), DCS ('P') and APC ('_') are string sequences.
    if (i < s.size() && (s[i] == ']' || s[i] == 'P' || s[i] == '_')) {
      // A string sequence, to BEL (OSC only) or ST.
      const char kind = s[i];
      size_t end = i + 1;
      while (end < s.size() && s[end] != '\x1b' && !(kind == ']' && s[end] == '\a')) ++end;
      const std::string body = s.substr(i + 1, end - i - 1);
      if (kind == ']' && body.rfind("2;", 0) == 0) title = body.substr(2);
      // The kind is kept as the first character, so a sixel image is stored as "P" plus its body.
      if (kind != ']') strings.push_back(std::string(1, kind) + body);
      // Steps over the ESC of ST so that the return skips its backslash as well, or just past a
      // BEL.
      if (end < s.size() && s[end] == '\x1b') ++end;
      return std::min(end + 1, s.size());
    }
    // ESC followed by anything other than '[' is consumed as a two-byte sequence.
    if (i < s.size() && s[i] != '[') return i + 1;  // two-byte sequences
    ++i;
    std::string params;
    while (i < s.size() && (s[i] < 0x40 || s[i] > 0x7E)) params += s[i++];
    const char final = s[i++];
    std::vector<int> p;
    bool priv = !params.empty() && params[0] == '?';
    std::string body = priv ? params.substr(1) : params;
    {
      int v = 0;
      bool any = false;
      for (char ch : body) {
        if (ch >= '0' && ch <= '9') {
          v = v * 10 + (ch - '0'), any = true;
        } else if (ch == ';') {
          p.push_back(any ? v : 0), v = 0, any = false;
        }
      }
      // Empty parameters become 0: "1;;5" gives {1, 0, 5} and no parameters give {0}.
      p.push_back(any ? v : 0);
    }
    // A missing or zero parameter takes the default, so "\x1b[H" goes to row 0, column 0 and
    // "\x1b[7H" to row 6, column 0.
    auto arg = [&](size_t k, int def) { return k < p.size() && p[k] != 0 ? p[k] : def; };
    switch (final) {
      case 'H': row = arg(0, 1) - 1, column = arg(1, 1) - 1; break;
      case 'J':
        // Only the whole-screen erase (2J) clears; other erase forms are ignored.
        if (arg(0, 0) == 2) Clear();
        break;
      case 'h':
      case 'l': {
        const bool on = final == 'h';
        // Mode 25 shows or hides the cursor, 7 is autowrap, 2026 synchronized output.
        if (priv && p[0] == 25) cursor_visible = on;
        if (priv && p[0] == 7) autowrap = on;
        if (priv && p[0] == 2026) sync_depth = std::max(0, sync_depth + (on ? 1 : -1));
        break;
      }
      case 'm':
        for (size_t k = 0; k < p.size(); ++k) {
          // SGR 0 brings back the theme's background rather than black, so a test with a light
          // theme can tell cells painted black from cells never painted.
          if (p[k] == 0)
            fg_ = 0xFFFFFF, bg_ = theme_bg_, blink_ = false;
          else if (p[k] == 5)
            blink_ = true;
          else if (p[k] == 25)
            blink_ = false;
          else if ((p[k] == 38 || p[k] == 48) && k + 4 < p.size() && p[k + 1] == 2) {
            // 38;2;r;g;b needs four more parameters, and k skips past them.
            const uint32_t rgb = static_cast<uint32_t>(p[k + 2] << 16 | p[k + 3] << 8 | p[k + 4]);
            (p[k] == 38 ? fg_ : bg_) = rgb;
            k += 4;
          } else if ((p[k] == 38 || p[k] == 48) && k + 2 < p.size() && p[k + 1] == 5) {
            (p[k] == 38 ? fg_ : bg_) = Xterm256(p[k + 2]);
            k += 2;
          } else if ((p[k] >= 30 && p[k] <= 37) || (p[k] >= 90 && p[k] <= 97)) {
            // 30 to 37 and 90 to 97 go through Xterm256, the bright forms 8 higher: 93 gives index
            // 11, 0xFFFF55.
            fg_ = Xterm256(p[k] % 10 + (p[k] >= 90 ? 8 : 0));
          } else if ((p[k] >= 40 && p[k] <= 47) || (p[k] >= 100 && p[k] <= 107)) {
            // Likewise for backgrounds: 44 gives index 4, 0x0000AA.
            bg_ = Xterm256(p[k] % 10 + (p[k] >= 100 ? 8 : 0));
          }
        }
        break;
      default: break;
    }
    return i;
  }

  int rows_, columns_;
  uint32_t theme_bg_;
  uint32_t fg_ = 0xFFFFFF, bg_;
  bool blink_ = false;
  std::vector<VtCell> cells_;
};

const frontends::TerminalStyle kTrueColour{frontends::ColourDepth::TrueColour, frontends::Charset::Utf8,
                                           frontends::PixelMode::HalfBlocks};

// The front-end reads and writes the slave side of a pseudo-terminal, while a reader thread drains
// the master into output_ under mutex_, so the front-end's writes do not stall on a full buffer
// and tests collect them with Output().
class TerminalFrontendTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // O_NOCTTY keeps the test process from taking the pseudo-terminal as its controlling terminal.
    master_ = posix_openpt(O_RDWR | O_NOCTTY);
    ASSERT_GE(master_, 0);
    ASSERT_EQ(grantpt(master_), 0);
    ASSERT_EQ(unlockpt(master_), 0);
    slave_ = open(ptsname(master_), O_RDWR | O_NOCTTY);
    ASSERT_GE(slave_, 0);
    // The size is set before the front-end exists, so it sees 25x80 from the start.
    Resize(25, 80);
    // before_ holds the original modes for comparison after Detach.
    ASSERT_EQ(tcgetattr(slave_, &before_), 0);
    reader_ = std::thread([this] {
      char buf[4096];
      while (!stop_) {
        pollfd fd{master_, POLLIN, 0};
        // The 10 ms poll bounds how long the thread takes to notice stop_ and let join return.
        if (poll(&fd, 1, 10) <= 0) continue;
        const ssize_t n = read(master_, buf, sizeof buf);
        if (n <= 0) continue;
        std::lock_guard lock(mutex_);
        output_.append(buf, static_cast<size_t>(n));
      }
    });
    frontend_ = std::make_unique<frontends::TerminalFrontend>(clock_, slave_, slave_, kTrueColour);
    m_.Reset(frontend_.get(), &clock_);
  }

  void TearDown() override {
    // The reader stops only after the front-end is gone, so anything written while it is destroyed
    // is still read from the master.
    frontend_.reset();
    m_.Reset(nullptr, nullptr);
    stop_ = true;
    if (reader_.joinable()) reader_.join();
    if (slave_ >= 0) close(slave_);
    if (master_ >= 0) close(master_);
  }

  void Resize(int rows, int columns) {
    winsize size{};
    size.ws_row = static_cast<unsigned short>(rows);
    size.ws_col = static_cast<unsigned short>(columns);
    // Setting the size on the master changes what the slave reports; no SIGWINCH comes to this
    // process from it, which is why a test raises SIGWINCH itself after a resize.
    ioctl(master_, TIOCSWINSZ, &size);
  }

  // Everything written to the terminal since the last call, once it is quiet.
  std::string Output() {
    std::string taken;
    // Returns after five consecutive 10 ms checks find nothing, 50 ms of quiet; any new output
    // resets the count.
    for (int quiet = 0; quiet < 5;) {
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
      std::lock_guard lock(mutex_);
      if (output_.empty()) {
        ++quiet;
      } else {
        taken += output_;
        output_.clear();
        quiet = 0;
      }
    }
    return taken;
  }

  void Type(const std::string& bytes) {
    ASSERT_EQ(write(master_, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
  }

  // Waits as the machine would until `count` keys are queued or a second passes.
  void PumpUntilKeys(size_t count) {
    // clock_ is a real clock, so this is one second of wall time.
    const int64_t give_up = clock_.host_ns() + 1000 * kMs;
    while (m_.keys_queued() < count && clock_.host_ns() < give_up) {
      // Waits are cut into 100 ms slices so the key count is checked again between them; Pump
      // moves decoded keys into the machine.
      frontend_->Wait(m_, std::min(give_up, clock_.host_ns() + 100 * kMs));
      frontend_->Pump(m_);
    }
  }

  // Every cell of the emulated screen as the terminal should show it, with
  // the view's top-left at screen cell (top, left).
  void ExpectShows(VtScreen& vt, int rows, int columns, int top = 0, int left = 0) {
    int mismatches = 0;
    for (int r = 0; r < rows; ++r) {
      for (int c = 0; c < columns; ++c) {
        const uint8_t ch = m_.char_at(left + c, top + r);
        const uint8_t attr = m_.attr_at(left + c, top + r);
        const VtCell& got = vt.At(r, c);
        // Codes 0, space and 0xFF draw nothing, so they must show as spaces and only their
        // background is checked.
        const bool blank = ch == 0 || ch == ' ' || ch == 0xFF;
        // The background takes attribute bits 4 to 6 only, bit 7 being blink; colours go through
        // TextColour, so palette changes are followed.
        const bool ok = got.glyph == (blank ? U' ' : pc::Cp437ToUnicode(ch)) &&
                        got.bg == pc::TextColour(m_, (attr >> 4) & 7) &&
                        (blank || (got.fg == pc::TextColour(m_, attr & 15) && got.blink == ((attr & 0x80) != 0)));
        // Only the first five mismatches are reported.
        if (!ok && ++mismatches <= 5) {
          ADD_FAILURE() << "cell row " << top + r << " column " << left + c << ": code " << int(ch) << " attr "
                        << int(attr) << " shows U+" << std::hex << uint32_t(got.glyph) << " fg " << got.fg << " bg "
                        << got.bg << " blink " << got.blink;
        }
      }
    }
    EXPECT_EQ(mismatches, 0);
  }

  void FillPattern(int rows) {
    uint8_t* text = m_.text_memory_for_write();
    for (int i = 0; i < rows * pc::kTextColumns; ++i) {
      text[2 * i] = static_cast<uint8_t>(i * 7 + i / 80);
      // Because 13 is odd, any 256 consecutive cells hold every attribute byte, blink and bright
      // ones included.
      text[2 * i + 1] = static_cast<uint8_t>(i * 13 + 5);
    }
  }

  int master_ = -1, slave_ = -1;
  termios before_{};
  pc::RealClock clock_;
  // The single machine instance is shared by every test, hence the resets in SetUp and TearDown.
  pc::Machine& m_ = pc::machine();
  std::unique_ptr<frontends::TerminalFrontend> frontend_;
  std::thread reader_;
  std::atomic<bool> stop_{false};
  std::mutex mutex_;
  std::string output_;
};

TEST_F(TerminalFrontendTest, DrawsTheScreenAndThenOnlyWhatChanged) {
  frontend_->Attach(m_);
  FillPattern(25);
  m_.SetCursor(10, 5);
  // The first Present after Attach draws the whole screen.
  frontend_->Present(m_);
  VtScreen vt(25, 80);
  std::string out = Output();
  vt.Feed(out);
  ExpectShows(vt, 25, 80);
  EXPECT_EQ(vt.row, 5);
  EXPECT_EQ(vt.column, 10);
  EXPECT_TRUE(vt.cursor_visible);
  // The front-end turns autowrap off, so a character in the last column cannot wrap or scroll.
  EXPECT_FALSE(vt.autowrap);
  EXPECT_EQ(vt.sync_depth, 0);
  EXPECT_NE(out.find("\x1b[?2026h"), std::string::npos);

  // Nothing changed: nothing sent.
  frontend_->Present(m_);
  EXPECT_EQ(Output(), "");

  // Three cells changed: a short update, not a redraw.
  uint8_t* text = m_.text_memory_for_write();
  text[(3 * 80 + 4) * 2] = 'X';
  text[(3 * 80 + 5) * 2] = 'Y';
  // Only the attribute changes, to one with the blink bit set, at the end of row 20.
  text[(20 * 80 + 79) * 2 + 1] = 0x9E;
  frontend_->Present(m_);
  out = Output();
  vt.Feed(out);
  ExpectShows(vt, 25, 80);
  // A full redraw of 2000 cells would be far longer.
  EXPECT_LT(out.size(), 200u) << out.size();
  EXPECT_EQ(vt.row, 5);
  EXPECT_EQ(vt.column, 10);

  // A palette change recolours the screen; a hidden cursor is hidden.
  m_.PortOut(0x3C8, 1);
  for (uint8_t v : {63, 10, 0}) m_.PortOut(0x3C9, v);
  m_.SetCursorVisible(false);
  frontend_->Present(m_);
  vt.Feed(Output());
  ExpectShows(vt, 25, 80);
  EXPECT_FALSE(vt.cursor_visible);
}

TEST_F(TerminalFrontendTest, SmallTerminalFollowsTheCursorAndResizes) {
  Resize(20, 60);
  frontend_->Attach(m_);
  m_.SetMode(pc::VideoMode::Text80x50);
  FillPattern(50);
  // Column 70, row 30, 0-based; the view is placed so that the cursor is at its bottom right: top
  // 30-19 = 11, left 70-59 = 11, shown 1-based in the title as rows 12-31 and columns 12-71.
  m_.SetCursor(70, 30);
  frontend_->Present(m_);
  VtScreen small(20, 60);
  small.Feed(Output());
  ExpectShows(small, 20, 60, 30 - 19, 70 - 59);
  EXPECT_EQ(small.row, 19);
  EXPECT_EQ(small.column, 59);
  EXPECT_EQ(small.title, "80x50 screen cropped: rows 12-31, columns 12-71 shown");

  // Grown past the screen: all of it, at the top left.
  Resize(60, 100);
  // The resize on the master sends no signal here, so the test delivers SIGWINCH itself.
  raise(SIGWINCH);
  frontend_->Present(m_);
  VtScreen big(60, 100);
  const std::string grown = Output();
  big.Feed(grown);
  // Only the 50x80 screen is compared; the rest of the 60x100 terminal stays as cleared.
  ExpectShows(big, 50, 80);
  EXPECT_NE(grown.find("\x1b[23;0t"), std::string::npos) << "the user's title back";
  // Uncropped, the cursor is at its own screen position.
  EXPECT_EQ(big.row, 30);
  EXPECT_EQ(big.column, 70);
}

TEST_F(TerminalFrontendTest, GraphicsShowAsHalfBlocksAt4To3AndThenOnlyWhatChanged) {
  frontend_->Attach(m_);
  m_.SetMode(pc::VideoMode::Ega640x350);
  // Red above blue, split at the picture's middle row: 25 terminal rows are
  // 50 half-cell pixels, so the split falls inside row 12.
  uint8_t* fb = m_.framebuffer_for_write();
  // Colour 4 above row 175, colour 1 from it on.
  for (int y = 0; y < 350; ++y) std::fill(fb + y * 640, fb + (y + 1) * 640, y < 175 ? 4 : 1);
  frontend_->Present(m_);
  VtScreen vt(25, 80);
  vt.Feed(Output());
  const uint32_t red = 0xAA0000, blue = 0x0000AA;
  // 4:3 with square half cells: 66 columns for 25 rows.
  for (int r = 0; r < 25; ++r) {
    for (int c = 0; c < 80; ++c) {
      const VtCell& cell = vt.At(r, c);
      if (c >= 66) {
        ASSERT_EQ(cell.bg, 0u) << r << "," << c;
      } else if (r == 12) {
        // Row 12 holds half-pixel rows 24 and 25, between which the picture's middle falls, so the
        // upper-half block draws red over blue.
        ASSERT_EQ(cell.glyph, U'\u2580') << r << "," << c;
        ASSERT_EQ(cell.fg, red) << r << "," << c;
        ASSERT_EQ(cell.bg, blue) << r << "," << c;
      } else {
        ASSERT_EQ(cell.glyph, U' ') << r << "," << c;
        ASSERT_EQ(cell.bg, r < 12 ? red : blue) << r << "," << c;
      }
    }
  }
  EXPECT_FALSE(vt.cursor_visible);

  // One pixel tints one cell: a short update. A palette change recolours.
  m_.framebuffer_for_write()[640 * 300 + 300] = 15;
  frontend_->Present(m_);
  std::string out = Output();
  EXPECT_LT(out.size(), 120u) << out.size();
  vt.Feed(out);
  int tinted = 0;
  for (int r = 13; r < 25; ++r) {
    for (int c = 0; c < 66; ++c) tinted += vt.At(r, c).glyph != U' ' || vt.At(r, c).bg != blue;
  }
  EXPECT_EQ(tinted, 1);
  // Attribute palette entry 4 now points at DAC register 2, so the red area turns green.
  m_.SetPaletteRegister(4, 2);
  frontend_->Present(m_);
  vt.Feed(Output());
  EXPECT_EQ(vt.At(0, 0).bg, 0x00AA00u);

  // Back to text: the text screen, cell for cell, and the cursor.
  m_.RestoreTextMode();
  FillPattern(25);
  frontend_->Present(m_);
  VtScreen text(25, 80);
  text.Feed(Output());
  ExpectShows(text, 25, 80);
  // The cursor, hidden for graphics, shows again in text mode.
  EXPECT_TRUE(text.cursor_visible);
}

TEST_F(TerminalFrontendTest, ImagesOfAPictureInProgressAreRationedAndTheLastAlwaysSent) {
  // The fixture's front-end is replaced by one that paints sixels, and the machine is reset with
  // it so Present reaches the new one.
  frontend_ = std::make_unique<frontends::TerminalFrontend>(
      clock_, slave_, slave_,
      frontends::TerminalStyle{frontends::ColourDepth::TrueColour, frontends::Charset::Utf8,
                               frontends::PixelMode::Sixel});
  m_.Reset(frontend_.get(), &clock_);
  frontend_->Attach(m_);
  m_.SetMode(pc::VideoMode::Ega640x350);
  // A picture drawn line by line, a frame's worth at a time, at 70 frames a
  // second for half a second.
  const auto start = std::chrono::steady_clock::now();
  for (int line = 0; line < 35; ++line) {
    uint8_t* fb = m_.framebuffer_for_write();
    // 35 bands of 10 lines cover all 350 lines in colours 1 to 15; each sleep is about 1/70 s, so
    // the loop lasts about half a second.
    std::fill(fb + line * 10 * 640, fb + (line + 1) * 10 * 640, static_cast<uint8_t>(1 + line % 15));
    frontend_->Present(m_);
    std::this_thread::sleep_for(std::chrono::microseconds(14'268));
  }
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  // Detach must still send the finished picture even if the last Present was rationed away.
  frontend_->Detach(m_, 0);
  const std::string out = Output();
  int images = 0;
  for (size_t at = out.find("\x1bP"); at != std::string::npos; at = out.find("\x1bP", at + 1)) ++images;
  // The allowance of 2 covers the first image and the final one on top of the rate.
  EXPECT_LE(images, seconds * frontends::TerminalFrontend::kImagesPerSecond + 2) << seconds;
  EXPECT_GE(images, 2);
  // The last image is the finished picture: its bottom band in the last colour.
  const size_t last = out.rfind("\x1bP");
  const std::string sixels = out.substr(last, out.find("\x1b\\", last) - last);
  // A separate painter at the same 25x80 renders the finished picture, and the last image sent
  // must equal its sixel body byte for byte.
  frontends::TerminalPainter painter(frontends::TerminalStyle{frontends::ColourDepth::TrueColour,
                                                              frontends::Charset::Utf8, frontends::PixelMode::Sixel});
  painter.SetSize(25, 80);
  pc::Picture finished;
  pc::RenderPicture(m_, finished);
  std::string expected;
  painter.PaintPicture(finished, expected);
  const size_t begin = expected.find("\x1bP");
  ASSERT_NE(begin, std::string::npos);
  EXPECT_EQ(sixels, expected.substr(begin, expected.find("\x1b\\", begin) - begin));
  VtScreen vt(25, 80);
  vt.Feed(out);
  // The cursor is left on the last row, below the image.
  EXPECT_EQ(vt.row, 24) << "below the image";
}

TEST_F(TerminalFrontendTest, TypedKeysReachTheKeyboard) {
  frontend_->Attach(m_);
  // Up arrow, 'x', U+00E9 (code page 437 0x82) and Enter: four keys.
  Type("\x1b[Ax\xc3\xa9\r");
  PumpUntilKeys(4);
  ASSERT_EQ(m_.keys_queued(), 4u);
  EXPECT_EQ(m_.ReadKey(), std::make_pair(uint8_t{0}, uint8_t{0x48}));
  EXPECT_EQ(m_.ReadKey(), std::make_pair(uint8_t{'x'}, uint8_t{0x2D}));
  EXPECT_EQ(m_.ReadKey(), std::make_pair(uint8_t{0x82}, uint8_t{0}));
  EXPECT_EQ(m_.ReadKey(), std::make_pair(uint8_t{13}, uint8_t{0x1C}));

  // A lone Esc comes through once its timeout passes, without more input.
  Type("\x1b");
  PumpUntilKeys(1);
  ASSERT_EQ(m_.keys_queued(), 1u);
  EXPECT_EQ(m_.ReadKey(), std::make_pair(uint8_t{27}, uint8_t{0x01}));

  // Keys beyond the 15 the buffer holds wait in the front-end.
  Type(std::string(20, 'a'));
  // The machine's buffer takes 15 keys and the other 5 stay in the front-end until a Pump finds
  // room.
  PumpUntilKeys(15);
  EXPECT_EQ(m_.keys_queued(), 15u);
  for (int i = 0; i < 15; ++i) m_.ReadKey();
  frontend_->Pump(m_);
  EXPECT_EQ(m_.keys_queued(), 5u);
  for (int i = 0; i < 5; ++i) m_.ReadKey();

  // Ctrl-C sets the break flag rather than queuing a key.
  Type("\x03");
  for (int i = 0; i < 100 && !m_.break_pending(); ++i) {
    frontend_->Wait(m_, clock_.host_ns() + 10 * kMs);
    frontend_->Pump(m_);
  }
  EXPECT_TRUE(m_.break_pending());
}

TEST_F(TerminalFrontendTest, TerminationSignalEndsTheProgramAtItsNextWait) {
  frontend_->Attach(m_);
  // The signal shows only at the machine's next wait, where DelayMs throws ProgramExit with the
  // shell's code 128 plus the signal number.
  raise(SIGTERM);
  frontend_->Pump(m_);
  try {
    m_.DelayMs(1);
    ADD_FAILURE() << "no exit";
  } catch (const pc::ProgramExit& e) {
    EXPECT_EQ(e.code, 128 + SIGTERM);
  }
}

TEST_F(TerminalFrontendTest, DetachLeavesTheScreenAndRestoresTheTerminal) {
  struct sigaction before_term {};
  // The SIGTERM disposition before Attach, for comparison after Detach.
  sigaction(SIGTERM, nullptr, &before_term);
  frontend_->Attach(m_);
  termios raw{};
  tcgetattr(slave_, &raw);
  // Raw input: no line editing and no echo.
  EXPECT_EQ(raw.c_lflag & (ICANON | ECHO), 0u);
  // With VINTR disabled, Ctrl-C arrives as byte 3 for the decoder, while VSUSP stays so that
  // Ctrl-Z still suspends.
  EXPECT_EQ(raw.c_cc[VINTR], _POSIX_VDISABLE);  // Ctrl-C is read as Ctrl-Break
  EXPECT_EQ(raw.c_cc[VSUSP], before_.c_cc[VSUSP]);

  m_.ConsoleWrite("C:\\>done");
  m_.SetCursorVisible(false);
  frontend_->Detach(m_, 0);
  VtScreen vt(25, 80);
  vt.Feed(Output());
  EXPECT_EQ(vt.At(0, 0).glyph, U'C');
  EXPECT_EQ(vt.At(0, 7).glyph, U'e');
  EXPECT_EQ(vt.row, 24);      // the shell's prompt goes below the picture, ...
  EXPECT_EQ(vt.scrolled, 1);  // ... here by scrolling it up a line
  EXPECT_EQ(vt.column, 0);
  EXPECT_TRUE(vt.cursor_visible);
  EXPECT_TRUE(vt.autowrap);

  termios after{};
  ASSERT_EQ(tcgetattr(slave_, &after), 0);
  EXPECT_EQ(after.c_iflag, before_.c_iflag);
  EXPECT_EQ(after.c_oflag, before_.c_oflag);
  EXPECT_EQ(after.c_lflag, before_.c_lflag);
  EXPECT_EQ(after.c_cflag, before_.c_cflag);
  // The control characters are compared byte for byte.
  EXPECT_EQ(0, std::memcmp(after.c_cc, before_.c_cc, sizeof after.c_cc));
  struct sigaction after_term {};
  sigaction(SIGTERM, nullptr, &after_term);
  EXPECT_EQ(after_term.sa_handler, before_term.sa_handler);

  // A second Detach, or one after an Attach that never happened, is harmless.
  frontend_->Detach(m_, 0);
  EXPECT_EQ(Output(), "");
}

TEST_F(TerminalFrontendTest, RefusesWhatIsNotATerminal) {
  int fds[2];
  ASSERT_EQ(pipe(fds), 0);
  frontends::TerminalFrontend piped(clock_, fds[0], fds[1], kTrueColour);
  // Attach must explain its refusal on stderr.
  testing::internal::CaptureStderr();
  try {
    piped.Attach(m_);
    ADD_FAILURE() << "attached to a pipe";
  } catch (const pc::ProgramExit& e) {
    // Exit code 2 for refusing a non-terminal.
    EXPECT_EQ(e.code, 2);
  }
  EXPECT_NE(testing::internal::GetCapturedStderr(), "");
  // Detach after a failed Attach must not fail.
  piped.Detach(m_, 2);
  close(fds[0]);
  close(fds[1]);
}

// ---- A real program on a pseudo-terminal ------------------------------------

// A program run on its own pseudo-terminal the way a shell runs a job: a
// session leader (the "shell") with the terminal as its controlling one,
// and the program in a foreground process group of its own, so that Ctrl-Z
// and stop signals really stop it.
class PtyJob {
 public:
  // A "shell" child starts its own session, takes the slave as its controlling terminal, forks the
  // job into a process group of its own, makes that group the foreground one and only then lets
  // the job exec; the parent learns the job's pid through a pipe.
  PtyJob(const std::string& program, const std::vector<std::string>& environment, int rows = 30, int columns = 100) {
    master_ = posix_openpt(O_RDWR | O_NOCTTY);
    grantpt(master_);
    unlockpt(master_);
    winsize size{};
    size.ws_row = static_cast<unsigned short>(rows);
    size.ws_col = static_cast<unsigned short>(columns);
    ioctl(master_, TIOCSWINSZ, &size);
    // The modes of the fresh pseudo-terminal, for comparison after the program ends.
    tcgetattr(master_, &before_);
    const std::string slave_name = ptsname(master_);

    // Everything the children use is made before fork.
    std::vector<char*> argv{const_cast<char*>(program.c_str()), nullptr};
    std::vector<char*> envp;
    for (const std::string& e : environment) envp.push_back(const_cast<char*>(e.c_str()));
    envp.push_back(nullptr);
    // The go pipe holds the job back until it is in the foreground, and the report pipe carries
    // its pid to the test.
    int report[2], go[2];
    pipe(report);
    pipe(go);
    shell_ = fork();
    if (shell_ == 0) {
      // The new session has no controlling terminal, so opening the slave and TIOCSCTTY give it
      // one.
      setsid();
      const int tty = open(slave_name.c_str(), O_RDWR);
      ioctl(tty, TIOCSCTTY, 0);
      const pid_t job = fork();
      if (job == 0) {
        // The group is set in both the job and the shell, so it exists before tcsetpgrp whichever
        // runs first.
        setpgid(0, 0);
        char byte;
        // Without this wait the program could touch the terminal from a background group and be
        // stopped by SIGTTOU or SIGTTIN.
        read(go[0], &byte, 1);  // the terminal is ours
        dup2(tty, 0);
        dup2(tty, 1);
        dup2(tty, 2);
        // envp is the whole environment the program gets.
        execve(argv[0], argv.data(), envp.data());
        // 127 if the program could not be run.
        _exit(127);
      }
      setpgid(job, job);
      tcsetpgrp(tty, job);
      write(go[1], "g", 1);
      write(report[1], &job, sizeof job);
      int status = 0;
      // waitpid without WUNTRACED does not return for a stopped job, so the shell keeps waiting
      // while the job is suspended.
      while (waitpid(job, &status, 0) < 0 && errno == EINTR) {
      }
      // A job killed by a signal is reported as 128 plus the signal, the way a shell reports it.
      _exit(WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status));
    }
    close(go[0]);
    close(go[1]);
    close(report[1]);
    // Blocks until the shell has written the job's pid.
    read(report[0], &job_, sizeof job_);
    close(report[0]);
  }

  ~PtyJob() {
    if (shell_ > 0) {
      // A job still running at destruction is killed and the shell reaped.
      kill(job_, SIGKILL);
      waitpid(shell_, nullptr, 0);
    }
    close(master_);
  }

  void Type(const std::string& bytes) { ASSERT_EQ(write(master_, bytes.data(), bytes.size()), ssize_t(bytes.size())); }

  // Reads until the program has been quiet for `quiet_ms` (or has ended);
  // returns what came since the last call.
  std::string ReadQuiet(int quiet_ms = 400, int limit_ms = 10000) {
    std::string got;
    char buf[4096];
    const auto give_up = std::chrono::steady_clock::now() + std::chrono::milliseconds(limit_ms);
    while (std::chrono::steady_clock::now() < give_up) {
      pollfd fd{master_, POLLIN, 0};
      // Stops after quiet_ms with nothing to read, on a failed read, or at the limit; what was
      // read is also appended to output.
      if (poll(&fd, 1, quiet_ms) <= 0) break;
      const ssize_t n = read(master_, buf, sizeof buf);
      if (n <= 0) break;  // EIO: every slave side is closed
      got.append(buf, static_cast<size_t>(n));
    }
    output += got;
    return got;
  }

  // Reads until the output holds `text` (a program's prompt) and then is
  // quiet; false if it never comes.
  bool ReadUntil(const std::string& text, int limit_ms = 10000) {
    const auto give_up = std::chrono::steady_clock::now() + std::chrono::milliseconds(limit_ms);
    while (output.find(text) == std::string::npos) {
      // Only the deadline ends the loop early; quiet spells just lead to another read.
      if (std::chrono::steady_clock::now() >= give_up || ReadQuiet(50, 200).empty()) {
        if (std::chrono::steady_clock::now() >= give_up) return false;
      }
    }
    // Once the text is there, reads on until 200 ms of quiet so the screen around it is complete.
    ReadQuiet(200);
    return true;
  }

  // The exit status as a shell reports it (128+N for signal N).
  int Finish() {
    ReadQuiet(100, 5000);
    int status = 0;
    waitpid(shell_, &status, 0);
    // Marks the shell as reaped so the destructor neither kills nor waits.
    shell_ = -1;
    ReadQuiet(50, 500);
    // -1 if the shell itself died by a signal.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }

  termios Modes() const {
    termios t{};
    // The pseudo-terminal's current settings, read through the master, for comparison with
    // before().
    tcgetattr(master_, &t);
    return t;
  }
  const termios& before() const { return before_; }

  char State() const {  // from /proc: 'T' while stopped
    std::ifstream stat("/proc/" + std::to_string(job_) + "/stat");
    std::string line;
    std::getline(stat, line);
    const size_t paren = line.rfind(')');
    // The state is the field after the command name in parentheses; rfind is used because the name
    // itself may contain ')'.
    return paren == std::string::npos || paren + 2 >= line.size() ? '?' : line[paren + 2];
  }

  pid_t job() const { return job_; }
  std::string output;

 private:
  int master_ = -1;
  pid_t shell_ = -1, job_ = -1;
  termios before_{};
};

// execve gets only these variables plus extra, so the program sees no PATH or HOME.
std::vector<std::string> TerminalEnvironment(std::vector<std::string> extra = {}) {
  std::vector<std::string> env = {"CORVANTH_FRONTEND=terminal", "TERM=xterm-256color", "COLORTERM=truecolor",
                                  "LANG=C.UTF-8", "CORVANTH_PIXELS=halfblocks"};
  env.insert(env.end(), extra.begin(), extra.end());
  return env;
}

void ExpectSameModes(const termios& after, const termios& before, const std::string& context) {
  EXPECT_EQ(after.c_iflag, before.c_iflag) << context;
  EXPECT_EQ(after.c_oflag, before.c_oflag) << context;
  EXPECT_EQ(after.c_lflag, before.c_lflag) << context;
  EXPECT_EQ(0, std::memcmp(after.c_cc, before.c_cc, sizeof after.c_cc)) << context;
}

const std::string kConsoleDemo = std::string(CORVANTH_BIN_DIR) + "/console_demo";

TEST(TerminalExit, EveryWayOutRestoresTheTerminalWithThePromptBelowThePicture) {
  struct Case {
    const char* name;
    std::string typed;  // after the first screen; empty: the signal below
    int signal;
    int status;
  };
  // Statuses 255 for Ctrl-C and 5 for "fail" are what the demo program exits with.
  const std::vector<Case> cases = {
      {"regular end", "Ada\r", 0, 0},       {"Ctrl-C", "\x03", 0, 255},         {"SIGTERM", "", SIGTERM, 128 + SIGTERM},
      {"SIGHUP", "", SIGHUP, 128 + SIGHUP}, {"run-time error", "fail\r", 0, 5},
  };
  for (const Case& c : cases) {
    PtyJob job(kConsoleDemo, TerminalEnvironment());
    ASSERT_TRUE(job.ReadUntil("Your name")) << c.name;
    if (!c.typed.empty()) job.Type(c.typed);
    if (c.signal != 0) kill(job.job(), c.signal);
    // Only the regular end goes on to the second prompt and a key.
    if (c.status == 0) {
      ASSERT_TRUE(job.ReadUntil("Press a key")) << c.name;
      job.Type("x");
    }
    EXPECT_EQ(job.Finish(), c.status) << c.name;
    ExpectSameModes(job.Modes(), job.before(), c.name);

    // A light theme: whatever is not painted shows as white.
    VtScreen vt(30, 100, 0xFFFFFF);
    vt.Feed(job.output);
    EXPECT_EQ(vt.At(1, 1).glyph, U'\u2554') << c.name;  // the frame is intact
    EXPECT_EQ(vt.At(23, 78).glyph, U'\u255D') << c.name;
    EXPECT_GE(vt.row, 25) << c.name;  // below the picture, whatever was printed after it
    EXPECT_EQ(vt.column, 0) << c.name;
    EXPECT_TRUE(vt.cursor_visible) << c.name;
    EXPECT_TRUE(vt.autowrap) << c.name;
    EXPECT_EQ(vt.sync_depth, 0) << c.name;
    EXPECT_EQ(vt.At(10, 90).bg, 0u) << c.name << ": beside the picture";
    EXPECT_EQ(vt.At(28, 10).bg, 0u) << c.name << ": below the picture";
  }
}

TEST(TerminalExit, CtrlZSuspendsAndFgRedrawsEverything) {
  PtyJob job(kConsoleDemo, TerminalEnvironment());
  ASSERT_TRUE(job.ReadUntil("Your name"));
  // Byte 0x1A with VSUSP intact makes the kernel stop the foreground group.
  job.Type("\x1a");
  std::string out = job.ReadQuiet();
  // Polls the state for up to a second.
  for (int i = 0; i < 50 && job.State() != 'T'; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(20));
  ASSERT_EQ(job.State(), 'T');
  ExpectSameModes(job.Modes(), job.before(), "while stopped");
  VtScreen vt(30, 100);
  vt.Feed(job.output);
  EXPECT_EQ(vt.row, 25);
  EXPECT_EQ(vt.column, 0);
  EXPECT_TRUE(vt.cursor_visible);

  // fg: a whole new screen, whatever the shell printed meanwhile.
  kill(job.job(), SIGCONT);
  out = job.ReadQuiet();
  EXPECT_EQ(job.Modes().c_lflag & (ICANON | ECHO), 0u);
  // A white theme shows whether every cell is repainted, down to the black corner at (29, 99).
  VtScreen redrawn(30, 100, 0xFFFFFF);
  redrawn.Feed(out);
  EXPECT_EQ(redrawn.At(1, 1).glyph, U'\u2554');
  EXPECT_EQ(redrawn.At(23, 78).glyph, U'\u255D');
  EXPECT_EQ(redrawn.At(1, 33).glyph, U'C');  // " Console check "
  EXPECT_EQ(redrawn.At(29, 99).bg, 0u);

  kill(job.job(), SIGTERM);
  EXPECT_EQ(job.Finish(), 128 + SIGTERM);
  ExpectSameModes(job.Modes(), job.before(), "after the end");
}

// Every SGR parameter in `bytes`, in order.
std::vector<int> SgrParameters(const std::string& bytes) {
  std::vector<int> all;
  // Only CSI sequences of digits and ';' ending in 'm' count: "\x1b[0;93;44m" gives 0, 93, 44 and
  // "\x1b[m" gives 0.
  for (size_t i = bytes.find("\x1b["); i != std::string::npos; i = bytes.find("\x1b[", i + 1)) {
    size_t end = i + 2;
    while (end < bytes.size() && ((bytes[end] >= '0' && bytes[end] <= '9') || bytes[end] == ';')) ++end;
    if (end >= bytes.size() || bytes[end] != 'm') continue;
    int value = 0;
    for (size_t k = i + 2; k <= end; ++k) {
      if (bytes[k] == ';' || bytes[k] == 'm') {
        all.push_back(value);
        value = 0;
      } else {
        value = value * 10 + (bytes[k] - '0');
      }
    }
  }
  return all;
}

TEST(TerminalExit, ColoursAndCharactersFollowTheEnvironment) {
  enum Form { kDirect, kPalette, kAnsi };
  struct Case {
    std::vector<std::string> env;
    Form form;
    bool utf8;
  };
  // clang-format off
  const std::vector<Case> cases = {
      {{"TERM=xterm-256color", "COLORTERM=truecolor", "LANG=C.UTF-8"}, kDirect, true},
      {{"TERM=tmux-256color", "COLORTERM=24bit", "LANG=C.UTF-8"}, kDirect, true},
      {{"TERM=xterm-256color", "LANG=C.UTF-8"}, kPalette, true},
      {{"TERM=linux", "LANG=C.UTF-8"}, kAnsi, true},
      {{"TERM=xterm", "LANG=C"}, kAnsi, false},
      {{"TERM=xterm-256color", "LANG=C", "LC_ALL=C.UTF-8"}, kPalette, true},
      {{"TERM=xterm-256color", "LANG=C.UTF-8", "LC_CTYPE=POSIX"}, kPalette, false},
      {{"TERM=linux", "LANG=C", "CORVANTH_COLORS=24bit", "CORVANTH_CHARSET=utf8"}, kDirect, true},
      {{"TERM=xterm-256color", "COLORTERM=truecolor", "LANG=C.UTF-8", "CORVANTH_COLORS=16",
        "CORVANTH_CHARSET=ascii"}, kAnsi, false},
      {{"TERM=xterm-256color", "COLORTERM=truecolor", "LANG=C.UTF-8", "CORVANTH_COLORS=256"}, kPalette, true},
  };
  // clang-format on
  for (const Case& c : cases) {
    std::string name;
    for (const std::string& e : c.env) name += e + " ";
    std::vector<std::string> env = c.env;
    env.insert(env.end(), {"CORVANTH_FRONTEND=terminal", "CORVANTH_PIXELS=halfblocks"});
    PtyJob job(kConsoleDemo, env);
    ASSERT_TRUE(job.ReadUntil("Your name")) << name;
    kill(job.job(), SIGTERM);
    EXPECT_EQ(job.Finish(), 128 + SIGTERM) << name;
    const std::string& out = job.output;
    // 38;2; marks direct colour and 38;5; the 256-colour palette; neither may appear in the other
    // forms.
    const bool direct = out.find("38;2;") != std::string::npos, palette = out.find("38;5;") != std::string::npos;
    EXPECT_EQ(direct, c.form == kDirect) << name;
    EXPECT_EQ(palette, c.form == kPalette) << name;
    if (c.form == kAnsi) {
      for (int p : SgrParameters(out)) {
        // Sixteen-colour output may use only reset, blink on and off and the basic and bright
        // colours.
        EXPECT_TRUE(p == 0 || p == 5 || p == 25 || (p >= 30 && p <= 37) || (p >= 40 && p <= 47) ||
                    (p >= 90 && p <= 97) || (p >= 100 && p <= 107))
            << name << ": SGR " << p;
      }
    }
    // Any byte with the high bit set means UTF-8; the ASCII charset must send none.
    const bool any_utf8 = std::any_of(out.begin(), out.end(), [](char ch) { return (ch & 0x80) != 0; });
    EXPECT_EQ(any_utf8, c.utf8) << name;
    VtScreen vt(30, 100);
    vt.Feed(out);
    EXPECT_EQ(vt.At(1, 1).glyph, c.utf8 ? U'\u2554' : U'+') << name;
    EXPECT_EQ(vt.At(1, 2).glyph, c.utf8 ? U'\u2550' : U'=') << name;
    // Blinking text blinks in every form.
    const std::vector<int> params = SgrParameters(out);
    EXPECT_NE(std::find(params.begin(), params.end(), 5), params.end()) << name;
  }
}

TEST(TerminalExit, BadSettingsAreRefusedBeforeTheScreenIsTaken) {
  for (const char* setting : {"CORVANTH_COLORS=lots", "CORVANTH_CHARSET=ebcdic", "CORVANTH_PIXELS=crayon"}) {
    // No LANG is given, and the bad setting must be refused before the screen is cleared or the
    // modes changed.
    PtyJob job(kConsoleDemo, {"CORVANTH_FRONTEND=terminal", "TERM=xterm", setting});
    EXPECT_EQ(job.Finish(), 2) << setting;
    // The message must name the variable, the part before '='.
    EXPECT_NE(job.output.find(std::string(setting).substr(0, std::string(setting).find('='))), std::string::npos)
        << setting;
    EXPECT_EQ(job.output.find("\x1b[2J"), std::string::npos) << setting;
    ExpectSameModes(job.Modes(), job.before(), setting);
  }
}

}  // namespace
