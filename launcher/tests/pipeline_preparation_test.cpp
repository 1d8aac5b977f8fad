// Whether the pipelines must be prepared before a start, and runs of the preparation tool mode
// of a stand-in game program.
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "content/pipeline_preparation.h"
#include "platform/platform.h"
#include "test_folder.h"

namespace launcher {
namespace {

using test::TestFolder;
using test::WriteFile;

const std::filesystem::path kFakeGame = platform::ExecutablePath().parent_path() / "VeskaraFakeGame";
const std::vector<std::string> kThisGpu = {"10de 2684 86a1c000 00112233445566778899aabbccddeeff"};

struct Folder {
  TestFolder dir;
  std::filesystem::path cache() const { return dir.path() / "userdata" / "cache" / "brevane"; }
  void List() const { WriteFile(dir.path() / "5E31A0C4.pipelines.list", "KVPL"); }
  void Storage() const {
    std::filesystem::create_directories(cache());
    WriteFile(cache() / "5E31A0C4.pipelines", "KVPS");
  }
  void Stamp(const std::string& text) const {
    std::filesystem::create_directories(cache());
    WriteFile(cache() / "5E31A0C4.prepared", text);
  }
};

TEST(PipelinePreparation, ThePathsFollowTheTitleAndTheUserDataFolder) {
  TestFolder dir;
  EXPECT_EQ(PipelineListPath(dir.path()), dir.path() / "5E31A0C4.pipelines.list");
  EXPECT_EQ(PipelineCacheFolder(dir.path()), dir.path() / "userdata" / "cache" / "brevane");
  EXPECT_FALSE(std::filesystem::exists(dir.path() / "userdata" / ".write_test"));
  const uint8_t uuid[16] = {0, 0x11, 0x22, 0x33, 0x44, 0x55, 0x66, 0x77, 0x88, 0x99, 0xaa, 0xbb, 0xcc, 0xdd, 0xee, 0xff};
  EXPECT_EQ(GpuIdentity(0x10de, 0x2684, 0x86a1c000, uuid), kThisGpu[0]);
  EXPECT_EQ(GpuIdentity(0x1002, 0x73bf, 0x1234, uuid).substr(0, 19), "1002 73bf 00001234 ");
}

TEST(PipelinePreparation, DecidesFromTheStampTheDriverAndTheFiles) {
  struct Case {
    const char* what;
    bool list, storage;
    const char* stamp;  // null: no stamp
    bool expected;
  };
  const std::string driver = "driver " + kThisGpu[0] + "\n";
  const std::string other = "driver 1002 73bf 00001234 ffffffffffffffffffffffffffffffff\n";
  const Case cases[] = {
      {"nothing to prepare from", false, false, nullptr, false},
      {"no stamp yet", true, false, nullptr, true},
      {"an empty stamp", false, true, "", true},
      {"a stamp of another version", true, true, "brevane prepared 2\n", true},
      {"a stamp without a driver, the list present", true, false, "brevane prepared 1\n", true},
      {"a stamp without a driver, only the storage", false, true, "brevane prepared 1\n", true},
      {"another driver", false, true, nullptr, true},
      {"this driver", false, true, nullptr, false},
      {"this driver first, another second", false, true, nullptr, false},
      {"a driver line with nothing after it", false, true, "brevane prepared 1\r\ndriver\r\n", true},
      {"this driver, the list named", true, true, nullptr, false},
      {"this driver, the list named in capitals", true, true, nullptr, true},
      {"a named file that is gone", false, true, nullptr, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Folder f;
    if (c.list) f.List();
    if (c.storage) f.Storage();
    const std::string what = c.what;
    std::string stamp = c.stamp ? c.stamp : "";
    if (what == "another driver") stamp = "brevane prepared 1\n" + other;
    if (what == "this driver") stamp = "brevane prepared 1\n" + driver;
    if (what == "this driver first, another second") stamp = "brevane prepared 1\n" + driver + other;
    if (what.rfind("this driver, the list named", 0) == 0) {
      const std::string name = what == "this driver, the list named" ? "5E31A0C4.pipelines.list" : "5E31A0C4.PIPELINES.LIST";
      stamp = "brevane prepared 1\n" + driver + "file " + FileStampText(f.dir.path() / "5E31A0C4.pipelines.list") + " " +
              name + "\n";
    }
    if (what == "a named file that is gone") stamp = "brevane prepared 1\n" + driver + "file 4 132000000000000000 gone.bin\n";
    if (c.stamp || !stamp.empty()) f.Stamp(stamp);
    EXPECT_EQ(PipelinesNeedPreparing(f.dir.path(), &kThisGpu), c.expected);
  }
}

TEST(PipelinePreparation, AFileWhoseSizeOrTimeChangedAsksAgain) {
  Folder f;
  f.Storage();
  WriteFile(f.dir.path() / "default.xex", "abc");
  const std::string stamp = "brevane prepared 1\ndriver " + kThisGpu[0] + "\nfile " +
                            FileStampText(f.dir.path() / "default.xex") + " default.xex\n";
  f.Stamp(stamp);
  EXPECT_FALSE(PipelinesNeedPreparing(f.dir.path(), &kThisGpu));
  WriteFile(f.dir.path() / "default.xex", "abcd");
  EXPECT_TRUE(PipelinesNeedPreparing(f.dir.path(), &kThisGpu));
}

PipelineProgress RunToEnd(PipelineJob& job) {
  PipelineProgress p;
  while ((p = job.Progress()).state == PipelineProgress::Running) std::this_thread::sleep_for(std::chrono::milliseconds(5));
  return p;
}

TEST(PipelinePreparation, ARunReadsTheToolModesProgressToItsEnd) {
  struct Case {
    const char* word;
    PipelineProgress::State expected;
    const char* message;
  };
  const Case cases[] = {{"done", PipelineProgress::Compiled, ""},
                        {"failed", PipelineProgress::Failed, "out of memory"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.word);
    TestFolder dir;
    PipelineJob job;
    job.program = kFakeGame;
    job.Start(dir.path(), {"--fake_prepare_word=" + std::string(c.word), "--fake_prepare_detail=out of memory"});
    const PipelineProgress p = RunToEnd(job);
    EXPECT_EQ(p.state, c.expected);
    EXPECT_EQ(p.done, 3u);
    EXPECT_EQ(p.total, 3u);
    EXPECT_EQ(p.message, std::string(c.word) == "done" ? "" : c.message);
    EXPECT_FALSE(std::filesystem::exists(PipelineCacheFolder(dir.path()) / "5E31A0C4.prepare_progress"));
    job.ClearResult();
    EXPECT_EQ(job.Progress().state, PipelineProgress::Idle);
  }
}

TEST(PipelinePreparation, ASkipEndsTheRunAndAMissingProgramFails) {
  TestFolder dir;
  PipelineJob job;
  job.program = kFakeGame;
  job.Start(dir.path(), {"--fake_prepare_ms=60000"});
  job.RequestSkip();
  EXPECT_EQ(RunToEnd(job).state, PipelineProgress::Skipped);

  job.program = dir.path() / "missing";
  job.Start(dir.path(), {});
  const PipelineProgress p = RunToEnd(job);
  EXPECT_EQ(p.state, PipelineProgress::Failed);
  EXPECT_EQ(p.message.rfind("CreateProcess ", 0), 0u) << p.message;
}

}  // namespace
}  // namespace launcher
