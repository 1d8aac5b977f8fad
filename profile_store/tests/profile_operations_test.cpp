#include "profile_store/profile_operations.h"

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <thread>

#include <gtest/gtest.h>

#include "fake_texture_host.h"
#include "test_support.h"

namespace launcher {
namespace {
namespace fs = std::filesystem;
using testing::FakeTextureHost;
using testing::LocalUnix;
using testing::ReadText;
using testing::ScopedEnvironment;
using testing::ScratchFolder;
using testing::WriteText;

// Waits (bounded) for a file that a started program writes.
bool AppearsSoon(const fs::path& path) {
  for (int i = 0; i < 500; ++i) {
    if (fs::exists(path) && !ReadText(path).empty()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return false;
}

TEST(OpenGameLauncher, ThisGameOnlyAsksToPlay) {
  ProfileGame game;
  game.this_game = true;
  game.launcher = "/bin/true";
  const OpenLauncherOutcome outcome = OpenGameLauncher(game);
  EXPECT_EQ(outcome.action, PendingAction::kPlay);
  EXPECT_TRUE(outcome.error.empty());
}

TEST(OpenGameLauncher, StartsAnotherLauncherInItsFolder) {
  ScratchFolder scratch;
  const fs::path program = scratch / "other game" / "launcher";
  WriteText(program, "#!/bin/sh\necho \"$0|$#|$(pwd)\" > started.txt\n");
  fs::permissions(program, fs::perms::owner_all);
  ProfileGame game;
  game.name = "Other";
  game.launcher = program;
  const OpenLauncherOutcome outcome = OpenGameLauncher(game);
  EXPECT_EQ(outcome.action, PendingAction::kClose);
  ASSERT_TRUE(AppearsSoon(scratch / "other game" / "started.txt"));
  EXPECT_EQ(ReadText(scratch / "other game" / "started.txt"),
            program.string() + "|0|" + (scratch / "other game").string() + "\n");
  while (waitpid(-1, nullptr, WNOHANG) > 0) {
  }
}

TEST(OpenGameLauncher, TheOtherLauncherInheritsNoOpenFiles) {
  ScratchFolder scratch;
  constexpr int kOpenFile = 57;
  const int file = ::open("/dev/null", O_RDONLY);
  ASSERT_GE(file, 0);
  ASSERT_EQ(::dup2(file, kOpenFile), kOpenFile);  // without close-on-exec
  ::close(file);
  const fs::path program = scratch / "launcher";
  WriteText(program, "#!/bin/sh\nif [ -e /proc/$$/fd/57 ]; then echo open; else echo closed; fi > fds.txt\n");
  fs::permissions(program, fs::perms::owner_all);
  ProfileGame game;
  game.launcher = program;
  const OpenLauncherOutcome outcome = OpenGameLauncher(game);
  ::close(kOpenFile);
  EXPECT_EQ(outcome.action, PendingAction::kClose);
  ASSERT_TRUE(AppearsSoon(scratch / "fds.txt"));
  EXPECT_EQ(ReadText(scratch / "fds.txt"), "closed\n");
  while (waitpid(-1, nullptr, WNOHANG) > 0) {
  }
}

TEST(OpenGameLauncher, OnlyRegularExecutableFilesAreStarted) {
  ScratchFolder scratch;
  WriteText(scratch / "plain", "#!/bin/sh\ntouch ran\n");
  WriteText(scratch / "program", "#!/bin/sh\ntouch ran\n");
  fs::permissions(scratch / "program", fs::perms::owner_all);
  fs::create_symlink(scratch / "program", scratch / "link");
  const struct { const char* what; fs::path launcher; } cases[] = {
      {"no path", {}},
      {"missing", scratch / "missing"},
      {"folder", scratch.path()},
      {"not executable", scratch / "plain"},
      {"link", scratch / "link"},
      {"shell text", "/bin/sh -c 'touch ran'"},
  };
  for (const auto& c : cases) {
    ProfileGame game;
    game.name = "Other \"%s\"";
    game.launcher = c.launcher;
    const OpenLauncherOutcome outcome = OpenGameLauncher(game);
    EXPECT_EQ(outcome.action, PendingAction::kNone) << c.what;
    EXPECT_EQ(outcome.error, "The launcher of Other \"%s\" could not be opened.") << c.what;
  }
  EXPECT_FALSE(fs::exists(scratch / "ran"));
}

// A relative path is looked up again from the folder the program starts in, where it can name
// another file than the one checked: here a link, which is never started.
TEST(OpenGameLauncher, RelativePathsAreNotStarted) {
  ScratchFolder scratch;
  WriteText(scratch / "sub" / "program", "#!/bin/sh\nexit 0\n");
  fs::permissions(scratch / "sub" / "program", fs::perms::owner_all);
  WriteText(scratch / "elsewhere", "#!/bin/sh\nexit 0\n");
  fs::permissions(scratch / "elsewhere", fs::perms::owner_all);
  fs::create_directories(scratch / "sub" / "sub");
  fs::create_symlink(scratch / "elsewhere", scratch / "sub" / "sub" / "program");
  const fs::path previous = fs::current_path();
  fs::current_path(scratch.path());
  ProfileGame game;
  game.name = "Other";
  game.launcher = fs::path("sub") / "program";
  const OpenLauncherOutcome outcome = OpenGameLauncher(game);
  fs::current_path(previous);
  while (waitpid(-1, nullptr, WNOHANG) > 0) {
  }
  EXPECT_EQ(outcome.action, PendingAction::kNone);
  EXPECT_EQ(outcome.error, "The launcher of Other could not be opened.");
}

TEST(UseProfile, SwitchesStampsAndWritesTheIndex) {
  ScratchFolder scratch;
  WriteText(scratch / "profiles" / "A" / "profile.toml", "created = 1\n");
  WriteText(scratch / "profiles" / "B" / "profile.toml", "created = 2\n");
  ProfileStore store = ReadProfileStoreAt(scratch.path());
  EXPECT_FALSE(UseProfile(store, "A", "3.14.3", 500));  // already current
  EXPECT_FALSE(fs::exists(scratch / "store.toml"));
  ASSERT_TRUE(UseProfile(store, "B", "3.14.3", 500));
  const ProfileStore again = ReadProfileStoreAt(scratch.path());
  EXPECT_EQ(again.current, "B");
  EXPECT_EQ(again.FindProfile("B")->last_used, 500);
  EXPECT_EQ(again.FindProfile("A")->last_used, 0);
  store.read_only = true;
  EXPECT_FALSE(UseProfile(store, "A", "3.14.3", 600));
  EXPECT_EQ(store.current, "B");
}

TEST(DaysAgoText, CountsCalendarDays) {
  ScopedEnvironment tz("TZ", "CET-1CEST,M3.5.0,M10.5.0/3");
  const struct { const char* what; int64_t time; int64_t now; const char* text; } cases[] = {
      {"a minute before midnight", LocalUnix(2024, 5, 9, 23, 59), LocalUnix(2024, 5, 10, 0, 1), "yesterday"},
      {"later today", LocalUnix(2024, 5, 10, 22, 0), LocalUnix(2024, 5, 10, 8, 0), "today"},
      {"the future", LocalUnix(2024, 6, 1, 8, 0), LocalUnix(2024, 5, 10, 8, 0), "today"},
      {"two days back", LocalUnix(2024, 5, 8, 12, 0), LocalUnix(2024, 5, 10, 0, 1), "05/08/2024"},
      {"across the clock change", LocalUnix(2024, 3, 30, 23, 30), LocalUnix(2024, 3, 31, 23, 30), "yesterday"},
  };
  for (const auto& c : cases) EXPECT_EQ(DaysAgoText(c.time, c.now, 1), c.text) << c.what;
  EXPECT_EQ(DaysAgoText(LocalUnix(2024, 5, 8, 12, 0), LocalUnix(2024, 5, 10, 0, 1), 3), "08.05.2024");
  // Stamps beyond what a date can hold, as another program may have written them.
  EXPECT_EQ(DaysAgoText(INT64_MAX, LocalUnix(2024, 5, 10, 0, 1), 1), "");
  EXPECT_EQ(DaysAgoText(INT64_MIN, LocalUnix(2024, 5, 10, 0, 1), 1), "");
  ProfileTexts german;
  german.yesterday = "gestern";
  EXPECT_EQ(DaysAgoText(LocalUnix(2024, 5, 9, 12, 0), LocalUnix(2024, 5, 10, 12, 0), 3, german), "gestern");
}

TEST(TileColors, AccentAndDarkFill) {
  const struct { uint32_t accent; uint32_t packed; uint32_t fill; } cases[] = {
      {0, 0xFF4BB0E8, 0xFF2F2F2D},
      {0xE8B04B, 0xFF4BB0E8, 0xFF2F2F2D},
      {0x112233, 0xFF332211, 0xFF2B1B0F},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(TileColors(c.accent).accent, c.packed) << c.accent;
    EXPECT_EQ(TileColors(c.accent).fill, c.fill) << c.accent;
  }
}

TEST(AvatarPhotos, DecodedOncePerProfileUntilForgotten) {
  ScratchFolder scratch;
  FakeTextureHost host;
  AvatarPhotos photos;
  Profile profile;
  profile.id = "P";
  profile.avatar = "photo";
  profile.folder = scratch.path();
  EXPECT_EQ(photos.Photo(profile, host), nullptr);
  testing::WritePng(scratch / "avatar.png", 30, 20);
  EXPECT_EQ(photos.Photo(profile, host), nullptr) << "a missing photo is not looked for again";
  photos.Forget("P", host);
  const TextureHandle photo = photos.Photo(profile, host);
  EXPECT_NE(photo, nullptr);
  EXPECT_EQ(photos.Photo(profile, host), photo);
  EXPECT_EQ(host.created, 1);
  Profile fox = profile;
  fox.avatar = "fox";
  EXPECT_EQ(photos.Photo(fox, host), nullptr);
  photos.Clear(host);
  EXPECT_TRUE(host.alive.empty());
}

}  // namespace
}  // namespace launcher
