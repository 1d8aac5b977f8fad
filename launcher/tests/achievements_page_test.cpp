// The achievements page with a test description: locked, unlocked and hidden secret entries, the
// filters and revealing a secret.
#include <chrono>
#include <thread>

#include "ui_harness.h"

namespace launcher {
namespace {

using test::UiHarness;
using test::WriteFile;

constexpr const char* kDescription = R"([[achievements]]
id = 11
gamerscore = 10
flags = 8
label = { en = "Cast off" }
description = { en = "Leave the harbour." }
unachieved_description = { en = "Leave the harbour for the first time." }

[[achievements]]
id = 12
gamerscore = 20
flags = 0
label = { en = "Secret shore" }
description = { en = "Find the hidden cove." }

[[achievements]]
id = 13
gamerscore = 30
flags = 8
label = { en = "Storm rider" }
description = { en = "Sail through a storm." }
)";

TEST(AchievementsPage, ShowsLockedUnlockedAndHiddenEntries) {
  UiHarness h(1280, 720);
  ASSERT_TRUE(h.ready());
  App& app = h.app();
  const auto folder = h.folder() / "userdata" / "achievements";
  std::filesystem::create_directories(folder);
  WriteFile(folder / "5E31A0C4.info.toml", kDescription);
  WriteFile(folder / "5E31A0C4.toml", "[unlocked]\n13 = { filetime = 133538400000000000 }\n");
  app.WaitForTasks();
  h.Frames(2);
  app.LoadAchievements();
  for (int i = 0; i < 2000 && !(app.achievements && app.achievements->achievements.size() == 3); ++i) {
    h.Frame();
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  ASSERT_TRUE(app.achievements.has_value());
  EXPECT_EQ(app.achievements->unlocked_count, 1);
  app.ShowPage(App::Achievements, true);
  h.Frames(4);
  // Unlocked first, then the locked ones in description order.
  EXPECT_EQ(app.ShownAchievements(), (std::vector<size_t>{2, 0, 1}));
  EXPECT_EQ(app.selectedAchievement, 0u);  // still in the list: it stays
  h.SaveScreenshot("achievements_all");

  h.Key(SDL_SCANCODE_F);  // X: the unlocked ones
  EXPECT_EQ(app.achievementFilter, 1);
  EXPECT_EQ(app.ShownAchievements(), (std::vector<size_t>{2}));
  h.Key(SDL_SCANCODE_F);  // the locked ones: the selection moves to the first of them
  EXPECT_EQ(app.ShownAchievements(), (std::vector<size_t>{0, 1}));
  EXPECT_EQ(app.selectedAchievement, 0u);

  app.selectedAchievement = 1;  // the hidden secret
  h.Frames(2);
  h.Key(SDL_SCANCODE_R);  // Y reveals it
  EXPECT_EQ(app.revealedSecretIds.count(12u), 1u);
  h.SaveScreenshot("achievements_revealed");
  h.Key(SDL_SCANCODE_R);  // and hides it again
  EXPECT_EQ(app.revealedSecretIds.count(12u), 0u);
  h.Key(SDL_SCANCODE_F);
  EXPECT_EQ(app.achievementFilter, 0);
}

TEST(AchievementsPage, NothingToShowWithoutADescription) {
  UiHarness h(1280, 720);
  ASSERT_TRUE(h.ready());
  h.app().ShowPage(App::Achievements, true);
  h.Frames(3);
  EXPECT_TRUE(h.app().ShownAchievements().empty());
  h.SaveScreenshot("achievements_empty");
}

}  // namespace
}  // namespace launcher
