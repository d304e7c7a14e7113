// The program's open-file chooser: type filters, the folder listing, paths typed relative to the
// folder shown (never to the process's current directory), and the window used by keys alone.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "platform/ui/built_in_dialogs.h"
#include "platform/ui/file_chooser_model.h"
#include "platform/ui/file_chooser_window.h"
#include "tests/support/temp_dir.h"
#include "tests/ui/ui_test_support.h"

namespace velmora::platform {
namespace {

namespace fs = std::filesystem;
using Outcome = FileChooserModel::Outcome;

// Patterns are separated by semicolons and must fit the whole name, so "*.mp4" does not match
// "clip.mp4.txt". "*.*" also matches a name without a dot. An empty part between semicolons is
// skipped, but an empty list matches nothing.
TEST(FilePatterns, MatchByAnyPatternIgnoringLetterCase) {
  struct Case {
    const char* name;
    const char* patterns;
    bool matches;
  };
  const Case cases[] = {
      {"clip.mp4", "*.mp4;*.mkv", true}, {"CLIP.MP4", "*.mp4", true},
      {"song.mp3", "*.mp4;*.mp3", true}, {"notes.txt", "*.mp4;*.mp3", false},
      {"README", "*.*", true},           {"clip.mp4.txt", "*.mp4", false},
      {"clip.mp4", ";*.mp4", true},      {"clip.mp4", "", false},
  };
  for (const Case& c : cases)
    EXPECT_EQ(MatchesFilePatterns(c.name, c.patterns), c.matches) << c.name << " " << c.patterns;
}

// The first filter is the one in use when a chooser opens. Its patterns cover two of the visible
// files in the test folder, so switching to the second makes a difference.
OpenFileRequest MediaRequest() {
  OpenFileRequest request;
  request.filters = {{"Media files", "*.mp4;*.mp3"}, {"All Files (*.*)", "*.*"}};
  return request;
}

class FileChooserTest : public ::testing::Test {
 protected:
  // Builds a fresh tree for each test. Folders come first because an ofstream does not create the
  // folder its file goes in. Mixed letter case and names with a leading dot are there to test
  // matching and hiding.
  FileChooserTest() {
    for (const char* folder : {"b_folder", "A_folder", ".hidden"})
      fs::create_directories(root() / folder);
    for (const char* file : {"clip.MP4", "song.mp3", "notes.txt", ".secret.mp4", "A_folder/in.mp4"})
      std::ofstream(root() / file) << "x";
  }
  fs::path root() const { return dir_.path(); }
  // Marks folders with a trailing slash, so a single comparison checks the order, the names and
  // which entries are folders.
  static std::vector<std::string> Names(const FileChooserModel& model) {
    std::vector<std::string> names;
    for (const auto& e : model.entries())
      names.push_back(e.folder ? e.name + "/" : e.name);
    return names;
  }

 private:
  velmora::testing::TempDir dir_;
};

TEST_F(FileChooserTest, ListsFoldersThenFilesOfTheChosenType) {
  FileChooserModel model(MediaRequest());
  ASSERT_TRUE(model.Navigate(root().string()));
  EXPECT_EQ(Names(model),
            (std::vector<std::string>{"A_folder/", "b_folder/", "clip.MP4", "song.mp3"}));
  model.NextFilter();
  // The index counts from 1, so the first filter is 1 and the second 2.
  EXPECT_EQ(model.filter_index(), 2);
  // Even "*.*" leaves out the names that start with a dot; only notes.txt is added.
  EXPECT_EQ(Names(model), (std::vector<std::string>{"A_folder/", "b_folder/", "clip.MP4",
                                                    "notes.txt", "song.mp3"}));
  model.NextFilter();
  EXPECT_EQ(model.filter_index(), 1) << "wraps around";
  EXPECT_FALSE(model.Navigate((root() / "missing").string()));
  EXPECT_EQ(model.folder(), root().string()) << "a folder that cannot be read changes nothing";
}

TEST_F(FileChooserTest, TypedPathsAreTakenAgainstTheFolderShown) {
  // Remembered so that the last check can show that neither navigating nor submitting moved the
  // process.
  const fs::path cwd = fs::current_path();
  FileChooserModel model(MediaRequest());
  ASSERT_TRUE(model.Navigate((root() / "A_folder").string()));
  // Taken from A_folder, this gives notes.txt in the root. The result is compared without "..", so
  // the path must come out normalised.
  model.path_field() = "../notes.txt";
  EXPECT_EQ(model.Submit(), Outcome::kChosen) << "a typed name needs no filter match";
  EXPECT_EQ(model.chosen(), (root() / "notes.txt").string());

  // Still relative to A_folder, since choosing a file did not change the folder shown.
  model.path_field() = "../b_folder";
  EXPECT_EQ(model.Submit(), Outcome::kNavigated);
  EXPECT_EQ(model.folder(), (root() / "b_folder").string());
  EXPECT_TRUE(model.path_field().empty());

  model.path_field() = "nothing.mp4";
  EXPECT_EQ(model.Submit(), Outcome::kNotFound);
  EXPECT_NE(model.error().find("nothing.mp4"), std::string::npos);

  // A full path is taken as it is, although the folder shown is b_folder.
  model.path_field() = (root() / "song.mp3").string();
  EXPECT_EQ(model.Submit(), Outcome::kChosen);
  EXPECT_EQ(model.chosen(), (root() / "song.mp3").string());
  EXPECT_EQ(fs::current_path(), cwd) << "the current directory is never changed";
}

TEST_F(FileChooserTest, KeysAloneOpenAFolderGoBackAndTakeAFile) {
  // Constructed before the chooser, whose window needs the headless system to exist.
  testing::HeadlessUi ui;
  FileChooserWindow chooser(MediaRequest());
  ASSERT_TRUE(chooser.Open(Hwnd{}, root().string()));
  ui.Pump();
  // Typed without a click, so the path field must have the keyboard as soon as the chooser opens.
  ui.backend().TypeText("A_folder");
  ui.backend().KeyDown(VK_RETURN);
  ui.Pump();
  EXPECT_EQ(chooser.model().folder(), (root() / "A_folder").string());
  ui.backend().TypeText("\b");  // Backspace in an empty field: up a folder
  ui.Pump();
  EXPECT_EQ(chooser.model().folder(), root().string());
  // The list reads A_folder, b_folder, clip.MP4. Two steps reach the third entry, so the first was
  // already the current one.
  ui.backend().KeyDown(VK_DOWN);
  ui.backend().KeyDown(VK_DOWN);
  ui.Pump();
  EXPECT_EQ(chooser.model().path_field(), "clip.MP4") << "the selected file's name is taken";
  // Moving to a file only fills in the field; Enter is what ends the chooser.
  EXPECT_FALSE(chooser.done());
  ui.backend().KeyDown(VK_RETURN);
  ui.Pump();
  ASSERT_TRUE(chooser.done());
  EXPECT_EQ(chooser.result(), (root() / "clip.MP4").string());
}

TEST_F(FileChooserTest, ServiceStartsTheNextChoiceWhereTheLastOneEnded) {
  testing::HeadlessUi ui;
  BuiltInDialogService service;
  // Keys typed once the chooser runs its loop: a message posted before it is handled inside.
  testing::RecordingWindow typist;
  CreateParams params;
  params.rect = {0, 0, 10, 10};
  ASSERT_TRUE(typist.Create(params));
  std::string keys;
  // Reads keys by reference when the message arrives, so each choice can type something different.
  // The input goes to whichever window has the focus, which by then is the chooser.
  typist.handler = [&](uint32_t message, WParam, LParam) -> std::optional<LResult> {
    if (message != WM_APP)
      return std::nullopt;
    ui.backend().TypeText(keys);
    ui.backend().KeyDown(VK_RETURN);
    ui.backend().KeyDown(VK_ESCAPE);  // ends a chooser the Enter left open
    return 0;
  };
  // The order matters: the text is set and the message posted before the blocking call, because
  // nothing after that call runs until the chooser has closed.
  const auto choose = [&](const std::string& typed) {
    keys = typed;
    PostMessage(typist.hwnd(), WM_APP);
    auto chosen = service.ChooseOpenFile(Hwnd{}, MediaRequest());
    ui.Pump();  // the Esc an Enter made needless goes nowhere
    return chosen;
  };
  EXPECT_EQ(choose((root() / "A_folder" / "in.mp4").string()),
            (root() / "A_folder" / "in.mp4").string());
  // The bare name resolves only if the service kept A_folder from the choice before, since the
  // request itself names no folder.
  EXPECT_EQ(choose("in.mp4"), (root() / "A_folder" / "in.mp4").string())
      << "opened in the folder of the last file";
  // Enter finds no such file and leaves the chooser open, so the Esc that follows ends it without
  // a result.
  EXPECT_EQ(choose("missing.mp4"), std::nullopt) << "Esc cancels";
  // A cancelled choice does not lose the remembered folder.
  EXPECT_EQ(choose("in.mp4"), (root() / "A_folder" / "in.mp4").string());
}

}  // namespace
}  // namespace velmora::platform
