#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "kit/kit_runtime.h"
#include "kit/memory.h"
#include "kit/runtime.h"
#include "kit/xex.h"
#include "scratch_dir.h"
#include "xex_builder.h"

namespace {

using kit::testing::BuildXex;
using kit::testing::XexLayout;

TEST(XexHeader, ReadsEntryTitleLoadAddressAndSections) {
  XexLayout layout;
  layout.pages = {{1, 2}, {1, 1}, {2, 1}, {3, 2}};
  std::string error;
  const auto header = kit::xex::ParseHeader(BuildXex(layout), &error);
  ASSERT_TRUE(header) << error;
  EXPECT_EQ(header->entry_point, 0x82000100u);
  EXPECT_EQ(header->title_id, 0x4D5307E6u);
  EXPECT_EQ(header->load_address, 0x82000000u);
  EXPECT_EQ(header->image_size, 0x6000u);
  ASSERT_EQ(header->sections.size(), 3u);  // the two code runs merge
  EXPECT_EQ(header->sections[0].kind, kit::xex::SectionKind::kCode);
  EXPECT_EQ(header->sections[0].size, 0x3000u);
  EXPECT_EQ(header->sections[1].address, 0x82003000u);
  EXPECT_EQ(header->sections[2].kind, kit::xex::SectionKind::kReadOnlyData);
  EXPECT_EQ(header->sections[2].size, 0x2000u);
}

TEST(XexHeader, RefusesDamagedFiles) {
  const auto good = BuildXex(XexLayout{});
  struct Case {
    const char* what;
    std::vector<uint8_t> file;
  };
  std::vector<Case> cases;
  cases.push_back({"empty", {}});
  auto bad_magic = good;
  bad_magic[0] = 'Y';
  cases.push_back({"magic", bad_magic});
  cases.push_back({"truncated in the security info", std::vector<uint8_t>(good.begin(), good.begin() + 0x80)});
  auto many_headers = good;
  kit::testing::PutU32(many_headers, 0x14, 0x10000000);
  cases.push_back({"optional header count", many_headers});
  auto many_pages = good;
  kit::testing::PutU32(many_pages, 0x58 + 0x180, 0x00FFFFFF);
  cases.push_back({"page count", many_pages});
  for (const auto& c : cases) {
    std::string error;
    EXPECT_FALSE(kit::xex::ParseHeader(c.file, &error)) << c.what;
    EXPECT_FALSE(error.empty()) << c.what;
  }
}

class RuntimeLoad : public ::testing::Test {
 protected:
  void SetUp() override {
    root_ = kit::testing::ProcessScratchDir() / "runtime_load";
    std::filesystem::create_directories(root_);
    runtime_ = std::make_unique<kit::Runtime>(root_, root_ / "user", "", root_ / "cache", "");
    ASSERT_EQ(runtime_->Setup(info_, {}), kit::kStatusSuccess);
  }
  void Write(const std::vector<uint8_t>& file) {
    std::ofstream(root_ / "default.xex", std::ios::binary).write(reinterpret_cast<const char*>(file.data()), file.size());
  }
  static constexpr kit::PPCFuncMapping kTable[] = {{0, nullptr}};
  kit::PPCImageInfo info_{0x82080000, 0x1000, 0x82000000, 0x10000, kTable, 0, {}, nullptr, {}, 1};
  std::filesystem::path root_;
  std::unique_ptr<kit::Runtime> runtime_;
};

TEST_F(RuntimeLoad, PlainImageIsCopiedToItsLoadAddress) {
  Write(BuildXex(XexLayout{}));
  EXPECT_EQ(runtime_->LoadXexImage("game:\\default.xex"), kit::kStatusSuccess);
  EXPECT_EQ(kit::memory::Load<uint32_t>(runtime_->guest_base(), 0x82000000), 0xDEADBEEFu);
  EXPECT_EQ(kit::memory::Load<uint32_t>(runtime_->guest_base(), 0x82000004), 0u);
  EXPECT_EQ(runtime_->title_id(), 0x4D5307E6u);
  EXPECT_EQ(runtime_->Setup(info_, {}), kit::kStatusAlreadySetUp);
  EXPECT_EQ(runtime_->LoadXexImage("game:\\default.xex"), kit::kStatusAlreadySetUp);
}

TEST_F(RuntimeLoad, EncryptedCompressedOrMissingImagesAreRefusedUntouched) {
  struct Case {
    const char* what;
    uint16_t encryption, compression;
    kit::Status status;
  } cases[] = {{"encrypted", 1, 0, kit::kStatusNotSupported},
               {"compressed", 0, 2, kit::kStatusNotSupported},
               {"basic blocks", 0, 1, kit::kStatusNotSupported}};
  for (const auto& c : cases) {
    XexLayout layout;
    layout.encryption = c.encryption;
    layout.compression = c.compression;
    Write(BuildXex(layout));
    EXPECT_EQ(runtime_->LoadXexImage("game:\\default.xex"), c.status) << c.what;
    EXPECT_EQ(kit::memory::Load<uint32_t>(runtime_->guest_base(), 0x82000000), 0u) << c.what;
    EXPECT_FALSE(runtime_->loaded_image()) << c.what;
  }
  EXPECT_EQ(runtime_->LoadXexImage("game:\\absent.xex"), kit::kStatusNotFound);
  EXPECT_EQ(runtime_->LoadXexImage("game:\\..\\default.xex"), kit::kStatusNotFound);
  EXPECT_FALSE(kit::Succeeded(kit::kStatusInvalidImage));
}

TEST(RuntimePaths, GuestPathsResolveUnderTheGameDataRoot) {
  kit::Runtime runtime("/games/veskara", "", "", "", "");
  EXPECT_EQ(runtime.ResolveGuestPath("game:\\default.xex"), std::filesystem::path("/games/veskara/default.xex"));
  EXPECT_EQ(runtime.ResolveGuestPath("d:\\Data\\a.pak"), std::filesystem::path("/games/veskara/Data/a.pak"));
  EXPECT_FALSE(runtime.ResolveGuestPath("game:\\..\\etc\\passwd"));
  EXPECT_FALSE(runtime.ResolveGuestPath("GAME:\\default.xex"));
}

}  // namespace
