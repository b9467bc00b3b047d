// Composite scenes on the graphics device, compared with reference pictures
// in tests/golden/ (see golden_image.hpp): each font at sizes 1, 4 and 10 in
// both directions, and a scene of every primitive, pattern and style.
#include <gtest/gtest.h>

#include <string>

#include "bgi/graph.hpp"
#include "bgi/start_graphics.hpp"
#include "golden_image.hpp"
#include "platform/machine.hpp"
#include "platform/picture.hpp"

namespace {

class BgiGolden : public ::testing::Test {
 protected:
  void SetUp() override {
    pc::machine().Reset(nullptr, nullptr);
    ASSERT_TRUE(StartGraphics(EGAHi));
  }
  void TearDown() override { CloseGraph(); }

  static ::testing::AssertionResult Matches(const std::string& name) {
    pc::Picture picture;
    pc::RenderPicture(pc::machine(), picture);
    return golden::MatchesGolden(picture, name);
  }
};

TEST_F(BgiGolden, EachFontAtSizes1To10BothWays) {
  const struct {
    uint16_t font;
    const char* name;
  } fonts[] = {{DefaultFont, "font_default"},
               {TriplexFont, "font_triplex"},
               {SmallFont, "font_small"},
               {SansSerifFont, "font_sans_serif"},
               {GothicFont, "font_gothic"}};
  for (const auto& f : fonts) {
    ClearDevice();
    SetColor(15);
    SetTextStyle(f.font, HorizDir, 1);
    OutTextXY(4, 4,
              "Size 1: The quick brown fox jumps over the lazy dog 0123456789 !\"#$%&'()*+,-./:;<=>?@[\\]^_`{|}~");
    SetColor(14);
    SetTextStyle(f.font, HorizDir, 4);
    OutTextXY(4, 40, "Size 4: Agq,Wj");
    SetColor(11);
    SetTextStyle(f.font, HorizDir, 10);
    OutTextXY(4, 120, "Ag");
    SetColor(10);
    SetTextStyle(f.font, VertDir, 1);
    OutTextXY(400, 345, "Up 1: Agq");
    SetColor(13);
    SetTextStyle(f.font, VertDir, 4);
    OutTextXY(430, 345, "Up 4: Ag");
    SetColor(12);
    SetTextStyle(f.font, VertDir, 10);
    OutTextXY(500, 345, "Ag");
    EXPECT_TRUE(Matches(f.name));
  }
}

TEST_F(BgiGolden, EveryPrimitivePatternAndStyle) {
  // Fill patterns 0..12 over a grey ground, so that their zeros show.
  SetFillStyle(SolidFill, 8);
  Bar(0, 0, 639, 40);
  static const FillPatternType kUser = {0x18, 0x3C, 0x7E, 0xFF, 0xFF, 0x7E, 0x3C, 0x18};
  for (uint16_t style = EmptyFill; style <= UserFill; ++style) {
    const auto x = static_cast<int16_t>(4 + style * 48);
    if (style == UserFill) {
      SetFillPattern(kUser, 14);
    } else {
      SetFillStyle(style, static_cast<uint16_t>(1 + style));
    }
    Bar(x, 4, static_cast<int16_t>(x + 40), 36);
  }
  // Line styles, thin and thick, at a slant so that the stepping shows.
  for (uint16_t style = SolidLn; style <= UserBitLn; ++style) {
    SetColor(static_cast<uint16_t>(9 + style));
    SetLineStyle(style, 0x2F5B, NormWidth);
    Line(4, static_cast<int16_t>(50 + style * 8), 300, static_cast<int16_t>(58 + style * 8));
    SetLineStyle(style, 0x2F5B, ThickWidth);
    Line(320, static_cast<int16_t>(50 + style * 8), 630, static_cast<int16_t>(60 + style * 8));
  }
  SetLineStyle(SolidLn, 0, NormWidth);
  // Circles, arcs, ellipses, pies, thin and thick.
  SetColor(15);
  Circle(40, 130, 30);
  Arc(110, 130, 45, 315, 30);
  Ellipse(190, 130, 300, 60, 40, 20);
  SetFillStyle(XHatchFill, 12);
  FillEllipse(270, 130, 35, 25);
  SetFillStyle(LtBkSlashFill, 2);
  PieSlice(360, 140, 20, 160, 40);
  SetLineStyle(SolidLn, 0, ThickWidth);
  SetColor(14);
  Circle(450, 130, 25);
  Arc(520, 130, 200, 30, 25);
  SetFillStyle(InterleaveFill, 5);
  PieSlice(590, 140, 250, 10, 35);
  SetLineStyle(DashedLn, 0, NormWidth);
  SetColor(10);
  Rectangle(4, 170, 120, 240);
  SetLineStyle(SolidLn, 0, NormWidth);
  // Polygons: a concave fill, an outline in two figures, a flood fill into a
  // closed shape and one that leaks through a gap into a walled room.
  static const PointType kStar[] = {{150, 170}, {165, 200}, {200, 205}, {172, 222}, {185, 250},
                                    {150, 232}, {115, 250}, {128, 222}, {100, 205}, {135, 200}};
  SetColor(15);
  SetFillStyle(WideDotFill, 11);
  FillPoly(10, kStar);
  static const PointType kFigures[] = {{220, 170}, {260, 170}, {240, 200}, {220, 170},
                                       {270, 175}, {300, 240}, {230, 235}};
  DrawPoly(7, kFigures);
  SetColor(13);
  Rectangle(320, 170, 420, 240);
  Rectangle(440, 170, 540, 240);
  PutPixel(540, 200, 0);
  SetFillStyle(CloseDotFill, 9);
  FloodFill(370, 205, 13);
  SetViewPort(430, 160, 560, 250, true);
  SetFillStyle(HatchFill, 6);
  FloodFill(50, 40, 13);
  // Clipping: a viewport with clipping on, and one with it off.
  SetViewPort(20, 260, 200, 340, true);
  SetColor(15);
  Rectangle(0, 0, 180, 80);
  SetColor(12);
  Circle(170, 40, 50);
  Line(-50, -20, 250, 100);
  SetViewPort(220, 260, 400, 340, false);
  SetColor(15);
  Rectangle(0, 0, 180, 80);
  SetColor(12);
  Circle(170, 40, 50);
  // Palette: register 3 now shows light magenta, register 8 bright red.
  SetViewPort(0, 0, 639, 349, true);
  SetFillStyle(SolidFill, 3);
  Bar(580, 260, 630, 340);
  SetPalette(3, 61);
  PaletteType palette{16, {-1, -1, -1, -1, -1, -1, -1, -1, 60, -1, -1, -1, -1, -1, -1, -1}};
  SetAllPalette(palette);
  EXPECT_TRUE(Matches("primitives"));
}

}  // namespace
