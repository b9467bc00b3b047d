// A test scene on the graphics device: every primitive, fill pattern, line
// style and font on the 640x350 screen; a key moves on to a scene on the
// 640x200 screen, a second key goes back to the text screen and ends.
#include <cstdio>

#include "bgi/graph.hpp"
#include "bgi/start_graphics.hpp"
#include "common/console.hpp"
#include "platform/program.hpp"

namespace {

void WaitKey() {
  while (!KeyWaiting()) {
  }
  while (KeyWaiting()) ReadKeyCode();
}

void Label(int x, int y, const char* text) {
  SetTextStyle(DefaultFont, HorizDir, 1);
  OutTextXY(static_cast<int16_t>(x), static_cast<int16_t>(y), text);
}

void FillSwatches() {
  static const FillPatternType kUser = {0x18, 0x3C, 0x7E, 0xFF, 0xFF, 0x7E, 0x3C, 0x18};
  for (int i = 0; i <= 12; ++i) {
    const int x = 4 + i * 49;
    const uint16_t colour = static_cast<uint16_t>(1 + i % 15);
    if (i == 12) {
      SetFillPattern(kUser, colour);
    } else {
      SetFillStyle(static_cast<uint16_t>(i), colour);
    }
    Bar(static_cast<int16_t>(x), 14, static_cast<int16_t>(x + 42), 38);
    SetColor(15);
    Rectangle(static_cast<int16_t>(x - 1), 13, static_cast<int16_t>(x + 43), 39);
    char number[4];
    std::snprintf(number, sizeof number, "%d", i);
    Label(x + 14, 42, number);
  }
}

void LineStyles() {
  for (uint16_t style = SolidLn; style <= UserBitLn; ++style) {
    const int16_t y = static_cast<int16_t>(56 + style * 7);
    SetColor(static_cast<uint16_t>(9 + style));
    SetLineStyle(style, 0x5AF0, NormWidth);
    Line(4, y, 300, y);
    SetLineStyle(style, 0x5AF0, ThickWidth);
    Line(320, y, 630, y);
  }
  SetLineStyle(SolidLn, 0, NormWidth);
}

void Shapes() {
  SetColor(14);
  Circle(45, 140, 40);
  SetColor(11);
  Arc(135, 140, 30, 300, 40);
  SetLineStyle(SolidLn, 0, ThickWidth);
  SetColor(13);
  Ellipse(230, 140, 0, 360, 45, 28);
  SetLineStyle(SolidLn, 0, NormWidth);
  SetColor(15);
  SetFillStyle(HatchFill, 12);
  FillEllipse(330, 140, 42, 26);
  SetFillStyle(SlashFill, 10);
  SetColor(14);
  PieSlice(420, 155, 30, 130, 48);
  SetFillStyle(XHatchFill, 3);
  Bar(480, 100, 540, 180);
  SetColor(12);
  Rectangle(600, 180, 550, 100);
  for (int i = 0; i < 16; ++i) PutPixel(static_cast<int16_t>(552 + i * 3), 140, static_cast<uint16_t>(i));
}

void Polygons() {
  // A concave arrow, filled, and a closed outline flood-filled with a pattern.
  static const PointType kArrow[] = {{10, 200}, {70, 200}, {70, 185}, {110, 225},
                                     {70, 265}, {70, 250}, {10, 250}, {35, 225}};
  SetColor(15);
  SetFillStyle(InterleaveFill, 9);
  FillPoly(8, kArrow);
  static const PointType kOutline[] = {{10, 280}, {110, 275}, {90, 345}, {50, 310}, {15, 340}, {10, 280}};
  SetColor(10);
  DrawPoly(6, kOutline);
  SetFillStyle(CloseDotFill, 14);
  FloodFill(55, 295, 10);
}

void Fonts() {
  static const char* kNames[] = {"Default", "Triplex", "Small", "Sans Serif", "Gothic"};
  int y = 190;
  for (uint16_t font = DefaultFont; font <= GothicFont; ++font) {
    SetColor(static_cast<uint16_t>(10 + font));
    SetTextStyle(font, HorizDir, 1);
    MoveTo(130, static_cast<int16_t>(y));
    OutText(kNames[font]);
    OutText(" 1 ");
    SetTextStyle(font, HorizDir, 4);
    OutText("Ag4");
    y += TextHeight("A") + 2;
  }
  SetColor(15);
  SetTextStyle(TriplexFont, HorizDir, 10);
  OutTextXY(470, 214, "Ag");
  SetTextStyle(GothicFont, VertDir, 2);
  SetColor(11);
  OutTextXY(440, 345, "Vertical");
  SetTextStyle(DefaultFont, VertDir, 1);
  OutTextXY(464, 345, "Bitmap up");
}

void Miniature() {
  SetTextStyle(DefaultFont, HorizDir, 1);
  SetColor(15);
  OutTextXY(4, 4, "640x200: the EGA low-resolution screen");
  SetFillStyle(SolidFill, 4);
  Bar(4, 20, 160, 60);
  SetColor(14);
  Circle(320, 100, 80);
  SetTextStyle(SansSerifFont, HorizDir, 4);
  OutTextXY(200, 150, "Sans 4");
}

}  // namespace

const pc::CommandLine pc::kCommandLine = {"bgi_demo", "", "Draws the graphics device's primitives.\n", nullptr};

void pc::ProgramMain() {
  InitConsole();
  PutLine("Text screen before graphics");
  if (!StartGraphics(1)) {
    PutLine("graphics failed");
    return;
  }
  Label(4, 2, "Corvanth graphics device: fills 0-12, line styles, shapes, fonts");
  FillSwatches();
  LineStyles();
  Shapes();
  Polygons();
  Fonts();
  WaitKey();
  CloseGraph();
  if (!StartGraphics(0)) return;
  Miniature();
  WaitKey();
  CloseGraph();
  PutLine("Text screen after graphics");
}
