#include <spawn.h>
#include <sys/wait.h>

#include <gtest/gtest.h>

#include "profile_store/store_files.h"
#include "test_support.h"

extern char** environ;

namespace launcher {
namespace {
namespace fs = std::filesystem;
using testing::ScratchFolder;

pid_t StartWriter(const fs::path& file, const std::string& tag, int count) {
  std::vector<std::string> args = {PROFILE_STORE_TEST_WRITER, file.string(), tag, std::to_string(count)};
  std::vector<char*> argv;
  for (std::string& arg : args) argv.push_back(arg.data());
  argv.push_back(nullptr);
  pid_t pid = -1;
  if (posix_spawn(&pid, argv[0], nullptr, nullptr, argv.data(), environ) != 0) return -1;
  return pid;
}

bool Running(pid_t pid, int& status) { return waitpid(pid, &status, WNOHANG) == 0; }

TEST(ConcurrentWriters, AReaderAlwaysSeesOneWholeFile) {
  ScratchFolder scratch;
  const fs::path file = scratch / "store.toml";
  const pid_t first = StartWriter(file, "a", 400);
  const pid_t second = StartWriter(file, "b", 400);
  ASSERT_GT(first, 0);
  ASSERT_GT(second, 0);

  int first_status = 0;
  int second_status = 0;
  bool first_running = true;
  bool second_running = true;
  int whole_reads = 0;
  while (first_running || second_running) {
    if (first_running) first_running = Running(first, first_status);
    if (second_running) second_running = Running(second, second_status);
    if (!fs::exists(file)) continue;
    const auto table = ReadTomlFile(file);
    ASSERT_TRUE(table.has_value()) << "a reader saw a torn file";
    const std::string writer = ReadString(*table, "writer", "");
    const std::string padding = ReadString(*table, "padding", "?");
    ASSERT_TRUE(writer == "a" || writer == "b") << writer;
    ASSERT_EQ(static_cast<int64_t>(padding.size()), ReadInteger(*table, "length", -1));
    ASSERT_EQ(padding.find_first_not_of(writer), std::string::npos);
    ++whole_reads;
  }
  EXPECT_TRUE(WIFEXITED(first_status) && WEXITSTATUS(first_status) == 0);
  EXPECT_TRUE(WIFEXITED(second_status) && WEXITSTATUS(second_status) == 0);
  EXPECT_GT(whole_reads, 0);
  // Last writer wins, and no temporary file is left behind.
  EXPECT_EQ(ReadInteger(*ReadTomlFile(file), "round", -1), 399);
  EXPECT_EQ(std::distance(fs::directory_iterator(scratch.path()), fs::directory_iterator()), 1);
}

}  // namespace
}  // namespace launcher
