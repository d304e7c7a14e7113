#include "app/command_file/command_file_writer.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

#include "platform/system/atomic_file.h"
#include "platform/system/private_folder.h"

namespace velmora::app {
namespace {

constexpr size_t kValueSkip = 3;  // the switch and the blank after it

// A value and where it ends in the command line (past its closing quote, if any).
struct Value {
  std::string text;
  size_t end = 0;
};

// The value that starts `offset` characters into the command line: up to the next blank, or,
// when it opens with a double quote, up to the closing quote (a name with a blank, quoted when
// the argument vector was joined); the quotes are not part of it.
Value ValueAt(std::string_view cmd, size_t offset) {
  Value value;
  size_t i = offset;
  const bool quoted = i < cmd.size() && cmd[i] == '"';
  if (quoted)
    ++i;
  for (; i < cmd.size(); ++i) {
    const char c = cmd[i];
    if (c == '\r' || c == '\n' || (quoted ? c == '"' : c == ' '))
      break;
    value.text += c;
  }
  value.end = quoted && i < cmd.size() && cmd[i] == '"' ? i + 1 : i;
  return value;
}

// The first place where a switch begins a word outside double quotes: "-C" inside
// "-u Jean-Claude" or inside a quoted path is a part of a value, not a switch.
size_t FindSwitch(std::string_view cmd, std::string_view switch_text) {
  bool quoted = false;
  for (size_t i = 0; i < cmd.size(); ++i) {
    if (cmd[i] == '"') {
      quoted = !quoted;
      continue;
    }
    const bool word_start = i == 0 || cmd[i - 1] == ' ';
    if (!quoted && word_start && cmd.substr(i, switch_text.size()) == switch_text)
      return i;
  }
  return std::string_view::npos;
}

// The value after the first occurrence of a switch; empty when the switch is absent.
std::string ValueAfter(std::string_view cmd, std::string_view switch_text) {
  const size_t at = FindSwitch(cmd, switch_text);
  return at == std::string_view::npos ? std::string() : ValueAt(cmd, at + kValueSkip).text;
}

// A path after the address: blanks end it unless they stand inside double quotes, and the quote
// that closes a quoted part ends the path.
std::string PathAt(std::string_view cmd, size_t offset) {
  std::string path;
  bool quoted = false;
  for (size_t i = offset; i < cmd.size(); ++i) {
    const char c = cmd[i];
    if (c == '\r' || c == '\n')
      break;
    if (c == '"') {
      if (quoted)
        break;
      quoted = true;
      continue;
    }
    if (c == ' ' && !quoted)
      break;
    path += c;
  }
  return path;
}

}  // namespace

std::string CommandFileFolder(const std::string& local_app_data) {
  return local_app_data + "/" + kCommandFolderName;
}

std::string CommandFilePath(const std::string& local_app_data) {
  return CommandFileFolder(local_app_data) + "/" + kCommandFileName;
}

std::optional<std::vector<std::string>> CommandFileLines(std::string_view cmd,
                                                         const std::string& current_folder) {
  const auto has = [&](std::string_view s) { return FindSwitch(cmd, s) != std::string_view::npos; };
  if (has("-C")) {
    const Value address = ValueAt(cmd, FindSwitch(cmd, "-C") + kValueSkip);
    const Value code = ValueAt(cmd, address.end + 1);
    return std::vector<std::string>{"Action=Login", "IP=" + address.text, "LoginCode=" + code.text};
  }
  if (has("-P")) {
    std::string position;
    if (const size_t o = FindSwitch(cmd, "-o");
        o != std::string_view::npos && o + kValueSkip < cmd.size())
      position = std::string(1, cmd[o + kValueSkip]);
    if (position == "\r" || position == "\n")
      position.clear();
    return std::vector<std::string>{"Action=Presentation", "IP=" + ValueAfter(cmd, "-P"),
                                    "ID=" + position, "Name=" + ValueAfter(cmd, "-u"),
                                    "LoginCode=" + ValueAfter(cmd, "-c")};
  }
  if (has("-V")) {
    const Value address = ValueAt(cmd, FindSwitch(cmd, "-V") + kValueSkip);
    std::string path = PathAt(cmd, address.end + 1);
    // The running copy reads the file in its own folder: a relative path is made to name the
    // file the starting copy meant.
    if (!path.empty() && path.front() != '/' && !current_folder.empty())
      path = current_folder + (current_folder.back() == '/' ? "" : "/") + path;
    return std::vector<std::string>{"Action=Video", "IP=" + address.text, "Path=" + path,
                                    "Name=" + ValueAfter(cmd, "-u"),
                                    "LoginCode=" + ValueAfter(cmd, "-c")};
  }
  if (has("-X"))
    return std::vector<std::string>{"Action=Stop", "IP=" + ValueAfter(cmd, "-X")};
  if (has("-F"))
    return std::vector<std::string>{"Action=Pause", "IP=" + ValueAfter(cmd, "-F")};
  if (has("-A"))
    return std::vector<std::string>{"Action=StopAll"};
  if (has("-K"))
    return std::vector<std::string>{"Action=Exit"};
  return std::nullopt;
}

std::string CommandFileText(const std::vector<std::string>& lines) {
  std::string text;
  for (size_t i = 0; i < lines.size(); ++i) {
    if (i > 0)
      text += "\r\n";
    text += lines[i];
  }
  return text;
}

bool CommandFileStream::Open(const std::string& path, int mode) {
  Close();
  if (mode == kRead) {
    if (platform::ReadWholeFile(path, &content_) != 0)
      return false;
    mode_ = kRead;
    return true;
  }
  if (mode == kTake) {
    const platform::PrivateFolder folder(platform::ParentFolder(path),
                                         platform::PrivateFolder::Create::kNo);
    const std::string name = path.substr(path.find_last_of('/') + 1);
    if (!folder.ok() || platform::TakeWholeFileAt(folder.fd(), name, &content_) != 0)
      return false;
    mode_ = kRead;
    return true;
  }
  const int flags =
      mode == kWrite ? O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC : O_RDONLY | O_CLOEXEC;
  if (mode != kWrite && mode != kRead)
    return false;
  fd_ = ::open(path.c_str(), flags, 0600);
  mode_ = fd_ >= 0 ? mode : 0;
  return fd_ >= 0;
}

bool CommandFileStream::WriteText(std::string_view text) {
  if (fd_ < 0 || mode_ != kWrite)
    return false;
  while (!text.empty()) {
    const ssize_t n = ::write(fd_, text.data(), text.size());
    if (n < 0 && errno == EINTR)
      continue;
    if (n <= 0)
      return false;
    text.remove_prefix(static_cast<size_t>(n));
  }
  return true;
}

std::string CommandFileStream::GetValue(std::string_view key) {
  if (mode_ != kRead || failed_ || read_at_ >= content_.size())
    return std::string();
  size_t end = content_.find('\n', read_at_);
  if (end == std::string::npos)
    end = content_.size();
  std::string line;
  for (size_t i = read_at_; i < end; ++i) {
    if (content_[i] != '\r')
      line += content_[i];
  }
  read_at_ = end + 1;
  if (line.size() > kMaxLineChars) {
    failed_ = true;
    return std::string();
  }
  const size_t at = line.find(key);
  return at == std::string::npos ? std::string() : line.substr(at + key.size());
}

void CommandFileStream::Close() {
  if (fd_ >= 0)
    ::close(fd_);
  fd_ = -1;
  mode_ = 0;
  content_.clear();
  read_at_ = 0;
  failed_ = false;
}

int WriteCommandFile(CommandFileStream& stream, std::string_view command_line) {
  const auto lines = CommandFileLines(command_line);
  if (!lines)
    return -1;
  return stream.WriteText(CommandFileText(*lines)) ? 1 : 0;
}

}  // namespace velmora::app
