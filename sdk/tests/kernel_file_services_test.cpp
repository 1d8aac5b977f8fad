#include "kit/kernel/file_services.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "scratch_dir.h"

namespace kit::kernel {
namespace {

class FileServicesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    root_ = testing::ProcessScratchDir() / ::testing::UnitTest::GetInstance()->current_test_info()->name();
    std::filesystem::create_directories(root_ / "Data");
    Write(root_ / "Data" / "FileList.000", "0123456789");
    Write(root_.parent_path() / "outside.bin", "secret");
    previous_ = GameFileRoot();
    SetGameFileRoot(root_);
  }
  void TearDown() override { SetGameFileRoot(previous_); }

  static void Write(const std::filesystem::path& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary) << bytes;
  }

  std::filesystem::path root_;
  std::filesystem::path previous_;
};

TEST_F(FileServicesTest, OpensReadsAtAnOffsetSizesAndCloses) {
  const uint32_t handle = OpenGameFile("game:\\Data\\FileList.000");
  ASSERT_NE(handle, 0u);
  EXPECT_EQ(GameFileSize(handle), 10u);
  std::vector<uint8_t> buffer(8, 0xEE);
  EXPECT_EQ(ReadGameFile(handle, 3, buffer.data(), 4), 4u);
  EXPECT_EQ(std::string(buffer.begin(), buffer.begin() + 4), "3456");
  // A read that runs past the end is short; one that starts past it reads nothing.
  EXPECT_EQ(ReadGameFile(handle, 8, buffer.data(), 8), 2u);
  EXPECT_EQ(std::string(buffer.begin(), buffer.begin() + 2), "89");
  EXPECT_EQ(ReadGameFile(handle, 10, buffer.data(), 8), 0u);
  EXPECT_TRUE(CloseGameFile(handle));
  EXPECT_FALSE(CloseGameFile(handle));
  EXPECT_FALSE(GameFileSize(handle));
  EXPECT_FALSE(ReadGameFile(handle, 0, buffer.data(), 1));
}

TEST_F(FileServicesTest, NamesMatchWithoutRegardToCase) {
  const uint32_t handle = OpenGameFile("game:\\DATA\\FILELIST.000");
  ASSERT_NE(handle, 0u);
  EXPECT_EQ(GameFileSize(handle), 10u);
  CloseGameFile(handle);
}

TEST_F(FileServicesTest, RefusesPathsThatLeaveTheRootOrDoNotExist) {
  for (const char* path : {"game:\\..\\outside.bin", "game:\\Data\\..\\..\\outside.bin", "d:\\..\\outside.bin",
                           "/etc/passwd", "game:\\", "game:\\Data", "game:\\Data\\missing.bin",
                           "cache:\\FileList.000"}) {
    EXPECT_EQ(OpenGameFile(path), 0u) << path;
  }
}

TEST(FileServicesPaths, ResolveUnderTheRootWithEitherDevice) {
  const std::filesystem::path root = "/games/veskara";
  EXPECT_EQ(ResolveGuestFilePath(root, "d:\\Data\\a\\..\\b.bin"), root / "Data/b.bin");
  EXPECT_EQ(ResolveGuestFilePath(root, "game:\\default.xex"), root / "default.xex");
  EXPECT_FALSE(ResolveGuestFilePath(root, "game:\\a\\..\\..\\b"));
}

}  // namespace
}  // namespace kit::kernel
