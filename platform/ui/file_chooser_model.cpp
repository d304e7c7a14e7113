/*
 * Holds the state of an open-file chooser and reads folders for it. Navigate checks a folder
 * before making it current, and Reload then rebuilds the filtered, sorted entries. Submit turns
 * the typed path or the selected entry into a full path, which Accept either opens as a folder or
 * stores as the chosen file. Failures are described in error_.
 */
#include "platform/ui/file_chooser_model.h"

#include <fnmatch.h>

#include <algorithm>
#include <filesystem>
#include <system_error>

namespace velmora::platform {
namespace {

namespace fs = std::filesystem;

// Changes ASCII letters only, so the bytes of multi-byte UTF-8 characters stay intact.
std::string Lower(std::string text) {
  for (char& c : text)
    c = static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
  return text;
}

bool NameLess(const std::string& a, const std::string& b) {
  const std::string la = Lower(a), lb = Lower(b);
  // Names that differ only in case are ordered by their bytes, "A" before "a", which keeps the
  // sort order definite.
  return la != lb ? la < lb : a < b;
}

}  // namespace

bool MatchesFilePatterns(const std::string& name, const std::string& patterns) {
  size_t start = 0;
  // For "*.mp4;*.avi" the pieces start at 0 and 6; start then becomes 12, past the size of 11, and
  // the loop ends.
  while (start <= patterns.size()) {
    size_t end = patterns.find(';', start);
    if (end == std::string::npos)
      end = patterns.size();
    const std::string pattern = patterns.substr(start, end - start);
    // Handled apart because fnmatch would require a dot for "*.*" and reject a name such as
    // README.
    if (pattern == "*.*" || pattern == "*")
      return true;
    if (!pattern.empty() && ::fnmatch(pattern.c_str(), name.c_str(), FNM_CASEFOLD) == 0)
      return true;
    start = end + 1;
  }
  return false;
}

FileChooserModel::FileChooserModel(OpenFileRequest request) : request_(std::move(request)) {
  // Brings the requested index into range; no folder is set yet, so nothing is read.
  SetFilterIndex(request_.filter_index);
}

bool FileChooserModel::Navigate(const std::string& folder) {
  std::error_code error;
  const fs::path path = fs::weakly_canonical(fs::path(folder), error);
  if (error || !fs::is_directory(path, error)) {
    error_ = "Cannot open the folder " + folder;
    return false;
  }
  // A directory may exist and still refuse to be listed. Opening it here finds that out before the
  // current folder is replaced.
  fs::directory_iterator probe(path, error);
  if (error) {
    error_ = "Cannot open the folder " + folder + ": " + error.message();
    return false;
  }
  folder_ = path.string();
  error_.clear();
  path_field_.clear();
  Reload();
  return true;
}

bool FileChooserModel::Up() {
  // The parent of "/" is "/" itself, hence the comparison below.
  const fs::path parent = fs::path(folder_).parent_path();
  return !parent.empty() && parent != fs::path(folder_) && Navigate(parent.string());
}

void FileChooserModel::SetFilterIndex(int index) {
  const int count = static_cast<int>(request_.filters.size());
  // With 3 filters, 0 becomes 1 and 9 becomes 3. No filters is a separate case, as clamp needs a
  // lower bound no greater than the upper.
  filter_index_ = count == 0 ? 1 : std::clamp(index, 1, count);
  if (!folder_.empty())
    Reload();
}

void FileChooserModel::NextFilter() {
  const int count = static_cast<int>(request_.filters.size());
  // With 3 filters, 1 goes to 2 and 3 goes back to 1.
  SetFilterIndex(count == 0 ? 1 : filter_index_ % count + 1);
}

void FileChooserModel::Reload() {
  std::vector<Entry> folders, files;
  const std::string patterns =
      request_.filters.empty() ? std::string("*.*") : request_.filters[filter_index_ - 1].patterns;
  std::error_code error;
  // A read error ends the loop but keeps the entries gathered so far.
  for (fs::directory_iterator it(folder_, error), end; !error && it != end; it.increment(error)) {
    const std::string name = it->path().filename().string();
    if (name.empty() || name.front() == '.')
      continue;
    std::error_code kind_error;
    // An entry whose kind cannot be determined is treated as a file and filtered by name.
    if (it->is_directory(kind_error)) {
      folders.push_back({name, true});
    } else if (MatchesFilePatterns(name, patterns)) {
      files.push_back({name, false});
    }
  }
  const auto by_name = [](const Entry& a, const Entry& b) { return NameLess(a.name, b.name); };
  std::sort(folders.begin(), folders.end(), by_name);
  std::sort(files.begin(), files.end(), by_name);
  entries_ = std::move(folders);
  entries_.insert(entries_.end(), files.begin(), files.end());
  selected_ = entries_.empty() ? -1 : 0;
}

void FileChooserModel::Select(int index) {
  if (index < 0 || index >= static_cast<int>(entries_.size()))
    return;
  selected_ = index;
  if (!entries_[index].folder)
    path_field_ = entries_[index].name;
}

void FileChooserModel::MoveSelection(int delta) {
  if (entries_.empty())
    return;
  const int last = static_cast<int>(entries_.size()) - 1;
  // Large steps stop at the ends, so paging past the list selects its first or last entry.
  Select(std::clamp(selected_ + delta, 0, last));
}

std::string FileChooserModel::Resolve(const std::string& typed) const {
  const fs::path path(typed);
  // Folds ".." by text alone: "../c" typed in "/a/b" gives "/a/c".
  return (path.is_absolute() ? path : fs::path(folder_) / path).lexically_normal().string();
}

FileChooserModel::Outcome FileChooserModel::Submit() {
  if (!path_field_.empty())
    return Accept(Resolve(path_field_));
  if (selected_ < 0 || selected_ >= static_cast<int>(entries_.size()))
    return Outcome::kNothing;
  return Accept(Resolve(entries_[selected_].name));
}

FileChooserModel::Outcome FileChooserModel::Accept(const std::string& path) {
  std::error_code error;
  // Folders are tested first, as they would fail the regular-file test below.
  if (fs::is_directory(path, error))
    return Navigate(path) ? Outcome::kNavigated : Outcome::kNotFound;
  const bool exists = fs::is_regular_file(path, error);
  // When must_exist is false, a path that names no file yet can still be chosen.
  if (!exists && request_.must_exist) {
    error_ = "File not found: " + path;
    return Outcome::kNotFound;
  }
  chosen_ = path;
  error_.clear();
  return Outcome::kChosen;
}

}  // namespace velmora::platform
