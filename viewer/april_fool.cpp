#include "viewer/april_fool.hpp"

#include "common/console.hpp"
#include "viewer/random.hpp"
#include "viewer/viewer_state.hpp"

// Each fits the 30-character field; the first fills it and is cut there.
const std::array<ShortString<30>, 4> FakeErrorMessages = {
    ShortString<30>("Cannot load COMMAND, system ha"),
    ShortString<30>("File allocation table bad"),
    ShortString<30>("Invalid media type"),
    ShortString<30>("General failure"),
};

void AprilFool() {
  const Date today = TodayDate();
  if (today.month != 4 || today.day != 1) return;

  // Written where DOS left the cursor, as a real error would be.
  PutLine(FakeErrorMessages[Random(4)]);
  PutText("Abort, Retry, Fail?");
  WaitAndDiscardKeys();
  StartTone(200);
  DelayMs(200);
  StopTone();
  PutLine("");
  PutLine("This FATAL ERROR has been brought to you today by Corvanth,");
  PutLine("Have a killer April Fool's! ;)");
  WaitAndDiscardKeys();
}
