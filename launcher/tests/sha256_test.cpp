#include "update/sha256.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <memory>

#include "test_folder.h"

namespace launcher {
namespace {

TEST(Sha256, KnownDigests) {
  test::TestFolder folder;
  struct Case {
    std::string content;
    const char* digest;
  } cases[] = {
      {"", "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"},
      {"abc", "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
      {std::string(1000000, 'a'), "cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0"},
  };
  for (const Case& c : cases) {
    test::WriteFile(folder.path() / "f", c.content);
    EXPECT_EQ(FileSha256(folder.path() / "f"), c.digest) << c.content.size();
  }
}

// Blocks are read a mebibyte at a time; a file just past a block boundary matches the system tool.
TEST(Sha256, MatchesTheSystemToolAcrossBlocks) {
  test::TestFolder folder;
  std::string content(2 * 1048576 + 7, '\0');
  for (size_t i = 0; i < content.size(); ++i) content[i] = static_cast<char>(i * 31 + (i >> 9));
  const auto file = folder.path() / "blocks.bin";
  test::WriteFile(file, content);
  std::unique_ptr<FILE, decltype(&pclose)> tool(popen(("sha256sum '" + file.string() + "'").c_str(), "r"), pclose);
  ASSERT_TRUE(tool);
  char line[128] = {};
  ASSERT_TRUE(std::fgets(line, sizeof line, tool.get()));
  EXPECT_EQ(FileSha256(file), std::string(line, 64));
}

TEST(Sha256, MissingFileGivesNothing) { EXPECT_EQ(FileSha256("/nonexistent/file"), ""); }

}  // namespace
}  // namespace launcher
