// The layers hold: every `#include "..."` of every source file under a layer's folders is read and
// checked against the folders that layer must not reach. The tree is walked, so new folders and
// files are checked as they appear.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <optional>
#include <regex>
#include <string>
#include <string_view>
#include <vector>

namespace {

namespace fs = std::filesystem;

struct Boundary {
  std::string_view from;  // files whose path starts with this
  std::string_view to;    // may not include a path starting with this
};

// The platform layer is below everything; the protocol layer below the SDK; the SDK below the
// skin, the dialogs and the program; base below the dialogs and the program, and the dialogs
// below the program; the test receiver reads the wire on its own; the flows on the main window
// do not see the window itself.
constexpr Boundary kBoundaries[] = {
    {"platform/", "JXSClientSDK/"},
    {"platform/", "skin/"},
    {"platform/", "base/"},
    {"platform/", "dialogs/"},
    {"platform/", "app/"},
    {"JXSClientSDK/JXPClient/", "JXSClientSDK/JXSClient"},
    {"JXSClientSDK/JXSClient", "skin/"},
    {"JXSClientSDK/JXSClient", "dialogs/"},
    {"JXSClientSDK/JXSClient", "app/"},
    {"tools/test-receiver/", "JXSClientSDK/"},
    {"tools/receiver-image/", "JXSClientSDK/"},
    {"skin/", "app/"},
    {"base/", "JXSClientSDK/"},
    {"base/", "skin/"},
    {"base/", "dialogs/"},
    {"base/", "app/"},
    {"dialogs/", "app/"},
    // The flows built on the main window reach it through their hosts only.
    {"app/system_menu/", "app/main_window/CQZinMainDlg.h"},
    {"app/login/", "app/main_window/CQZinMainDlg.h"},
    {"app/receiver_search/", "app/main_window/CQZinMainDlg.h"},
};

bool StartsWith(std::string_view text, std::string_view prefix) {
  return text.substr(0, prefix.size()) == prefix;
}

// The included file relative to the tree: beside the including file when the name says so or the
// file is there, else from the top of the tree, as the build's include path finds it.
std::string Resolve(const fs::path& root, std::string_view file, std::string_view include) {
  const fs::path beside = (fs::path(file).parent_path() / include).lexically_normal();
  if (StartsWith(include, "./") || StartsWith(include, "../") || fs::exists(root / beside))
    return beside.generic_string();
  return fs::path(include).lexically_normal().generic_string();
}

// The boundary that `file` including `target` (both relative to the tree) crosses, if any.
std::optional<Boundary> Crossed(std::string_view file, std::string_view target) {
  for (const Boundary& b : kBoundaries)
    if (StartsWith(file, b.from) && StartsWith(target, b.to))
      return b;
  return std::nullopt;
}

std::vector<std::string> QuotedIncludes(const fs::path& path) {
  static const std::regex kInclude(R"re(^\s*#\s*include\s*"([^"]+)")re");
  std::vector<std::string> includes;
  std::ifstream in(path);
  std::string line;
  std::smatch match;
  while (std::getline(in, line))
    if (std::regex_search(line, match, kInclude))
      includes.push_back(match[1]);
  return includes;
}

bool IsSource(const fs::path& path) {
  static const std::string_view kExtensions[] = {".h", ".hpp", ".c", ".cc", ".cpp", ".inc"};
  const std::string extension = path.extension().string();
  for (std::string_view e : kExtensions)
    if (extension == e)
      return true;
  return false;
}

TEST(IncludeBoundariesTest, CrossingsAreFoundAndLayersBelowAreAllowed) {
  const fs::path root = VELMORA_SOURCE_DIR;
  struct Case {
    const char* file;
    const char* include;
    bool crosses;
  };
  const Case cases[] = {
      // The encoder loaders once derived from the protocol layer's error record.
      {"platform/codec/picpack_encoder.h", "JXSClientSDK/JXPClient/QZErrorHandler.h", true},
      {"platform/codec/picpack_encoder.h", "../../JXSClientSDK/JXPClient/QZErrorHandler.h", true},
      {"platform/ui/window.cpp", "skin/CQZButton.h", true},
      {"platform/new_folder/a.cpp", "app/settings/main_settings.h", true},
      {"JXSClientSDK/JXPClient/CmdClient.cpp", "JXSClientSDK/JXSClientWire/IbWire.h", true},
      {"JXSClientSDK/JXSClientMedia/WBLStream.cpp", "dialogs/common_dialog/a.h", true},
      {"tools/test-receiver/receiver.cpp", "JXSClientSDK/JXPClient/Logger.h", true},
      {"tools/receiver-image/a.cpp", "JXSClientSDK/JXSClientWire/IbWire.h", true},
      {"skin/CQZButton.cpp", "app/main_window/main_window.h", true},
      {"app/system_menu/a.cpp", "app/main_window/CQZinMainDlg.h", true},
      {"app/login/login_flows.cpp", "app/main_window/CQZinMainDlg.h", true},
      {"app/receiver_search/reconnection.cpp", "../main_window/CQZinMainDlg.h", true},
      {"app/system_menu/a.cpp", "app/main_window/common_dialogs.h", false},
      // The common dialog once read the program's settings and version code.
      {"dialogs/common_dialog/CQZCommonDlg.cpp", "app/settings/main_settings.h", true},
      {"dialogs/profile_store/profile_file.cpp", "../../app/settings/main_settings.h", true},
      {"base/data_folder/data_folder.cpp", "dialogs/profile_store/profile_file.h", true},
      {"base/system_info/os_version_code.h", "skin/CQZin.h", true},
      {"JXSClientSDK/JXSClient/IBClient.h", "platform/codec/picpack_encoder.h", false},
      {"JXSClientSDK/JXSClient/JXSClient.h", "JXSClientSDK/JXPClient/CmdClient.h", false},
      {"app/settings/logs.cpp", "JXSClientSDK/JXPClient/Logger.h", false},
      {"dialogs/common_dialog/a.cpp", "skin/CQZButton.h", false},
      {"dialogs/common_dialog/a.cpp", "base/system_info/os_version_code.h", false},
      {"app/settings/main_settings.h", "base/data_folder/settings_file.h", false},
      {"app/main_window/a.cpp", "dialogs/common_dialog/CQZCommonDlg.h", false},
      {"base/data_folder/data_folder.h", "platform/system/registry.h", false},
      {"tools/sdk-sample/main.cpp", "JXSClientSDK/JXSClient/JXSClient.h", false},
      {"platform/codec/picpack_encoder.cpp", "platform/codec/picpack_encoder.h", false},
  };
  for (const Case& c : cases)
    EXPECT_EQ(Crossed(c.file, Resolve(root, c.file, c.include)).has_value(), c.crosses)
        << c.file << " includes " << c.include;
}

TEST(IncludeBoundariesTest, NoSourceFileIncludesAcrossABoundary) {
  const fs::path root = VELMORA_SOURCE_DIR;
  std::vector<std::string_view> folders;
  for (const Boundary& b : kBoundaries) {
    const std::string_view top = b.from.substr(0, b.from.find('/'));
    if (std::find(folders.begin(), folders.end(), top) == folders.end())
      folders.push_back(top);
  }
  int files = 0;
  std::string crossings;
  for (std::string_view folder : folders) {
    if (!fs::is_directory(root / folder))
      continue;
    for (const auto& entry : fs::recursive_directory_iterator(root / folder)) {
      if (!entry.is_regular_file() || !IsSource(entry.path()))
        continue;
      ++files;
      const std::string file = entry.path().lexically_relative(root).generic_string();
      for (const std::string& include : QuotedIncludes(entry.path())) {
        const std::string target = Resolve(root, file, include);
        if (const auto b = Crossed(file, target))
          crossings += "\n  " + file + " includes \"" + include + "\" (" + std::string(b->from) +
                       " must not include " + std::string(b->to) + ")";
      }
    }
  }
  EXPECT_GT(files, 100) << "the tree was not found at " << root;
  EXPECT_TRUE(crossings.empty()) << "includes across a layer boundary:" << crossings;
}

}  // namespace
