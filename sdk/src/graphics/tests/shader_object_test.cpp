// Shader objects: microcode byte order, translations by modification, dump files, and the
// per-thread cached configuration reads behind the dump folder.

#include <fstream>
#include <thread>

#include <gtest/gtest.h>

#include "kit/cvar.h"
#include "kit/graphics/cvar_cache.h"
#include "kit/graphics/shader.h"
#include "kit/testing/log_capture.h"

namespace kit::graphics {
namespace {

namespace fs = std::filesystem;

class ScratchFolder {
 public:
  ScratchFolder() {
    path_ = fs::temp_directory_path() /
            ("kit_graphics_" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) + "_" +
             ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(path_);
  }
  ~ScratchFolder() { fs::remove_all(path_); }
  const fs::path& path() const { return path_; }

 private:
  fs::path path_;
};

std::string ReadFile(const fs::path& path) {
  std::ifstream file(path, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
}

// Sets dump_shaders for one test and moves the generation on so that this thread reads it.
class DumpFolderSetting {
 public:
  explicit DumpFolderSetting(const std::string& folder) {
    cvar::SetFlagByName("dump_shaders", folder);
    BumpCvarGeneration();
  }
  ~DumpFolderSetting() {
    cvar::SetFlagByName("dump_shaders", "");
    BumpCvarGeneration();
  }
};

TEST(ShaderObject, SwapsTheConsoleByteOrderOnlyWhenAsked) {
  const uint32_t words[] = {0x11223344, 0xAABBCCDD};
  Shader swapped(ShaderType::kVertex, 1, words, 2, true);
  Shader kept(ShaderType::kVertex, 1, words, 2, false);
  EXPECT_EQ(swapped.ucode()[0], 0x44332211u);
  EXPECT_EQ(swapped.ucode()[1], 0xDDCCBBAAu);
  EXPECT_EQ(kept.ucode()[1], 0xAABBCCDDu);
  Shader empty(ShaderType::kPixel, 2, nullptr, 0, true);
  EXPECT_TRUE(empty.ucode().empty());
}

TEST(ShaderObject, OneTranslationPerModification) {
  SpirvShader shader(ShaderType::kPixel, 1, nullptr, 0, false);
  bool created = false;
  Shader::Translation* first = shader.FindOrAddTranslation(0x55, &created);
  EXPECT_TRUE(created);
  EXPECT_NE(dynamic_cast<SpirvShader::SpirvTranslation*>(first), nullptr);
  EXPECT_EQ(shader.FindOrAddTranslation(0x55, &created), first);
  EXPECT_FALSE(created);
  EXPECT_FALSE(first->is_valid());
  EXPECT_FALSE(first->is_translated());
  shader.DropTranslation(0x55);
  shader.DropTranslation(0x56);  // none: nothing happens
  shader.FindOrAddTranslation(0x55, &created);
  EXPECT_TRUE(created);
}

TEST(ShaderObject, BindingsArePublishedOnce) {
  SpirvShader shader(ShaderType::kPixel, 1, nullptr, 0, false);
  EXPECT_FALSE(shader.bindings_prepared());
  EXPECT_TRUE(shader.PublishBindings({0x24}, {0x3}, 0x10));
  EXPECT_FALSE(shader.PublishBindings({0x99}, {}, 0x1));
  EXPECT_TRUE(shader.bindings_prepared());
  EXPECT_EQ(shader.texture_binding_words(), std::vector<uint32_t>{0x24});
  EXPECT_EQ(shader.used_texture_mask(), 0x10u);
}

TEST(ShaderObject, AnalysisDumpsMicrocodeAndListingIntoTheDumpFolder) {
  ScratchFolder scratch;
  const fs::path folder = scratch.path() / "made" / "on" / "demand";
  DumpFolderSetting setting(folder.string());
  // One exece at address 1 holding one nop ALU instruction, then the instruction.
  const uint32_t words[] = {0x00001001, 0x00002200, 0, 50u << 26, 0, (2u << 24) | (7u << 29)};
  SpirvShader vertex(ShaderType::kVertex, 0x1F, words, 6, false);
  AnalyzeUcode(vertex);
  const std::string binary = ReadFile(folder / "shader_000000000000001F.ucode.bin.vert");
  ASSERT_EQ(binary.size(), 24u);
  EXPECT_EQ(binary.substr(0, 4), std::string("\x01\x10\x00\x00", 4));
  EXPECT_EQ(ReadFile(folder / "shader_000000000000001F.ucode.vert"), vertex.ucode_disassembly());

  SpirvShader pixel(ShaderType::kPixel, 0xABC, words, 6, false);
  AnalyzeUcode(pixel);
  EXPECT_TRUE(fs::exists(folder / "shader_0000000000000ABC.ucode.bin.frag"));

  // No microcode: analysed, nothing dumped.
  SpirvShader empty(ShaderType::kPixel, 0x2, nullptr, 0, false);
  AnalyzeUcode(empty);
  EXPECT_TRUE(empty.is_analysed());
  EXPECT_FALSE(fs::exists(folder / "shader_0000000000000002.ucode.bin.frag"));
}

TEST(ShaderObject, UnanalysedShaderDumpsNoListing) {
  ScratchFolder scratch;
  const uint32_t words[] = {0, 0, 0};
  Shader shader(ShaderType::kPixel, 3, words, 3, false);
  const auto [binary, text] = shader.WriteUcodeDump(scratch.path());
  EXPECT_TRUE(fs::exists(binary));
  EXPECT_TRUE(text.empty());
  EXPECT_FALSE(fs::exists(scratch.path() / "shader_0000000000000003.ucode.frag"));
}

TEST(ShaderObject, AFolderThatCannotBeMadeIsReportedOnceAndAnalysisGoesOn) {
  ScratchFolder scratch;
  fs::create_directories(scratch.path());
  std::ofstream(scratch.path() / "file") << "not a folder";
  DumpFolderSetting setting((scratch.path() / "file" / "dumps").string());
  kit::testing::LogCapture log("gpu");
  const uint32_t words[] = {0, 0, 0};
  for (uint64_t hash : {1, 2}) {
    SpirvShader shader(ShaderType::kPixel, hash, words, 3, false);
    AnalyzeUcode(shader);
    EXPECT_TRUE(shader.is_analysed());
  }
  size_t reports = 0;
  for (const std::string& line : log.Lines()) reports += line.find("Shader dumps are off") != std::string::npos;
  EXPECT_EQ(reports, 1u);
  std::string error;
  SpirvShader shader(ShaderType::kPixel, 9, words, 3, false);
  const auto paths = shader.WriteUcodeDump(scratch.path() / "file" / "dumps", &error);
  EXPECT_TRUE(paths.first.empty());
  EXPECT_NE(error.find("create_directories"), std::string::npos);
}

TEST(ShaderObject, TranslationDumpOnlyWhenValid) {
  ScratchFolder scratch;
  SpirvShader shader(ShaderType::kVertex, 0x10, nullptr, 0, false);
  Shader::Translation* translation = shader.FindOrAddTranslation(0x20);
  const auto none = translation->WriteDump(scratch.path(), "spv");
  EXPECT_TRUE(none.first.empty());
  EXPECT_FALSE(fs::exists(scratch.path()));
}

TEST(CvarCache, FirstReadQueriesAndLaterChangesWaitForTheGeneration) {
  cvar::SetFlagByName("gpu_allow_invalid_fetch_constants", "false");
  BumpCvarGeneration();
  EXPECT_FALSE(AllowInvalidFetchConstants());
  cvar::SetFlagByName("gpu_allow_invalid_fetch_constants", "true");
  EXPECT_FALSE(AllowInvalidFetchConstants());  // cached until the generation moves
  bool other_thread = false;
  std::thread([&] { other_thread = AllowInvalidFetchConstants(); }).join();
  EXPECT_TRUE(other_thread);  // a new thread's first read queries
  BumpCvarGeneration();
  EXPECT_TRUE(AllowInvalidFetchConstants());
  cvar::SetFlagByName("gpu_allow_invalid_fetch_constants", "false");
  BumpCvarGeneration();
  EXPECT_TRUE(DumpShadersSetting().empty());
}

}  // namespace
}  // namespace kit::graphics
