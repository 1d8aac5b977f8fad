// Play on the first run's last step with a current profile: the pipelines are prepared first by
// the game program's preparation tool mode (a stand-in here) while the preparation screen shows.
#include <chrono>
#include <thread>

#include "platform/platform.h"
#include "profile_store/profile_store.h"
#include "ui_harness.h"

namespace launcher {
namespace {

using test::UiHarness;
using test::WriteFile;

void WriteStoreWithCurrentProfile(const std::filesystem::path& root) {
  std::filesystem::create_directories(root / "profiles" / "P1");
  WriteFile(root / "store.toml", IndexFileText("P1", "test"));
  Profile profile;
  profile.id = "P1";
  profile.name = "Mira";
  profile.avatar = "fox";
  profile.created = 1700000000;
  WriteFile(root / "profiles" / "P1" / "profile.toml", ProfileFileText(profile));
}

TEST(PreparingShaders, PlayPreparesThePipelinesFirstWhileTheScreenShows) {
  test::TestFolder store;
  WriteStoreWithCurrentProfile(store.path());
  UiHarness h(1280, 720, 1, store.path(), true);
  ASSERT_TRUE(h.ready());
  App& app = h.app();
  // A pipeline list beside the game program and no stamp: the pipelines must be prepared.
  WriteFile(h.folder() / "5E31A0C4.pipelines.list", "KVPL");
  app.pipelineJob.program = platform::ExecutablePath().parent_path() / "VeskaraFakeGame";
  app.wizardStep = 3;
  h.Frames(3);
  h.Key(SDL_SCANCODE_RETURN);  // Play, with a current profile
  ASSERT_EQ(app.request, App::Request::Play);
  EXPECT_TRUE(app.firstRun);

  // What the frame loop does with the request: the start waits for the preparation.
  EXPECT_TRUE(app.PreparePipelinesFirst({"--fake_prepare_ms=150"}));
  EXPECT_TRUE(app.preparingPipelines);
  EXPECT_NE(app.request, App::Request::Play);
  EXPECT_TRUE(app.IsBusy());
  h.Frames(2);
  h.SaveScreenshot("preparing_shaders");
  for (int i = 0; i < 2000 && app.preparingPipelines; ++i) {
    h.Frame();
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  EXPECT_FALSE(app.preparingPipelines);
  EXPECT_EQ(app.request, App::Request::Play);  // the start is asked for again
  EXPECT_EQ(app.pipelineJob.Progress().state, PipelineProgress::Idle);
  EXPECT_FALSE(app.PreparePipelinesFirst({}));  // and goes ahead once without a new check
  EXPECT_TRUE(app.PreparePipelinesFirst({"--fake_prepare_ms=60000"}));  // the next start checks again
  h.Frames(2);
  h.Key(SDL_SCANCODE_ESCAPE);  // Skip
  for (int i = 0; i < 2000 && app.preparingPipelines; ++i) {
    h.Frame();
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  EXPECT_FALSE(app.preparingPipelines);
  EXPECT_EQ(app.request, App::Request::Play);
}

TEST(PreparingShaders, WithTheNativeRendererOffTheGameStartsAtOnce) {
  UiHarness h(1280, 720);
  ASSERT_TRUE(h.ready());
  WriteFile(h.folder() / "5E31A0C4.pipelines.list", "KVPL");
  h.app().options.brevane = false;
  EXPECT_FALSE(h.app().PreparePipelinesFirst({}));
  EXPECT_FALSE(h.app().preparingPipelines);
}

}  // namespace
}  // namespace launcher
