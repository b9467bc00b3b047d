#include "display/rip_commands.hpp"

#include <algorithm>

#include "display/rip_reader.hpp"

namespace {

int16_t Field() { return static_cast<int16_t>(ReadMegaNum(2)); }
uint16_t UField() { return ReadMegaNum(2); }

bool IsNameDigit(char c) { return c >= '1' && c <= '9'; }

// Reads "n, then n pairs x y" into the point list. A list of more than 512
// points keeps its first 512; the fields after them are not read.
uint16_t ReadPointList() {
  const uint16_t n = ReadMegaNum(2);
  const uint16_t kept = std::min<uint16_t>(n, RipReaderState::kMaxPoints);
  for (uint16_t i = 0; i < kept; ++i) {
    Rip.PointList[i].X = Field();
    Rip.PointList[i].Y = Field();
  }
  return kept;
}

// The text of "T" and "@": the rest of the command, at most 255 characters;
// none when the command ends before the text would begin.
bool CommandTextArgument(ShortString<255>& text) {
  const int count = Rip.CommandLength - Rip.ArgumentCursor + 1;
  if (count < 0) return false;
  text = CommandSlice(Rip.ArgumentCursor, static_cast<uint8_t>(std::min(count, 255)));
  return true;
}

}  // namespace

void ExecuteRipCommand(RipDevice& device) {
  // The name: one character, two when it is a digit 1-9, three when the
  // next is one too. Only one-character names are known.
  const char first = Rip.CommandText[1];
  int name_length = 1;
  if (IsNameDigit(first)) {
    name_length = 2;
    if (IsNameDigit(Rip.CommandText[2])) name_length = 3;
  }
  Rip.ArgumentCursor = static_cast<uint16_t>(2 + name_length);
  if (name_length != 1) return;

  switch (first) {
    case 'v': {
      const int16_t x1 = Field(), y1 = Field(), x2 = Field(), y2 = Field();
      device.SetViewPort(x1, y1, x2, y2, false);
      break;
    }
    case '*': device.ClearDevice(); break;
    case 'E': device.ClearViewPort(); break;
    case 'c': device.SetColor(UField()); break;
    case 'p': {
      const uint16_t n = ReadPointList();
      device.FillPoly(n, Rip.PointList.data());
      break;
    }
    case '=': {
      const uint16_t style = UField();
      const uint16_t pattern = ReadMegaNum(4);
      const uint16_t thickness = UField();
      device.SetLineStyle(style, pattern, thickness);
      break;
    }
    case 'L': {
      const int16_t x1 = Field(), y1 = Field(), x2 = Field(), y2 = Field();
      device.Line(x1, y1, x2, y2);
      break;
    }
    case 'Z': {
      // The four points joined by straight lines.
      PointType p[4];
      for (PointType& point : p) {
        point.X = Field();
        point.Y = Field();
      }
      device.MoveTo(p[0].X, p[0].Y);
      for (int i = 1; i < 4; ++i) device.LineTo(p[i].X, p[i].Y);
      break;
    }
    case 'l': {
      const uint16_t n = ReadPointList();
      if (n == 0) break;  // no point: nothing drawn, the position stays
      device.MoveTo(Rip.PointList[0].X, Rip.PointList[0].Y);
      for (uint16_t i = 1; i < n; ++i) device.LineTo(Rip.PointList[i].X, Rip.PointList[i].Y);
      break;
    }
    case 'P': {
      const uint16_t n = ReadPointList();
      device.DrawPoly(n, Rip.PointList.data());
      break;
    }
    case 'o': {
      const int16_t x = Field(), y = Field();
      const uint16_t rx = UField(), ry = UField();
      device.FillEllipse(x, y, rx, ry);
      break;
    }
    case 'O':
    case 'V': {
      const int16_t x = Field(), y = Field();
      const uint16_t start = UField(), end = UField(), rx = UField(), ry = UField();
      device.Ellipse(x, y, start, end, rx, ry);
      break;
    }
    case 'C': {
      const int16_t x = Field(), y = Field();
      device.Circle(x, y, UField());
      break;
    }
    case 'A':
    case 'I': {
      const int16_t x = Field(), y = Field();
      const uint16_t start = UField(), end = UField(), radius = UField();
      if (first == 'A') {
        device.Arc(x, y, start, end, radius);
      } else {
        device.PieSlice(x, y, start, end, radius);
      }
      break;
    }
    case 'S': {
      const uint16_t pattern = UField();
      device.SetFillStyle(pattern, UField());
      break;
    }
    case 's': {
      for (uint8_t& row : Rip.RipFillPattern) row = static_cast<uint8_t>(UField());
      device.SetFillPattern(Rip.RipFillPattern, UField());
      break;
    }
    case 'F': {
      const int16_t x = Field(), y = Field();
      device.FloodFill(x, y, UField());
      break;
    }
    case 'Q': {
      Rip.RipPalette.Size = 16;
      for (int8_t& colour : Rip.RipPalette.Colors) colour = static_cast<int8_t>(UField() & 0xFF);
      device.SetAllPalette(Rip.RipPalette);
      break;
    }
    case 'a': {
      const uint16_t entry = UField();
      device.SetPalette(entry, static_cast<int8_t>(UField() & 0xFF));
      break;
    }
    case 'X': {
      const int16_t x = Field(), y = Field();
      device.PutPixel(x, y, device.GetColor());
      break;
    }
    case 'B': {
      const int16_t x1 = Field(), y1 = Field(), x2 = Field(), y2 = Field();
      device.Bar(x1, y1, x2, y2);
      break;
    }
    case 'R': {
      const int16_t x1 = Field(), y1 = Field(), x2 = Field(), y2 = Field();
      device.Rectangle(x1, y1, x2, y2);
      break;
    }
    case 'm': {
      const int16_t x = Field(), y = Field();
      device.MoveTo(x, y);
      break;
    }
    case 'T': {
      ShortString<255> text;
      if (CommandTextArgument(text)) device.OutText(text);
      break;
    }
    case '@': {
      const int16_t x = Field(), y = Field();
      ShortString<255> text;
      if (CommandTextArgument(text)) device.OutTextXY(x, y, text);
      break;
    }
    case 'Y': {
      const uint16_t font = UField(), direction = UField(), size = UField();
      device.SetTextStyle(font, direction, size);
      break;
    }
    default: break;  // not one of ours: skipped with its arguments
  }
}
