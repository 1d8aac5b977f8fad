// The kit's system services: guest threads as kernel objects, title termination, achievements
// and their description file, content packages, the GPU plug-in loader and key binds.

#include <gtest/gtest.h>
#include <unistd.h>

#include <SDL2/SDL.h>

#include <atomic>
#include <fstream>
#include <future>
#include <regex>
#include <sstream>

#include "kit/audio/sdl_audio_system.h"
#include "kit/cvar.h"
#include "kit/input/input_system.h"
#include "kit/memory.h"
#include "kit/runtime.h"
#include "kit/system/achievements_description.h"
#include "kit/system/exit_waiter.h"
#include "kit/system/gpu_plugin.h"
#include "kit/system/kernel_state.h"
#include "kit/system/xthread.h"
#include "kit/ui/key_binds.h"
#include "kit/ui/overlay_language.h"
#include "kit/ui/overlays/console_dialog.h"
#include "kit/ui/overlays/settings_dialog.h"
#include "kit/system/xex_resources.h"
#include "xdbf_fixture.h"
#include "xex_fixture.h"

#include <fmt/format.h>
#include <toml++/toml.h>

namespace fs = std::filesystem;
using namespace kit::system;

namespace {

class TempFolder {
 public:
  TempFolder() {
    std::string pattern = (fs::temp_directory_path() / "kit_present_XXXXXX").string();
    path_ = mkdtemp(pattern.data());
  }
  ~TempFolder() {
    std::error_code ec;
    fs::remove_all(path_, ec);
  }
  const fs::path& path() const { return path_; }

 private:
  fs::path path_;
};

std::string ReadText(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

void WriteBytes(const fs::path& path, const std::vector<uint8_t>& bytes) {
  fs::create_directories(path.parent_path());
  std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                              std::streamsize(bytes.size()));
}

constexpr uint32_t kTitleId = 0x5E31A0C4;

std::vector<uint8_t> SampleXdbf() { return kit::test::SampleAchievementsXdbf(); }

// --- guest threads ---------------------------------------------------------------------------

constexpr uint32_t kEntry = 0x82000100;
std::atomic<bool> g_release_entry{false};

void ReturningEntry(kit::PPCContext& ctx, uint8_t*) {
  while (!g_release_entry.load()) std::this_thread::yield();
  ctx.r3.u64 = ctx.r3.u64 + 41;
}

TEST(PresentXThread, ResumeRunsTheEntryAndWaitSeesItsEnd) {
  kit::memory::GuestSpace space;
  kit::runtime::SetFunction(kEntry, &ReturningEntry);
  g_release_entry = false;
  object_ref<XThread> thread(new XThread(space.base(), kEntry, 1));
  const int64_t poll = 0;
  EXPECT_EQ(thread->Wait(0, 0, 0, &poll), kStatusTimeout) << "not started yet";
  EXPECT_EQ(thread->Resume(), kStatusSuccess);
  EXPECT_EQ(thread->Wait(0, 0, 0, &poll), kStatusTimeout) << "still inside its entry";
  g_release_entry = true;
  EXPECT_EQ(thread->Wait(0, 0, 0, nullptr), kStatusSuccess);
  EXPECT_TRUE(thread->exited());
  EXPECT_EQ(thread->exit_code(), 42u);
  thread.reset();
  kit::runtime::SetFunction(kEntry, nullptr);
}

// --- termination -----------------------------------------------------------------------------

TEST(PresentKernelState, TerminationWaitsForSaveWritesAndRefusesNewOnes) {
  TempFolder temp;
  KernelState state(temp.path());
  auto writer = std::make_unique<KernelState::SaveWriteScope>(state);
  ASSERT_TRUE(writer->allowed());
  auto terminated = std::async(std::launch::async, [&] { return state.TerminateTitle(); });
  while (!state.terminated()) std::this_thread::yield();
  EXPECT_EQ(terminated.wait_for(std::chrono::milliseconds(0)), std::future_status::timeout)
      << "the title ended while a save was being written";
  KernelState::SaveWriteScope late(state);
  EXPECT_FALSE(late.allowed());
  writer.reset();
  EXPECT_TRUE(terminated.get());
}

TEST(PresentKernelState, TerminationReportsAWriteThatOutlastsTheWait) {
  TempFolder temp;
  KernelState state(temp.path());
  KernelState::SaveWriteScope writer(state);
  EXPECT_FALSE(state.TerminateTitle(std::chrono::milliseconds(0)));
}

TEST(PresentKernelState, XamModuleKeepsTheLaunchRequest) {
  TempFolder temp;
  KernelState state(temp.path());
  state.xam_module()->set_launch_request({"game:\\next.xex", 2, {1, 2, 3}});
  auto module = state.GetKernelModule("xam.xex");
  ASSERT_TRUE(module);
  auto* xam = dynamic_cast<XamModule*>(module.get());
  ASSERT_NE(xam, nullptr);
  EXPECT_EQ(xam->launch_request().launch_path, "game:\\next.xex");
  EXPECT_EQ(xam->launch_request().data.size(), 3u);
  EXPECT_FALSE(state.GetKernelModule("nothing.xex"));
}

// --- achievements ----------------------------------------------------------------------------

TEST(PresentAchievements, XdbfGivesDefinitionsTextsAndPictures) {
  const auto set = ParseXdbfAchievements(SampleXdbf());
  ASSERT_TRUE(set);
  EXPECT_EQ(set->default_language, "en");
  ASSERT_EQ(set->achievements.size(), 2u);
  const auto& first = set->achievements[0];
  EXPECT_EQ(first.id, 1u);
  EXPECT_EQ(first.gamerscore, 20);
  EXPECT_EQ(first.flags, 8u);
  EXPECT_EQ(first.label.at("en"), "First Steps");
  EXPECT_EQ(first.label.at("de"), "Erste Schritte");
  EXPECT_EQ(first.unachieved_description.at("en"), "Take your first steps.");
  EXPECT_FALSE(first.icon_png.empty());
  EXPECT_TRUE(set->achievements[1].icon_png.empty());
  EXPECT_FALSE(set->title_png.empty());
}

TEST(PresentAchievements, DamagedXdbfIsRefused) {
  const auto good = SampleXdbf();
  struct Case {
    const char* name;
    std::vector<uint8_t> data;
  };
  std::vector<uint8_t> bad_magic = good;
  bad_magic[0] = 'Y';
  std::vector<uint8_t> truncated(good.begin(), good.end() - 10);
  std::vector<uint8_t> huge_count = good;
  huge_count[12] = 0x7F;  // entry count above the table length
  const Case cases[] = {{"empty", {}},
                        {"bad magic", bad_magic},
                        {"truncated", truncated},
                        {"entry count", huge_count}};
  for (const auto& c : cases) EXPECT_FALSE(ParseXdbfAchievements(c.data)) << c.name;
}

TEST(PresentAchievements, UnlockNotifiesOnceAndOnlyRegisteredCallbacks) {
  AchievementManager manager;
  manager.SetDefinitions(*ParseXdbfAchievements(SampleXdbf()));
  std::vector<AchievementEvent> seen;
  const uint64_t id = manager.RegisterNotificationCallback([&](const auto& e) { seen.push_back(e); });
  int other = 0;
  const uint64_t gone = manager.RegisterNotificationCallback([&](const auto&) { ++other; });
  manager.UnregisterNotificationCallback(gone);
  EXPECT_NE(id, 0u);
  EXPECT_TRUE(manager.Unlock(1));
  EXPECT_FALSE(manager.Unlock(1));
  EXPECT_FALSE(manager.Unlock(99));
  ASSERT_EQ(seen.size(), 1u);
  EXPECT_EQ(seen[0].label, "First Steps");
  EXPECT_EQ(seen[0].gamerscore, 20);
  EXPECT_EQ(other, 0);
  EXPECT_TRUE(manager.IsUnlocked(1));
  EXPECT_FALSE(manager.IsUnlocked(2));
}

TEST(PresentAchievements, TextsFollowTheOverlayLanguage) {
  // Texts of the sample: the label in English and German, the description in English only.
  struct Case {
    uint32_t overlay_language;
    const char* label;
  };
  for (const Case& c : {Case{3, "Erste Schritte"}, Case{1, "First Steps"}, Case{2, "First Steps"}}) {
    kit::ui::SetOverlayLanguage(c.overlay_language);
    AchievementManager manager;
    manager.SetDefinitions(*ParseXdbfAchievements(SampleXdbf()));
    std::vector<AchievementEvent> seen;
    manager.RegisterNotificationCallback([&](const auto& e) { seen.push_back(e); });
    ASSERT_TRUE(manager.Unlock(1));
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].label, c.label) << c.overlay_language;
    EXPECT_EQ(seen[0].description, "You took your first steps.") << c.overlay_language;
  }
  kit::ui::SetOverlayLanguage(1);

  struct TextCase {
    std::map<std::string, std::string> texts;
    std::string language;
    std::string default_language;
    std::string text;
  };
  const TextCase cases[] = {
      {{{"de", "Hallo"}, {"en", "Hello"}, {"fr", "Salut"}}, "fr", "de", "Salut"},
      {{{"de", "Hallo"}, {"en", "Hello"}}, "ja", "de", "Hallo"},
      {{{"en", "Hello"}, {"fr", "Salut"}}, "ja", "de", "Hello"},
      {{{"fr", "Salut"}, {"pl", "Czesc"}}, "ja", "de", "Salut"},
      {{}, "en", "en", ""},
  };
  for (const TextCase& c : cases) {
    EXPECT_EQ(AchievementText(c.texts, c.language, c.default_language), c.text) << c.text;
  }
}

// The current time as a Windows FILETIME, for comparing unlock times.
int64_t FileTimeNow() {
  return 116444736000000000 +
         std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::system_clock::now().time_since_epoch())
                 .count() /
             100;
}

TEST(PresentAchievements, UnlocksAreKeptInTheUnlockFileOfTheTitle) {
  TempFolder temp;
  struct Case {
    const char* what;
    fs::path profile_root;  // empty: not set
    fs::path file;
  };
  const Case cases[] = {
      {"user data", {}, temp.path() / "user" / "achievements" / "5E31A0C4.toml"},
      {"profile", temp.path() / "profile", temp.path() / "profile" / "achievements" / "5E31A0C4.toml"},
  };
  for (const Case& c : cases) {
    ASSERT_TRUE(kit::cvar::SetFlagByName("profile_root", c.profile_root.string())) << c.what;
    {
      KernelState state(temp.path() / "user");
      state.achievement_manager().SetDefinitions(*ParseXdbfAchievements(SampleXdbf()));
      state.set_title_id(kTitleId);
      const int64_t before = FileTimeNow();
      ASSERT_TRUE(state.achievement_manager().Unlock(1)) << c.what;
      const int64_t after = FileTimeNow();
      const std::string text = ReadText(c.file);
      std::smatch match;
      ASSERT_TRUE(std::regex_match(text, match,
                                   std::regex(R"(# Achievement unlock state - managed by ViRArud runtime\n\n)"
                                              R"(\[unlocked\.1\]\nfiletime = (\d+)\n\n)")))
          << c.what << "\n" << text;
      const int64_t filetime = std::stoll(match[1].str());
      EXPECT_GE(filetime, before) << c.what;
      EXPECT_LE(filetime, after) << c.what;
    }
    // The next run of the title knows the unlock, whichever is set first.
    KernelState state(temp.path() / "user");
    state.set_title_id(kTitleId);
    state.achievement_manager().SetDefinitions(*ParseXdbfAchievements(SampleXdbf()));
    EXPECT_TRUE(state.achievement_manager().IsUnlocked(1)) << c.what;
    EXPECT_FALSE(state.achievement_manager().IsUnlocked(2)) << c.what;
    EXPECT_FALSE(state.achievement_manager().Unlock(1)) << c.what << ": already unlocked";
  }
  ASSERT_TRUE(kit::cvar::SetFlagByName("profile_root", ""));
}

TEST(PresentAchievements, AnUnlockKeepsWhatTheFileHeldBefore) {
  TempFolder temp;
  const fs::path file = temp.path() / "achievements" / "5E31A0C4.toml";
  WriteBytes(file, {});
  std::ofstream(file) << "[unlocked.7]\nfiletime = 5\n[unlocked.12abc]\nfiletime = 3.0\n[unlocked.0]\nfiletime = 9\n";
  KernelState state(temp.path());
  state.achievement_manager().SetDefinitions(*ParseXdbfAchievements(SampleXdbf()));
  state.set_title_id(kTitleId);
  ASSERT_TRUE(state.achievement_manager().Unlock(2));
  const std::string text = ReadText(file);
  EXPECT_NE(text.find("[unlocked.2]\nfiletime = "), std::string::npos) << text;
  EXPECT_NE(text.find("[unlocked.7]\nfiletime = 5\n\n[unlocked.12]\nfiletime = 3\n\n"), std::string::npos) << text;
  EXPECT_EQ(text.find("[unlocked.0]"), std::string::npos) << text;
  EXPECT_LT(text.find("[unlocked.2]"), text.find("[unlocked.7]")) << "ascending ids";
}

TEST(PresentAchievements, AnUnlockAfterTheTitleEndedIsNotWritten) {
  TempFolder temp;
  KernelState state(temp.path());
  state.achievement_manager().SetDefinitions(*ParseXdbfAchievements(SampleXdbf()));
  state.set_title_id(kTitleId);
  ASSERT_TRUE(state.TerminateTitle());
  EXPECT_TRUE(state.achievement_manager().Unlock(1));
  EXPECT_FALSE(fs::exists(temp.path() / "achievements" / "5E31A0C4.toml"));
}

TEST(PresentAchievements, DescriptionHasItsDocumentedForm) {
  TempFolder temp;
  AchievementManager manager;
  manager.SetDefinitions(*ParseXdbfAchievements(SampleXdbf()));
  ASSERT_TRUE(manager.WriteDescription(temp.path(), kTitleId));

  EXPECT_TRUE(fs::is_regular_file(temp.path() / "5E31A0C4.info.toml"));
  EXPECT_TRUE(fs::is_regular_file(temp.path() / "5E31A0C4" / "title.png"));
  EXPECT_TRUE(fs::is_regular_file(temp.path() / "5E31A0C4" / "1.png"));
  const toml::table doc = toml::parse_file((temp.path() / "5E31A0C4.info.toml").string());
  EXPECT_EQ(doc["default_language"].value<std::string>(), "en");
  const toml::array* list = doc["achievements"].as_array();
  ASSERT_NE(list, nullptr);
  ASSERT_EQ(list->size(), 2u);
  const toml::table& first = *list->get(0)->as_table();
  EXPECT_EQ(first["id"].value<int64_t>(), 1);
  EXPECT_EQ(first["gamerscore"].value<int64_t>(), 20);
  EXPECT_EQ(first["flags"].value<int64_t>(), 8);
  EXPECT_EQ(first["label"]["de"].value<std::string>(), "Erste Schritte");
  EXPECT_EQ(first["icon"].value<std::string>(), "5E31A0C4/1.png");
  const toml::table& second = *list->get(1)->as_table();
  EXPECT_EQ(second["label"]["en"].value<std::string>(), "Hidden \"Path\"");
  EXPECT_FALSE(second.contains("icon"));
  // No temporary file is left behind.
  for (const auto& entry : fs::recursive_directory_iterator(temp.path())) {
    EXPECT_NE(entry.path().filename().string()[0], '.') << entry.path();
  }

  const auto read = ReadAchievementsDescription(temp.path(), kTitleId, "de");
  ASSERT_TRUE(read);
  ASSERT_EQ(read->size(), 2u);
  EXPECT_EQ((*read)[0].label, "Erste Schritte");
  EXPECT_EQ((*read)[0].description, "You took your first steps.") << "falls back to the default";
  EXPECT_EQ((*read)[0].icon_width, 4u);
  EXPECT_EQ((*read)[0].icon_height, 2u);
  ASSERT_EQ((*read)[0].icon_rgba.size(), 4u * 2 * 4);
  EXPECT_EQ((*read)[0].icon_rgba[0], 200);
}

void WriteDescriptionText(const fs::path& folder, const std::string& text) {
  std::ofstream(folder / "5E31A0C4.info.toml") << text;
}

TEST(PresentAchievements, ReaderRulesForNumbersAndTexts) {
  TempFolder temp;
  WriteDescriptionText(temp.path(), R"(
[[achievements]]
id = 1
gamerscore = 10.0
flags = true
label = { de = "Nur Deutsch" }

[[achievements]]
id = 2
gamerscore = 10.5
label = "not a table"
description = { fr = 3, pl = "Polski" }

achievements_extra = 1
)");
  struct Case {
    std::string language;
    std::string first_label;
  };
  for (const Case& c : {Case{"en", "Nur Deutsch"}, Case{"ja", "Nur Deutsch"}}) {
    const auto read = ReadAchievementsDescription(temp.path(), kTitleId, c.language);
    ASSERT_TRUE(read);
    ASSERT_EQ(read->size(), 2u);
    EXPECT_EQ((*read)[0].label, c.first_label);
    EXPECT_EQ((*read)[0].gamerscore, 10);
    EXPECT_EQ((*read)[0].flags, 1);
    EXPECT_EQ((*read)[1].gamerscore, 0);
    EXPECT_EQ((*read)[1].label, "");
    EXPECT_EQ((*read)[1].description, "Polski") << "a non-string entry is passed over";
  }

  WriteDescriptionText(temp.path(), "default_language = \"en\"\n");
  EXPECT_FALSE(ReadAchievementsDescription(temp.path(), kTitleId, "en")) << "no achievements array";
  WriteDescriptionText(temp.path(), "achievements = [ [ [\n");
  EXPECT_FALSE(ReadAchievementsDescription(temp.path(), kTitleId, "en")) << "does not parse";
  EXPECT_FALSE(ReadAchievementsDescription(temp.path() / "none", kTitleId, "en")) << "missing";
}

TEST(PresentAchievements, IconsOutsideTheFolderGiveNoPicture) {
  TempFolder temp;
  const fs::path folder = temp.path() / "achievements";
  WriteBytes(folder / "5E31A0C4" / "ok.png", kit::test::SolidPng(2, 2, 1, 2, 3));
  WriteBytes(temp.path() / "outside.png", kit::test::SolidPng(2, 2, 1, 2, 3));
  WriteBytes(folder / "5E31A0C4" / "big.png", kit::test::SolidPng(1025, 1, 1, 2, 3));
  WriteBytes(folder / "5E31A0C4" / "broken.png", {1, 2, 3});
  fs::create_directory_symlink(temp.path(), folder / "5E31A0C4" / "escape");
  struct Case {
    std::string icon;
    bool has_picture;
  };
  const Case cases[] = {
      {"5E31A0C4/ok.png", true},
      {"5E31A0C4/./sub/../ok.png", true},
      {"../outside.png", false},
      {"5E31A0C4/../../outside.png", false},
      {(temp.path() / "outside.png").string(), false},
      {"5E31A0C4/escape/outside.png", false},  // the text stays inside, the file does not
      {"5E31A0C4/big.png", false},
      {"5E31A0C4/broken.png", false},
      {"5E31A0C4/missing.png", false},
  };
  for (const Case& c : cases) {
    WriteDescriptionText(folder, "[[achievements]]\nid = 1\nicon = '" + c.icon + "'\n");
    const auto read = ReadAchievementsDescription(folder, kTitleId, "en");
    ASSERT_TRUE(read);
    ASSERT_EQ(read->size(), 1u);
    EXPECT_EQ(!(*read)[0].icon_rgba.empty(), c.has_picture) << c.icon;
  }
}

// --- content packages ------------------------------------------------------------------------

std::vector<uint8_t> Package(const char magic[4], uint32_t content_type) {
  std::vector<uint8_t> bytes(0xA000, 0x5A);
  std::copy(magic, magic + 4, bytes.begin());
  for (int i = 0; i < 4; ++i) bytes[0x344 + i] = uint8_t(content_type >> (24 - 8 * i));
  for (int i = 0; i < 4; ++i) bytes[0x360 + i] = uint8_t(kTitleId >> (24 - 8 * i));
  return bytes;
}

TEST(PresentContent, PackagesInstallUnderTheTitlesContentFolder) {
  TempFolder temp;
  KernelState state(temp.path() / "user");
  state.set_title_id(kTitleId);
  struct Case {
    const char* magic;
    uint32_t type;
    const char* file;
  };
  for (const Case& c : {Case{"LIVE", 0x00000002, "dlc_live"}, Case{"PIRS", 0x00000002, "dlc_pirs"},
                        Case{"CON ", 0x00000001, "save_con"}}) {
    const auto bytes = Package(c.magic, c.type);
    WriteBytes(temp.path() / "in" / c.file, bytes);
    EXPECT_EQ(state.content_manager().InstallContent(temp.path() / "in" / c.file), kStatusSuccess)
        << c.magic;
    const fs::path installed = temp.path() / "user" / "content" / "5E31A0C4" /
                               fmt::format("{:08X}", c.type) / c.file;
    EXPECT_EQ(ReadText(installed), std::string(bytes.begin(), bytes.end())) << c.magic;
  }
}

TEST(PresentContent, AnythingElseIsRefusedAndNothingIsWritten) {
  TempFolder temp;
  KernelState state(temp.path() / "user");
  state.set_title_id(kTitleId);
  auto short_package = Package("LIVE", 2);
  short_package.resize(0x900);
  WriteBytes(temp.path() / "in" / "xex", Package("XEX2", 2));
  WriteBytes(temp.path() / "in" / "short", short_package);
  WriteBytes(temp.path() / "in" / "lower", Package("live", 2));
  fs::create_directories(temp.path() / "in" / "folder");
  struct Case {
    const char* file;
    uint32_t status;
  };
  for (const Case& c : {Case{"xex", kStatusInvalidImageFormat}, Case{"short", kStatusInvalidImageFormat},
                        Case{"lower", kStatusInvalidImageFormat}, Case{"folder", kStatusNoSuchFile},
                        Case{"missing", kStatusNoSuchFile}}) {
    const uint32_t status = state.content_manager().InstallContent(temp.path() / "in" / c.file);
    EXPECT_EQ(status, c.status) << c.file;
    EXPECT_FALSE(Succeeded(status)) << c.file;
  }
  EXPECT_FALSE(fs::exists(temp.path() / "user" / "content"));
}

// --- the GPU plug-in loader ------------------------------------------------------------------

TEST(PresentGpuPlugin, LoadsTheStandInForTheBackEndsItServes) {
  struct Case {
    const char* name;
    const char* backend;
    bool loads;
  };
  const Case cases[] = {{"xenos", "any", true},      {"xenos", "vulkan", true},
                        {"xenos", "d3d12", false},   {"missing", "any", false},
                        {"../bin/xenos", "any", false}, {"", "any", false}};
  for (const Case& c : cases) {
    auto system = LoadGpuPlugin(c.name, c.backend);
    EXPECT_EQ(system != nullptr, c.loads) << c.name << " " << c.backend;
    if (system) {
      EXPECT_EQ(system->backend_name(), "vulkan");
    }
  }
}

TEST(PresentGpuPlugin, FileNamesInOrderOfPreference) {
  EXPECT_EQ(GpuPluginFileNames("xenos"),
            (std::vector<std::string>{"kitgpu-xenos.so", "kitgpu-xenosrd.so", "kitgpu-xenosd.so"}));
}

TEST(PresentGpuPlugin, ShaderStorageIsMadeUnderTheCacheRoot) {
  TempFolder temp;
  auto system = LoadGpuPlugin("xenos", "any");
  ASSERT_TRUE(system);
  system->InitializeShaderStorage(temp.path(), kTitleId, true);
  EXPECT_TRUE(fs::is_directory(temp.path() / "shaders" / "5E31A0C4"));
}

TEST(PresentGpuPlugin, TheStandInTakesTheRenderersSwitchAndHooks) {
  auto system = LoadGpuPlugin("xenos", "any");
  ASSERT_TRUE(system);
  EXPECT_TRUE(system->SetHostRendering(false));
  EXPECT_TRUE(system->SetSignalGate([](void*) {}, nullptr));
  EXPECT_TRUE(system->SetSwapCallback([](void*, uint64_t) {}, nullptr));
  EXPECT_TRUE(system->SetOcclusionQueryHook([](void*, uint32_t, uint64_t*) { return true; }, nullptr));
  // It has no command processor to count the guest's swaps.
  uint64_t issued = 0, executed = 0;
  EXPECT_FALSE(system->GetSwapCounters(&issued, &executed));
}

// --- key binds -------------------------------------------------------------------------------

TEST(PresentKeyBinds, KeyNames) {
  struct Case {
    const char* name;
    std::optional<int32_t> scan_code;
  };
  const Case cases[] = {{"F3", SDL_SCANCODE_F3},     {"F12", SDL_SCANCODE_F12},
                        {"Backtick", SDL_SCANCODE_GRAVE}, {"Q", SDL_SCANCODE_Q},
                        {"0", SDL_SCANCODE_0},       {"F13", std::nullopt},
                        {"f3", std::nullopt},        {"", std::nullopt}};
  for (const Case& c : cases) EXPECT_EQ(kit::ui::ScanCodeOfKeyName(c.name), c.scan_code) << c.name;
}

kit::ui::KeyEvent Key(int32_t scan_code, bool repeat = false) {
  kit::ui::KeyEvent e;
  e.scan_code = scan_code;
  e.repeat = repeat;
  return e;
}

TEST(PresentKeyBinds, PressRunsTheBindRepeatDoesNot) {
  int toggles = 0, other = 0;
  ASSERT_TRUE(kit::ui::RegisterBind("test_toggle", "F3", "Toggle", [&] { ++toggles; }, true));
  ASSERT_TRUE(kit::ui::RegisterBind("test_pass", "F7", "Pass", [&] { ++other; }, false));
  EXPECT_FALSE(kit::ui::RegisterBind("test_bad", "F99", "Bad", [] {}, true));
  EXPECT_TRUE(kit::ui::ProcessKeyEvent(Key(SDL_SCANCODE_F3)));
  EXPECT_FALSE(kit::ui::ProcessKeyEvent(Key(SDL_SCANCODE_F3, true)));
  EXPECT_FALSE(kit::ui::ProcessKeyEvent(Key(SDL_SCANCODE_F7))) << "runs but passes the key on";
  EXPECT_FALSE(kit::ui::ProcessKeyEvent(Key(SDL_SCANCODE_F5)));
  EXPECT_EQ(toggles, 1);
  EXPECT_EQ(other, 1);
  kit::ui::UnregisterBind("test_toggle");
  kit::ui::UnregisterBind("test_pass");
  EXPECT_FALSE(kit::ui::ProcessKeyEvent(Key(SDL_SCANCODE_F3)));
  EXPECT_EQ(toggles, 1);
}

TEST(PresentKeyBinds, ABindMayUnregisterItself) {
  int runs = 0;
  kit::ui::RegisterBind("test_once", "F4", "Once", [&] {
    ++runs;
    kit::ui::UnregisterBind("test_once");
  }, true);
  kit::ui::ProcessKeyEvent(Key(SDL_SCANCODE_F4));
  kit::ui::ProcessKeyEvent(Key(SDL_SCANCODE_F4));
  EXPECT_EQ(runs, 1);
}

// --- the settings overlay's reading ----------------------------------------------------------

TEST(PresentSettings, EntriesOfTheConfigurationFile) {
  TempFolder temp;
  std::ofstream(temp.path() / "veskara.toml") << "# comment\nlog_level = \"info\"\n[GPU]\ngpu_backend = \"any\"\nfullscreen = false\n";
  std::string error;
  const auto entries = kit::ui::SettingsDialog::ReadEntries(temp.path() / "veskara.toml", error);
  EXPECT_TRUE(error.empty()) << error;
  ASSERT_EQ(entries.size(), 3u);
  EXPECT_EQ(entries[0].section, "GPU");
  EXPECT_EQ(entries[0].key, "fullscreen");
  EXPECT_EQ(entries[0].value, "false");
  EXPECT_EQ(entries[2].section, "");
  EXPECT_EQ(entries[2].key, "log_level");
  EXPECT_EQ(entries[2].value, "'info'");
  std::ofstream(temp.path() / "broken.toml") << "a = = 1\n";
  EXPECT_TRUE(kit::ui::SettingsDialog::ReadEntries(temp.path() / "broken.toml", error).empty());
  EXPECT_NE(error.find("broken.toml"), std::string::npos);
}

}  // namespace

// --- input ------------------------------------------------------------------------------------

namespace {

using namespace kit::input;

class FakeDriver : public InputDriver {
 public:
  FakeDriver(uint32_t user, uint16_t* buttons) : user_(user), buttons_(buttons) {}
  uint32_t GetState(uint32_t user, X_INPUT_STATE& state) override {
    if (user != user_) return kInputDeviceNotConnected;
    state = X_INPUT_STATE{};
    state.gamepad.buttons = *buttons_;
    state.gamepad.thumb_lx = 1000;
    return kInputSuccess;
  }

 private:
  uint32_t user_;
  uint16_t* buttons_;
};

TEST(PresentInput, TheGameSeesNeutralControllersWhileInputIsNotItsOwn) {
  uint16_t buttons = kButtonA;
  InputSystem input;
  input.AddDriver(std::make_unique<FakeDriver>(0, &buttons));
  bool active = true, swallow = false;
  input.SetActiveCallback([&] { return active; });
  input.SetHostInputFilter([&](uint32_t, const X_INPUT_STATE&) { return swallow; });

  struct Case {
    const char* name;
    bool active, swallow, blocked;
    uint16_t game_sees;
  };
  const Case cases[] = {{"free", true, false, false, kButtonA},
                        {"window inactive", false, false, false, 0},
                        {"filter swallows", true, true, false, 0},
                        {"blocked by the interface", true, false, true, 0}};
  for (const Case& c : cases) {
    active = c.active;
    swallow = c.swallow;
    if (c.blocked) input.AddUIInputBlocker();
    X_INPUT_STATE state;
    EXPECT_EQ(input.GetState(0, &state), kInputSuccess) << c.name;
    EXPECT_EQ(state.gamepad.buttons, c.game_sees) << c.name;
    X_INPUT_STATE ui_state;
    EXPECT_EQ(input.GetStateForUI(0, &ui_state), kInputSuccess) << c.name;
    EXPECT_EQ(ui_state.gamepad.buttons, kButtonA) << c.name << ": the interface always sees it";
    if (c.blocked) input.RemoveUIInputBlocker();
  }
  X_INPUT_STATE state;
  EXPECT_EQ(input.GetState(1, &state), kInputDeviceNotConnected);
  EXPECT_EQ(input.GetState(7, &state), kInputDeviceNotConnected);
}

TEST(PresentInput, PacketNumberChangesWithTheState) {
  uint16_t buttons = 0;
  InputSystem input;
  input.AddDriver(std::make_unique<FakeDriver>(0, &buttons));
  X_INPUT_STATE a, b, c;
  input.GetState(0, &a);
  input.GetState(0, &b);
  buttons = kButtonB;
  input.GetState(0, &c);
  EXPECT_EQ(a.packet_number, b.packet_number);
  EXPECT_NE(b.packet_number, c.packet_number);
}

TEST(PresentInput, DefaultSystemWithoutControllersHasNoUsers) {
  setenv("SDL_VIDEODRIVER", "dummy", 1);
  ASSERT_EQ(SDL_Init(SDL_INIT_EVENTS), 0);
  auto input = CreateDefaultInputSystem(true);
  X_INPUT_STATE state;
  // No window attached: the keyboard serves nobody; no game controller is plugged in here.
  EXPECT_EQ(input->GetState(0, &state), kInputDeviceNotConnected);
  input.reset();
  SDL_Quit();
}

// --- audio -----------------------------------------------------------------------------------

TEST(PresentAudio, QueuesStereoFramesToTheOutput) {
  setenv("SDL_AUDIODRIVER", "dummy", 1);
  auto audio = kit::audio::sdl::SDLAudioSystem::Create();
  const std::vector<float> frames(2 * 480, 0.25f);
  EXPECT_FALSE(audio->Submit(frames)) << "not set up yet";
  ASSERT_EQ(audio->Setup(), kit::system::kStatusSuccess);
  EXPECT_EQ(audio->sample_rate(), 48000u);
  EXPECT_TRUE(audio->Submit(frames));
  EXPECT_FALSE(audio->Submit(std::span(frames).first(3))) << "half a frame";
  audio->Shutdown();
  EXPECT_FALSE(audio->Submit(frames));
  SDL_Quit();
}

}  // namespace

// --- achievements in the executable image ----------------------------------------------------

namespace {

TEST(PresentXexResources, TheTitlesAchievementsComeFromItsImage) {
  kit::testing::XexLayout image;
  image.title_id = kTitleId;
  const auto xdbf = SampleXdbf();
  const auto file = kit::test::BuildXexWithAchievements(image, xdbf);
  const auto resources = ReadXexResources(file);
  ASSERT_EQ(resources.size(), 1u);
  EXPECT_EQ(resources[0].name, "5E31A0C4");
  EXPECT_EQ(resources[0].address, image.load_address);

  kit::memory::GuestSpace space;
  std::memcpy(kit::memory::HostAddress(space.base(), image.load_address), xdbf.data(), xdbf.size());
  const uint32_t image_size = 0x10000;
  const auto set = ReadTitleAchievements(file, space.base(), kTitleId, image.load_address, image_size);
  ASSERT_TRUE(set);
  EXPECT_EQ(set->achievements.size(), 2u);
  EXPECT_FALSE(ReadTitleAchievements(file, space.base(), 0x12345678, image.load_address, image_size))
      << "another title's name";
  const auto too_long = kit::test::BuildXexWithAchievements(image, xdbf, image_size + 1);
  EXPECT_FALSE(ReadTitleAchievements(too_long, space.base(), kTitleId, image.load_address, image_size))
      << "a resource reaching outside the image";
  EXPECT_TRUE(ReadXexResources(kit::testing::BuildXex(image)).empty());
  EXPECT_TRUE(ReadXexResources(std::vector<uint8_t>{'X', 'E', 'X', '2'}).empty());
}

}  // namespace

// --- the exit waiter and the console's lines -------------------------------------------------

namespace {

struct CapturedCore {
  std::shared_ptr<kit::LogCaptureSink> sink = std::make_shared<kit::LogCaptureSink>();
  CapturedCore() {
    sink->set_pattern("%v");
    kit::RegisterLogCategory("core")->set_level(spdlog::level::info);
    kit::AddSink(sink);
  }
  std::vector<std::string> Lines() { return kit::ui::ConsoleDialog::CapturedLines(*sink); }
};

TEST(PresentExitWaiter, LogsTheExitThenQuitsUnlessClosing) {
  CapturedCore capture;
  for (const bool closing : {false, true}) {
    kit::memory::GuestSpace space;
    kit::runtime::SetFunction(kEntry, &ReturningEntry);
    g_release_entry = true;
    object_ref<XThread> thread(new XThread(space.base(), kEntry, 0));
    std::mutex mutex;
    std::vector<std::string> order;
    ExitWaiterHooks hooks;
    hooks.on_guest_thread_exit = [&](XThread& t) {
      std::lock_guard lock(mutex);
      order.push_back(t.exited() ? "exit" : "exit before the end");
      kit::RegisterLogCategory("core")->info("title exited");
    };
    hooks.closing = [&] { return closing; };
    hooks.post_quit = [&] {
      std::lock_guard lock(mutex);
      order.push_back("quit");
    };
    thread->Resume();
    std::thread waiter = StartExitWaiter(object_ref<XThread>::Retained(thread.get()), hooks);
    waiter.join();
    const std::vector<std::string> expected =
        closing ? std::vector<std::string>{"exit"} : std::vector<std::string>{"exit", "quit"};
    EXPECT_EQ(order, expected);
    const auto lines = capture.Lines();
    ASSERT_GE(lines.size(), 2u);
    EXPECT_EQ(lines[lines.size() - 2], "title exited");
    EXPECT_EQ(lines.back(), "Execution complete");
    thread.reset();
    kit::runtime::SetFunction(kEntry, nullptr);
  }
}

TEST(PresentConsole, CapturedLinesOldestFirstAlsoAfterTheRingWraps) {
  auto sink = std::make_shared<kit::LogCaptureSink>();
  sink->set_pattern("%v");
  spdlog::logger logger("console_test", sink);
  logger.info("first");
  logger.info("second");
  EXPECT_EQ(kit::ui::ConsoleDialog::CapturedLines(*sink),
            (std::vector<std::string>{"first", "second"}));
  for (size_t i = 0; i < kit::LogCaptureSink::kCapacity; ++i) logger.info("line {}", i);
  const auto lines = kit::ui::ConsoleDialog::CapturedLines(*sink);
  ASSERT_EQ(lines.size(), kit::LogCaptureSink::kCapacity);
  EXPECT_EQ(lines.front(), "line 0");
  EXPECT_EQ(lines.back(), fmt::format("line {}", kit::LogCaptureSink::kCapacity - 1));
}

}  // namespace
