// The EGA graphics modes of the emulated PC: the framebuffer and the text
// screen that waits behind it, the palette registers, the picture at the
// mode's own size and the screen dumps of a graphics screen.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <string>

#include "frontends/dump.hpp"
#include "golden_image.hpp"
#include "platform/machine.hpp"
#include "platform/picture.hpp"
#include "test_files.hpp"

namespace {
using test_files::ReadFile;

TEST(GraphicsModes, TheTextScreenWaitsBehindGraphicsAndComesBackAsLeft) {
  for (const pc::VideoMode text : {pc::VideoMode::Text80x25, pc::VideoMode::Text80x50}) {
    for (const pc::VideoMode graphics : {pc::VideoMode::Ega640x200, pc::VideoMode::Ega640x350}) {
      pc::Machine& m = pc::machine();
      m.Reset(nullptr, nullptr);
      m.SetMode(text);
      m.ConsoleWrite("kept");
      m.SetMode(graphics);
      EXPECT_TRUE(m.graphics());
      const int height = graphics == pc::VideoMode::Ega640x350 ? 350 : 200;
      EXPECT_EQ(m.graphics_height(), height);
      uint8_t* fb = m.framebuffer_for_write();
      for (int i = 0; i < 640 * height; ++i) ASSERT_EQ(fb[i], 0) << "pixel " << i;
      fb[640 * height - 1] = 9;
      m.SetPaletteRegister(9, 4);
      m.RestoreTextMode();
      EXPECT_EQ(m.mode(), text);
      EXPECT_EQ(m.graphics_height(), 0);
      EXPECT_EQ(m.char_at(3, 0), 't');
      EXPECT_EQ(m.cursor().column, 4);
      EXPECT_EQ(m.attribute_palette()[9], 57) << "the text mode's palette again";
      // In a text mode there is nothing to go back from.
      m.RestoreTextMode();
      EXPECT_EQ(m.mode(), text);
    }
  }
}

TEST(GraphicsModes, ThePictureIsTheFramebufferThroughThePalette) {
  pc::Machine& m = pc::machine();
  m.Reset(nullptr, nullptr);
  m.SetMode(pc::VideoMode::Ega640x200);
  uint8_t* fb = m.framebuffer_for_write();
  fb[0] = 6;
  fb[639] = 1;
  fb[640 * 199] = 15;
  pc::Picture picture;
  pc::RenderPicture(m, picture);
  ASSERT_EQ(picture.width, 640);
  ASSERT_EQ(picture.height, 200);
  EXPECT_EQ(picture.pixels[0], 0xAA5500u) << "brown, EGA colour 20";
  EXPECT_EQ(picture.pixels[639], 0x0000AAu);
  EXPECT_EQ(picture.pixels[640 * 199], 0xFFFFFFu);
  EXPECT_EQ(picture.pixels[1], 0x000000u);
  // A palette register recolours every pixel drawn in it, and a change is
  // output the front-ends must show.
  const uint64_t version = m.display_version();
  m.SetPaletteRegister(6, 0x3F);
  EXPECT_GT(m.display_version(), version);
  pc::RenderPicture(m, picture);
  EXPECT_EQ(picture.pixels[0], 0xFFFFFFu);
}

TEST(GraphicsModes, DumpsNameTheModeAndWriteThePictureAtItsOwnSize) {
  pc::Machine& m = pc::machine();
  m.Reset(nullptr, nullptr);
  m.SetMode(pc::VideoMode::Ega640x350);
  m.framebuffer_for_write()[640 * 349 + 639] = 12;
  std::string dir = testing::TempDir() + "graphics_dump_XXXXXX";
  ASSERT_NE(mkdtemp(dir.data()), nullptr);
  std::string error;
  ASSERT_TRUE(frontends::WriteScreenDumps(m, dir, "shot", &error)) << error;
  EXPECT_EQ(ReadFile(dir + "/shot.txt"), "graphics 640x350\n");
  EXPECT_EQ(ReadFile(dir + "/shot.attr"), "");
  pc::Picture png;
  ASSERT_TRUE(frontends::ReadPng(dir + "/shot.png", png));
  EXPECT_EQ(png.width, 640);
  EXPECT_EQ(png.height, 350);
  EXPECT_EQ(png.pixels.back(), 0xFF5555u);
}

}  // namespace
