// The ANSI interpreter: a stream of characters and escape sequences carried
// out on a view (the text console, the miniature, or a canvas that grows).
#pragma once

#include <array>
#include <cstdint>

class ArtReader;

// ANSI colour index (black, red, green, yellow, blue, magenta, cyan, white)
// to PC colour number.
inline constexpr std::array<uint8_t, 8> AnsiColourMap = {0, 4, 2, 6, 1, 5, 3, 7};

struct AnsiColours {
  uint8_t ForeColour = 7;  // PC colour 0..7
  uint8_t BackColour = 0;  // PC colour 0..7
  bool Bold = false;
  bool Blink = false;

  uint8_t TextAttribute() const {
    return static_cast<uint8_t>(BackColour * 16 + ForeColour + (Bold ? 8 : 0) + (Blink ? 128 : 0));
  }
  uint8_t GraphColour() const { return static_cast<uint8_t>(ForeColour + (Bold ? 8 : 0)); }
};

// What the interpreter draws on. Positions are 1-based.
class AnsiView {
 public:
  virtual ~AnsiView() = default;
  virtual int ViewCursorColumn() = 0;
  virtual int ViewCursorRow() = 0;
  // Called only for columns up to Columns() and rows up to Rows(); the view
  // decides what 0 means.
  virtual void MoveTo(uint8_t column, uint8_t row) = 0;
  virtual void ViewClearToLineEnd() = 0;
  virtual void ViewClearScreen() = 0;
  virtual void ViewPutChar(uint8_t ch) = 0;
  virtual void ApplyColours(const AnsiColours& colours) = 0;
  // The usable rows of the view.
  virtual uint8_t Rows() const = 0;
  // Its columns: the screens' 80, or a wider canvas's.
  virtual uint8_t Columns() const { return 80; }
};

// The position the "s" sequence saved: kept from one display to the next.
extern uint16_t SavedColumn;
extern uint16_t SavedRow;

class AnsiInterpreter {
 public:
  explicit AnsiInterpreter(AnsiView& view) : view_(&view) {}

  void ResetColours() { colours_ = AnsiColours{}; }
  void ApplyColours() { view_->ApplyColours(colours_); }
  const AnsiColours& colours() const { return colours_; }

  // Takes one item of the stream, a plain byte or an ESC with what follows
  // it, and carries it out.
  void Step(ArtReader& reader);

  // The parser's state after the last sequence; parameters are numbered 1..10.
  int ParamCount = 0;
  std::array<uint8_t, 11> Params{};
  std::array<bool, 11> ParamEmpty{};
  uint8_t FinalByte = 0;

 private:
  void ReadParameters(ArtReader& reader);
  void CarryOut();
  void ViewMoveCursor(int column, int row);
  void CursorSteps(int dcolumn, int drow);
  void CursorPosition();
  void SetColours();
  // The decimal value of the digits read, modulo 256; 0 when empty or when
  // it does not fit a signed 32-bit integer.
  uint8_t DigitValue() const;

  AnsiView* view_;
  AnsiColours colours_;
  std::array<char, 255> DigitText{};
  int digit_length_ = 0;
};
