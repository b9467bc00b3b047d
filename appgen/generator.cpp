#include "appgen/generator.hpp"

#include <string>

#include "appgen/forms.hpp"
#include "appgen/images.hpp"
#include "appgen/minimod.hpp"
#include "appgen/music.hpp"
#include "common/console.hpp"
#include "common/key_codes.hpp"
#include "platform/machine.hpp"

uint8_t MenuChoice = 1;

namespace {

constexpr int kMenuItems = 8;
constexpr uint8_t kExitItem = 8;
constexpr int kMarkerColumn = 20;
constexpr int kFirstItemRow = 10;
constexpr uint8_t kMenuAttribute = 0x09;
constexpr uint8_t kMarker = '-';
constexpr uint8_t kChosenMarker = 254;  // a small square

constexpr uint8_t kGeneralForm = 1, kCommentsForm = 9;
constexpr int kCreditRow = 23;
constexpr uint8_t kCreditAttribute = 0x0F;
constexpr std::string_view kCreditLine =
    " Application Generator v1.0 -- coded by Zephyrin of Corvanth Innovations, 1994";

// The role form of each menu item; item 8 leaves without forms.
struct RoleForm {
  uint8_t form;
  const ScreenImage* image;
};
const RoleForm kRoleForms[kMenuItems] = {
    {2, &FormImage2}, {3, &FormImage3}, {4, &FormImage4}, {5, &FormImage5},
    {6, &FormImage6}, {7, &FormImage7}, {8, &FormImage8}, {0, nullptr},
};

// However the run ends, the music stops. The application file takes its
// name only at the regular close after the last form; a run cut short in
// the forms (Ctrl-Break, a run-time error, a signal, the window closed)
// throws away what it wrote, and an earlier application stays as it was.
struct EndOfRun {
  EndOfRun() = default;
  EndOfRun(const EndOfRun&) = delete;
  EndOfRun& operator=(const EndOfRun&) = delete;
  ~EndOfRun() {
    if (ApplicationFile.is_open()) ApplicationFile.Discard();
    StopModule();
  }
};

void RunMenu() {
  ShowScreenImage(MenuImage);
  MenuChoice = 1;
  uint8_t key = 0;
  do {
    for (int item = 1; item <= kMenuItems; ++item) {
      CurrentAttribute = kMenuAttribute;
      MoveCursor(kMarkerColumn, kFirstItemRow - 1 + item);
      PutChar(item == MenuChoice ? kChosenMarker : kMarker);
    }
    MoveCursor(kMarkerColumn, kFirstItemRow - 1 + MenuChoice);
    key = ReadKeyCode();
    if (key == 0) {
      key = ReadKeyCode();
      if (key == kScanUp) {
        if (MenuChoice <= 1) {
          Beep();
        } else {
          --MenuChoice;
        }
      } else if (key == kScanDown) {
        if (MenuChoice >= kMenuItems) {
          Beep();
        } else {
          ++MenuChoice;
        }
      }
    }
  } while (key != kKeyEnter && key != kKeyCtrlEnter && key != kKeyEsc);
  if (key == kKeyEsc) MenuChoice = kExitItem;
}

void WriteApplication() {
  if (const int error = pc::dos_files().CreateText(kApplicationFileName, ApplicationFile); error != pc::kDosOk)
    pc::machine().RuntimeError(error, std::string("creating ") + kApplicationDosName);
  const RoleForm& role = kRoleForms[MenuChoice - 1];
  RunForm(FormImage1, kGeneralForm);
  RunForm(*role.image, role.form);
  RunForm(FormImage9, kCommentsForm);
  if (const int error = ApplicationFile.Close(); error != pc::kDosOk)
    pc::machine().RuntimeError(error, std::string("closing ") + kApplicationDosName);
}

}  // namespace

void RunGenerator() {
  EndOfRun end_of_run;
  InitConsole();
  ChooseMusic();
  BuildFormRecords();

  FadeOut();
  ShowScreenImage(IntroImage);
  FadeIn();
  WaitAndDiscardKeys();

  RunMenu();
  if (MenuChoice < kExitItem) WriteApplication();

  ShowScreenImage(ThanksImage);
  MoveCursor(1, kCreditRow);
  CurrentAttribute = kCreditAttribute;
  PutText(kCreditLine);
  StopModule();
}
