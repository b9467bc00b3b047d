// main() of every program on the emulated PC. Programs take no arguments;
// the front-end and its settings come from the environment:
//
//   CORVANTH_FRONTEND   window | terminal | headless (default: the window
//                       when there is a display, else the terminal when
//                       standard input and output are one)
//   CORVANTH_KEYS       headless: the key script itself
//   CORVANTH_KEYS_FILE  headless: a file holding the key script
//   CORVANTH_DUMP_DIR   where snap= (headless) and the final screen are written
//   CORVANTH_WINDOW_SCALE    window: the picture's starting scale, 1 to 8
//   CORVANTH_WINDOW_CAPTURE  window: a PNG of what the window shows at the end
//   CORVANTH_DATE       headless: the date the machine starts at, YYYY-MM-DD
//   CORVANTH_TIME       headless: the time of day it starts at, HH:MM:SS
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <memory>
#include <optional>
#include <sstream>
#include <string>

#include "frontends/headless/headless_frontend.hpp"
#include "frontends/terminal/terminal_frontend.hpp"
#include "frontends/window/window_frontend.hpp"
#include "platform/clock.hpp"
#include "platform/program.hpp"

namespace {

constexpr int kUsageError = 2;

std::string Env(const char* name) {
  const char* value = std::getenv(name);
  return value ? value : "";
}

[[noreturn]] void Refuse(const std::string& message) {
  std::cerr << "corvanth: " << message << '\n';
  std::exit(kUsageError);
}

// Reads "YYYY-MM-DD" and "HH:MM:SS" into a start time; empty parts keep the
// host's current date or time.
pc::CivilTime StartTime(const std::string& date, const std::string& time) {
  pc::CivilTime start = pc::VirtualClock().CivilAt(0);
  if (!date.empty()) {
    int y = 0, mo = 0, d = 0;
    char tail = 0;
    if (std::sscanf(date.c_str(), "%4d-%2d-%2d%c", &y, &mo, &d, &tail) != 3 || y < 1980 || y > 2099 ||
        mo < 1 || mo > 12 || d < 1 || d > 31) {
      Refuse("CORVANTH_DATE must be YYYY-MM-DD (1980-2099), not '" + date + "'");
    }
    start.year = y;
    start.month = mo;
    start.day = d;
  }
  if (!time.empty()) {
    int h = 0, mi = 0, s = 0;
    char tail = 0;
    if (std::sscanf(time.c_str(), "%2d:%2d:%2d%c", &h, &mi, &s, &tail) != 3 || h > 23 || mi > 59 ||
        s > 59 || h < 0 || mi < 0 || s < 0) {
      Refuse("CORVANTH_TIME must be HH:MM:SS, not '" + time + "'");
    }
    start.hour = h;
    start.minute = mi;
    start.second = s;
    start.hundredths = 0;
  }
  start.day_of_week = pc::DayOfWeek(start.year, start.month, start.day);
  return start;
}

int RunHeadless() {
  const std::string keys = Env("CORVANTH_KEYS");
  const std::string keys_file = Env("CORVANTH_KEYS_FILE");
  if (!keys.empty() && !keys_file.empty()) Refuse("set CORVANTH_KEYS or CORVANTH_KEYS_FILE, not both");
  std::string text = keys;
  if (!keys_file.empty()) {
    std::ifstream in(keys_file, std::ios::binary);
    if (!in) Refuse("cannot read the key script " + keys_file);
    std::ostringstream content;
    content << in.rdbuf();
    text = content.str();
  }
  std::string error;
  std::optional<frontends::KeyScript> script = frontends::ParseKeyScript(text, &error);
  if (!script) Refuse("bad key script: " + error);

  pc::VirtualClock clock(StartTime(Env("CORVANTH_DATE"), Env("CORVANTH_TIME")));
  frontends::HeadlessFrontend frontend(std::move(*script), Env("CORVANTH_DUMP_DIR"));
  return pc::RunProgram(frontend, clock, &pc::ProgramMain);
}

int RunTerminal() {
  pc::RealClock clock;
  frontends::TerminalFrontend frontend(clock);
  return pc::RunProgram(frontend, clock, &pc::ProgramMain);
}

int RunWindow() {
  frontends::WindowOptions options;
  const std::string scale = Env("CORVANTH_WINDOW_SCALE");
  if (!scale.empty()) {
    if (scale.size() != 1 || scale[0] < '1' || scale[0] > '8') Refuse("CORVANTH_WINDOW_SCALE must be 1 to 8");
    options.scale = scale[0] - '0';
  }
  options.dump_dir = Env("CORVANTH_DUMP_DIR");
  options.capture_path = Env("CORVANTH_WINDOW_CAPTURE");
  pc::RealClock clock;
  frontends::WindowFrontend frontend(clock, options);
  return pc::RunProgram(frontend, clock, &pc::ProgramMain);
}

}  // namespace

int main() {
  std::string choice = Env("CORVANTH_FRONTEND");
  if (choice.empty()) {
    if (frontends::WindowFrontend::Available()) {
      choice = "window";
    } else if (isatty(STDIN_FILENO) && isatty(STDOUT_FILENO)) {
      choice = "terminal";
    } else {
      Refuse("no display and no terminal to run on; set CORVANTH_FRONTEND=headless to run from a script");
    }
  }
  if (choice == "headless") return RunHeadless();
  if (choice == "terminal") return RunTerminal();
  if (choice == "window") return RunWindow();
  Refuse("unknown front-end '" + choice + "' (window, terminal or headless)");
}
