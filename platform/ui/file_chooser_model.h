// What the open-file chooser shows and does, apart from drawing: the folder being looked at, its
// sub-folders and the files that match the chosen type, and the path the user types. Paths are
// taken relative to the folder shown, never to the process's current directory, which the
// chooser leaves alone.
#pragma once

#include <string>
#include <vector>

#include "platform/ui/dialog_service.h"

namespace velmora::platform {

// True when a file name matches one of the ';'-separated patterns ("*.mp4;*.avi"), ignoring
// letter case; "*.*" matches every name.
bool MatchesFilePatterns(const std::string& name, const std::string& patterns);

class FileChooserModel {
 public:
  struct Entry {
    std::string name;
    bool folder = false;
  };
  enum class Outcome { kNothing, kNavigated, kChosen, kNotFound };

  explicit FileChooserModel(OpenFileRequest request);

  // Shows a folder; false (nothing changed) when it cannot be read.
  bool Navigate(const std::string& folder);
  // The parent of the folder shown.
  bool Up();
  // The filter (1-based, as the request counts) and the next one, wrapping around.
  void SetFilterIndex(int index);
  void NextFilter();
  // Sub-folders first, then the matching files, each sorted by name; hidden entries left out.
  const std::vector<Entry>& entries() const { return entries_; }
  const std::string& folder() const { return folder_; }
  int filter_index() const { return filter_index_; }
  const OpenFileRequest& request() const { return request_; }

  // Selection in the list; a selected file's name goes into the path field.
  void Select(int index);
  void MoveSelection(int delta);
  int selected() const { return selected_; }

  std::string& path_field() { return path_field_; }
  // Enter: the typed path when there is one, else the selected entry. A folder is opened, an
  // existing file is chosen (chosen() is its full path); a missing one is reported.
  Outcome Submit();
  const std::string& chosen() const { return chosen_; }
  const std::string& error() const { return error_; }

 private:
  std::string Resolve(const std::string& typed) const;
  Outcome Accept(const std::string& path);
  void Reload();

  OpenFileRequest request_;
  int filter_index_ = 1;
  std::string folder_;
  std::vector<Entry> entries_;
  int selected_ = -1;
  std::string path_field_;
  std::string chosen_;
  std::string error_;
};

}  // namespace velmora::platform
