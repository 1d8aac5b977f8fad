// Message boxes on a plain X desktop: the program's question appears as SDL's own dialog, with
// nothing installed but what the project installs, and a press of its button answers it.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "kit/ui/message_box.h"
#include "kit/ui/sdl_windowed_app_context.h"

namespace {

// Runs a command and returns what it printed, or none when it failed.
std::optional<std::string> Run(const std::string& command) {
  FILE* pipe = popen((command + " 2>/dev/null").c_str(), "r");
  if (!pipe) return std::nullopt;
  std::string out;
  char buffer[256];
  while (size_t n = std::fread(buffer, 1, sizeof buffer, pipe)) out.append(buffer, n);
  return pclose(pipe) == 0 ? std::optional<std::string>(out) : std::nullopt;
}

struct Geometry {
  int x = 0, y = 0, width = 0, height = 0;
};

std::optional<Geometry> GeometryOf(const std::string& window) {
  const auto shell = Run("xdotool getwindowgeometry --shell " + window);
  if (!shell) return std::nullopt;
  Geometry g;
  std::istringstream lines(*shell);
  for (std::string line; std::getline(lines, line);) {
    const auto eq = line.find('=');
    if (eq == std::string::npos) continue;
    const std::string key = line.substr(0, eq);
    const int value = std::atoi(line.c_str() + eq + 1);
    if (key == "X") g.x = value;
    if (key == "Y") g.y = value;
    if (key == "WIDTH") g.width = value;
    if (key == "HEIGHT") g.height = value;
  }
  return g;
}

// The dialogs on the screen: top-level windows smaller than the screen.
std::vector<std::string> Dialogs() {
  std::vector<std::string> found;
  std::istringstream ids(Run("xdotool search --onlyvisible --maxdepth 1 --classname ''").value_or(""));
  for (std::string id; std::getline(ids, id);) {
    const auto g = GeometryOf(id);
    if (g && g->width < 1000 && g->width >= 50) found.push_back(id);
  }
  return found;
}

// Waits for the dialog, then clicks along its row of buttons from the left until it closes: the
// first button hit is the leftmost one, and clicks after it meet no dialog. One sweep is one
// xdotool run (a process per click took minutes on a loaded machine). A dialog met while it is
// still being laid out can be missed by a sweep, so sweeps go on until the deadline.
bool PressFirstButton() {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  while (std::chrono::steady_clock::now() < deadline) {
    for (const std::string& id : Dialogs()) {
      std::this_thread::sleep_for(std::chrono::milliseconds(200));  // let its layout settle
      const auto g = GeometryOf(id);
      if (!g) return true;
      std::string sweep = "xdotool";
      for (int x = 8; x < g->width; x += 6)
        sweep += " mousemove " + std::to_string(g->x + x) + " " + std::to_string(g->y + g->height - 24) +
                 " click 1 sleep 0.03";
      Run(sweep);
      if (!GeometryOf(id)) return true;  // the dialog closed
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  return false;
}

// A question nobody answered must not hang the test: it is closed, and the test fails instead.
void CloseDialogs() {
  for (const std::string& id : Dialogs()) Run("xdotool windowfocus --sync " + id + " key Escape");
  std::this_thread::sleep_for(std::chrono::milliseconds(500));
  for (const std::string& id : Dialogs()) Run("xdotool windowkill " + id);
}

TEST(MessageBoxes, AQuestionAppearsAsADialogAndItsButtonAnswersIt) {
  unsetenv("KIT_MESSAGE_BOX_ANSWER");  // the dialog itself must answer
  kit::ui::SDLWindowedAppContext context;
  ASSERT_TRUE(context.Initialize());
  kit::ui::MessageBoxRequest request;
  request.caption = "Veskara";
  request.text = "default.xex is not the version this build was recompiled from.\n\nStart anyway?";
  request.icon = kit::ui::MessageBoxIcon::kWarning;
  request.buttons = kit::ui::MessageBoxButtons::kYesNo;
  request.default_answer = kit::ui::MessageBoxAnswer::kNo;
  bool pressed = false;
  std::thread presser([&] {
    pressed = PressFirstButton();
    if (!pressed) CloseDialogs();
  });
  // Yes is the first button; without a dialog the default answer, No, would come back.
  const kit::ui::MessageBoxAnswer answer = kit::ui::ShowMessageBox(request);
  presser.join();
  EXPECT_TRUE(pressed);
  EXPECT_EQ(answer, kit::ui::MessageBoxAnswer::kYes);
}

}  // namespace
