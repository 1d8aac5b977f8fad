// A controller alone reaches every control of every page: from the control that has the focus,
// the d-pad's four directions are tried on each control reached, until no new one comes.
#include <gtest/gtest.h>

#include <deque>
#include <map>
#include <set>

#include "ui_harness.h"

namespace launcher {
namespace {

using test::UiHarness;

void ExpectEveryControlReached(UiHarness& h, int32_t page) {
  h.app().ShowPage(page, true);
  h.Frames(4);
  std::set<ImGuiID> seen, reached;
  // The controls page shows one device's section at a time: each control is tried again with the
  // section it was reached in.
  struct Section {
    bool keyboard;
    SDL_JoystickID device;
  };
  std::map<ImGuiID, Section> sections;
  auto section = [&] { return Section{h.app().keyboardSelected, h.app().selectedDeviceId}; };
  auto note = [&] {
    for (ImGuiID id : ui::NavigableItems()) seen.insert(id);
  };
  note();
  std::deque<ImGuiID> todo = {h.NavId()};
  reached.insert(h.NavId());
  sections[h.NavId()] = section();
  const SDL_GameControllerButton directions[] = {SDL_CONTROLLER_BUTTON_DPAD_UP, SDL_CONTROLLER_BUTTON_DPAD_DOWN,
                                                 SDL_CONTROLLER_BUTTON_DPAD_LEFT, SDL_CONTROLLER_BUTTON_DPAD_RIGHT};
  for (int steps = 0; !todo.empty() && steps < 400; ++steps) {
    const ImGuiID from = todo.front();
    todo.pop_front();
    for (SDL_GameControllerButton direction : directions) {
      if (h.app().page != page) h.app().ShowPage(page, false);
      h.app().keyboardSelected = sections[from].keyboard;
      h.app().selectedDeviceId = sections[from].device;
      ui::RequestFocus(from, true);
      h.Frames(2);
      if (h.NavId() != from) continue;  // gone with a change of section
      h.PadTap(direction);
      if (h.app().focusIntoPage) h.Frames(2);  // a section opened: the focus moves into it
      note();
      const ImGuiID to = h.NavId();
      if (to != 0 && reached.insert(to).second) {
        todo.push_back(to);
        sections[to] = section();
      }
    }
  }
  for (ImGuiID id : seen) EXPECT_TRUE(reached.count(id)) << "page " << page << ": a control never reached";
  EXPECT_GT(reached.size(), 6u);  // the header's six and the page's own
}

class Navigation : public ::testing::TestWithParam<int32_t> {};

TEST_P(Navigation, TheControllerReachesEveryControl) {
  UiHarness h(1200, 760);
  ASSERT_TRUE(h.ready());
  ASSERT_TRUE(h.AttachPad());
  ExpectEveryControlReached(h, GetParam());
}

INSTANTIATE_TEST_SUITE_P(Pages, Navigation,
                         ::testing::Values(App::Home, App::SettingsVideo, App::SettingsGraphics, App::SettingsGame,
                                           App::Controls));

}  // namespace
}  // namespace launcher
