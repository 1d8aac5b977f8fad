// The launcher's own file and folder chooser without a window: what a folder lists, how rows are
// entered and chosen, and how a request is answered exactly once.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <memory>

#include "file_picker.h"
#include "platform/file_chooser.h"
#include "test_folder.h"

namespace launcher {
namespace {

namespace fs = std::filesystem;
using test::TestFolder;
using test::WriteFile;

std::vector<std::string> Names(const std::vector<PickerEntry>& entries) {
  std::vector<std::string> names;
  for (const PickerEntry& e : entries) names.push_back((e.folder ? "/" : "") + e.name);
  return names;
}

// A folder of subfolders, a link to one, hidden entries and files of several kinds.
void WriteSampleFolder(const fs::path& root) {
  fs::create_directories(root / "b_games");
  fs::create_directories(root / "A_images" / "inner");
  fs::create_directories(root / ".cache");
  fs::create_directory_symlink(root / "b_games", root / "linked");
  fs::create_symlink(root / "missing", root / "dangling.iso");
  WriteFile(root / "veskara.ISO", "x");
  WriteFile(root / "other.iso", "x");
  WriteFile(root / ".hidden.iso", "x");
  WriteFile(root / "notes.txt", "x");
  WriteFile(root / "iso", "x");
  WriteFile(root / "archive.iso.zip", "x");
}

TEST(FilePickerFolder, ListsFoldersThenMatchingFilesEachByName) {
  TestFolder folder;
  WriteSampleFolder(folder.path());
  struct Case {
    bool foldersOnly;
    const char* pattern;
    std::vector<std::string> expected;
  };
  const Case cases[] = {
      {false, "iso", {"/A_images", "/b_games", "/linked", "other.iso", "veskara.ISO"}},
      {true, "iso", {"/A_images", "/b_games", "/linked"}},
      {false, "", {"/A_images", "/b_games", "/linked"}},
      {false, "txt", {"/A_images", "/b_games", "/linked", "notes.txt"}},
      // Several extensions, separated by semicolons; empty pieces match nothing.
      {false, "txt;;zip", {"/A_images", "/b_games", "/linked", "archive.iso.zip", "notes.txt"}},
      {false, ";iso;", {"/A_images", "/b_games", "/linked", "other.iso", "veskara.ISO"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.pattern);
    std::error_code error;
    EXPECT_EQ(Names(ListPickerFolder(folder.path(), c.foldersOnly, c.pattern, error)), c.expected);
    EXPECT_FALSE(error);
  }
}

TEST(FilePickerFolder, AFolderThatCannotBeReadReportsAnError) {
  TestFolder folder;
  std::error_code error;
  EXPECT_TRUE(ListPickerFolder(folder.path() / "absent", false, "iso", error).empty());
  EXPECT_TRUE(error);
  WriteFile(folder.path() / "file.iso", "x");
  EXPECT_TRUE(ListPickerFolder(folder.path() / "file.iso", false, "iso", error).empty());
  EXPECT_TRUE(error);
}

// Records every answer a request gets.
struct Answers {
  std::vector<std::optional<std::string>> got;
  std::function<void(std::optional<std::string>)> Callback() {
    return [this](std::optional<std::string> path) { got.push_back(std::move(path)); };
  }
};

TEST(FilePicker, EntersFoldersAndChoosesAFileOnce) {
  TestFolder folder;
  WriteSampleFolder(folder.path());
  WriteFile(folder.path() / "A_images" / "disc.iso", "x");
  Answers answers;
  FilePicker picker;
  picker.Open({false, "Xbox 360 disc image", "iso", answers.Callback()}, folder.path());
  ASSERT_TRUE(picker.IsOpen());
  EXPECT_EQ(picker.Folder(), folder.path());
  picker.Activate(0);  // A_images
  EXPECT_EQ(picker.Folder(), folder.path() / "A_images");
  EXPECT_EQ(Names(picker.Entries()), (std::vector<std::string>{"/inner", "disc.iso"}));
  picker.EnterParent();
  EXPECT_EQ(picker.Folder(), folder.path());
  picker.Activate(0);
  picker.Activate(1);  // disc.iso
  EXPECT_FALSE(picker.IsOpen());
  ASSERT_EQ(answers.got.size(), 1u);
  EXPECT_EQ(answers.got[0], (folder.path() / "A_images" / "disc.iso").string());
  picker.Cancel();  // closed: nobody hears of it
  picker.Activate(0);
  EXPECT_EQ(answers.got.size(), 1u);

  // The next request opens where the last choice was made.
  Answers next;
  picker.Open({false, "Xbox 360 disc image", "iso", next.Callback()}, "/");
  EXPECT_EQ(picker.Folder(), folder.path() / "A_images");
  picker.Cancel();
  EXPECT_EQ(next.got, (std::vector<std::optional<std::string>>{std::nullopt}));
}

TEST(FilePicker, ChoosesTheFolderShownAndKeepsItsFolderWhenAnotherCannotBeRead) {
  TestFolder folder;
  WriteSampleFolder(folder.path());
  Answers answers;
  FilePicker picker;
  picker.Open({true, {}, {}, answers.Callback()}, folder.path() / "b_games");
  EXPECT_FALSE(picker.EnterFolder(folder.path() / "absent"));
  EXPECT_EQ(picker.Folder(), folder.path() / "b_games");
  picker.EnterParent();
  EXPECT_EQ(Names(picker.Entries()), (std::vector<std::string>{"/A_images", "/b_games", "/linked"}));
  picker.ChooseCurrentFolder();
  EXPECT_EQ(answers.got, (std::vector<std::optional<std::string>>{folder.path().string()}));
}

TEST(FilePicker, OpensAtTheRootWhenTheStartCannotBeReadAndStopsThere) {
  TestFolder folder;
  Answers answers;
  FilePicker picker;
  picker.Open({true, {}, {}, answers.Callback()}, folder.path() / "absent");
  EXPECT_EQ(picker.Folder(), fs::path("/"));
  picker.EnterParent();
  EXPECT_EQ(picker.Folder(), fs::path("/"));
  // A new request while one is open cancels the first.
  Answers second;
  picker.Open({true, {}, {}, second.Callback()}, folder.path());
  EXPECT_EQ(answers.got, (std::vector<std::optional<std::string>>{std::nullopt}));
  EXPECT_TRUE(second.got.empty());
}

TEST(FileChooserRequests, ASecondRequestCancelsTheOneWaiting) {
  Answers first, second;
  platform::ShowOpenFileDialog("Xbox 360 disc image", "iso", first.Callback());
  platform::ShowOpenFolderDialog(second.Callback());
  EXPECT_EQ(first.got, (std::vector<std::optional<std::string>>{std::nullopt}));
  std::optional<platform::ChooserRequest> request = platform::TakeChooserRequest();
  ASSERT_TRUE(request);
  EXPECT_TRUE(request->folder);
  EXPECT_FALSE(platform::TakeChooserRequest());
  request->answer("/tmp");
  EXPECT_EQ(second.got, (std::vector<std::optional<std::string>>{"/tmp"}));
}

}  // namespace
}  // namespace launcher
