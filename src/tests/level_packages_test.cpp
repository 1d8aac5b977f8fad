#include "level_packages/level_packages.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "kit/logging.h"
#include "krq_encoder.h"
#include "level_package_fixture.h"
#include "test_support.h"

namespace {

using namespace veskara::testing;
namespace fs = std::filesystem;

std::vector<uint8_t> Bytes(const std::string& text) { return {text.begin(), text.end()}; }

FixtureRecord Plain(const std::string& text, uint32_t key = 0) {
  FixtureRecord r;
  r.key = key;
  r.stored = Bytes(text);
  return r;
}

FixtureRecord Packed(const std::string& text, uint32_t key = 0) {
  FixtureRecord r;
  r.key = key;
  r.stored = PackKrq(Bytes(text));
  r.plain_size = static_cast<uint32_t>(text.size());
  return r;
}

class LevelPackages : public ::testing::Test {
 protected:
  void SetUp() override {
    sink_ = std::make_shared<kit::LogCaptureSink>();
    sink_->set_pattern("%l|%v");
    kit::AddSink(sink_);
    kit::CoreLogger()->set_level(spdlog::level::info);
    root_ = ScratchFolder("game");
  }
  std::vector<std::string> Lines() {
    std::lock_guard lock(sink_->lines_mutex);
    std::vector<std::string> lines;
    for (uint64_t i = 0; i < sink_->line_count; ++i) lines.push_back(sink_->lines[i].text);
    return lines;
  }
  // The shaders read, as texts, and the summary line.
  std::vector<std::string> Shaders() {
    std::vector<std::string> shaders;
    veskara::ReadPackagedShaders(root_, [&shaders](std::vector<uint8_t> bytes) {
      shaders.emplace_back(bytes.begin(), bytes.end());
    });
    return shaders;
  }
  std::string Summary() {
    const auto lines = Lines();
    return lines.empty() ? "" : lines.back();
  }
  std::shared_ptr<kit::LogCaptureSink> sink_;
  fs::path root_;
};

TEST_F(LevelPackages, ShadersComeFromPackagesAndEntries) {
  WriteDataFolder(root_, {
      {1, 0x27A0, LevelPackage({Plain("vs-plain"), Packed("ps-packed-packed-packed")}, {Plain("tex")})},
      {2, 0x0F, Bytes("loose shader")},
      {3, 0x1234, Bytes("not a shader")},
      {4, 0x27A0, LevelPackage({Packed("second package")}, {}), 1},
  });
  EXPECT_EQ(Shaders(), (std::vector<std::string>{"vs-plain", "ps-packed-packed-packed", "loose shader",
                                                  "second package"}));
  EXPECT_EQ(Summary(), "info|[veskara] shaders: 3 records in 2 level packages and 1 entry, 0 unreadable");
}

TEST_F(LevelPackages, DamagedIndexesWarnAndReadNothing) {
  struct Case {
    const char* name;
    std::vector<uint8_t> index;
  };
  std::vector<uint8_t> no_entries(20, 0);
  std::vector<uint8_t> short_index(20 + 35, 0);
  PutBe32(short_index, 8, 1);
  const std::vector<Case> cases = {
      {"19 bytes", std::vector<uint8_t>(19, 0)}, {"no entries", no_entries}, {"too short", short_index}};
  for (const auto& c : cases) {
    fs::create_directories(root_ / "Data");
    std::ofstream(root_ / "Data" / "FileList.bin", std::ios::binary)
        .write(reinterpret_cast<const char*>(c.index.data()), static_cast<std::streamsize>(c.index.size()));
    EXPECT_TRUE(Shaders().empty()) << c.name;
    EXPECT_EQ(Summary(), "warning|[veskara] shaders: FileList.bin is not the game's index") << c.name;
  }
  fs::remove(root_ / "Data" / "FileList.bin");
  EXPECT_TRUE(Shaders().empty());
  EXPECT_EQ(Summary(), "warning|[veskara] shaders: " + (root_ / "Data" / "FileList.bin").string() + " is missing");
}

TEST_F(LevelPackages, DamagedPackagesAndRecordsCountAsUnreadable) {
  auto no_magic = LevelPackage({Plain("a")}, {});
  no_magic[0] = 'X';
  auto big_header = LevelPackage({Plain("a")}, {});
  PutBe32(big_header, 24, static_cast<uint32_t>(big_header.size() + 1));
  auto table_too_long = LevelPackage({Plain("a")}, {});
  PutBe32(table_too_long, 64, 2);  // the second record would end beyond the header
  FixtureRecord wrong_tag = Plain("skipped");
  wrong_tag.tag = 'X';
  FixtureRecord wrong_size = Packed("unpacks to 17 bytes");
  wrong_size.plain_size = 16;
  // Data ending exactly at the package's end is read; a byte further is not.
  auto edge = LevelPackage({Plain("last"), Plain("")}, {});
  PutBe32(edge, 160 + 28 + 16, static_cast<uint32_t>(edge.size() - 4));
  PutBe32(edge, 160 + 28 + 20, 5);
  auto huge_offset = LevelPackage({Plain("x")}, {});
  PutBe32(huge_offset, 160 + 16, 0xFFFFFFF0);
  PutBe32(huge_offset, 160 + 20, 0x20);
  WriteDataFolder(root_, {
      {1, 0x27A0, std::vector<uint8_t>(159, 'G')},
      {2, 0x27A0, no_magic},
      {3, 0x27A0, big_header},
      {4, 0x27A0, table_too_long},
      {5, 0x27A0, LevelPackage({wrong_tag, wrong_size, Plain("good")}, {})},
      {6, 0x27A0, edge},
      {7, 0x27A0, huge_offset},
      {8, 0x0F, Bytes("beyond"), 0, 1000},
  });
  EXPECT_EQ(Shaders(), (std::vector<std::string>{"good", "last"}));
  // Unreadable: 159 bytes, magic, header size, table, tag, size, edge+1, huge offset, entry size.
  EXPECT_EQ(Summary(), "info|[veskara] shaders: 2 records in 4 level packages and 0 entry, 9 unreadable");
}

TEST_F(LevelPackages, AMissingSecondArchiveOnlyLosesItsEntries) {
  WriteDataFolder(root_, {{1, 0x0F, Bytes("in 000")}, {2, 0x0F, Bytes("in 001"), 1}});
  fs::remove(root_ / "Data" / "FileList.001");
  EXPECT_EQ(Shaders(), std::vector<std::string>{"in 000"});
  EXPECT_EQ(Summary(), "info|[veskara] shaders: 0 records in 0 level packages and 1 entry, 1 unreadable");
}

TEST_F(LevelPackages, TexturesComeFromTheFirstPackageWithTheId) {
  FixtureRecord bad = Packed("bad bad bad bad", 0x30);
  bad.plain_size = 3;
  WriteDataFolder(root_, {
      {9, 0x0F, Bytes("not a package")},
      {7, 0x27A0, LevelPackage({}, {Plain("one", 0x10), Packed("two two two two", 0x20),
                                    Plain("unwanted", 0x40), bad, Plain("one again", 0x10)})},
      {7, 0x27A0, LevelPackage({}, {Plain("other", 0x50)})},
  });
  std::map<uint32_t, std::vector<uint8_t>> textures = {{0x30, Bytes("kept")}};
  veskara::ReadPackagedTextures(textures, root_, 7, {0x10, 0x20, 0x30, 0x50});
  EXPECT_EQ(textures, (std::map<uint32_t, std::vector<uint8_t>>{
                          {0x10, Bytes("one again")}, {0x20, Bytes("two two two two")}, {0x30, Bytes("kept")}}));
  for (uint32_t id : {9u, 8u}) {  // not a package; no such entry
    std::map<uint32_t, std::vector<uint8_t>> none;
    veskara::ReadPackagedTextures(none, root_, id, {0x10});
    EXPECT_TRUE(none.empty()) << id;
  }
}

}  // namespace
