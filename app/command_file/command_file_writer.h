// The command file by which a second start hands its switches to the running copy: the switches
// of a command line turned into "Key=value" lines, written to zorel/commandline.txt in the user's
// local application data. Reading the file is the running window's part.
//
// Switches (case-sensitive, found anywhere, first occurrence counts):
//   -C <address> <code>                         log in
//   -P <address> [-o <digit>] [-u <user>] [-c <code>]   start a presentation
//   -V <address> <path or "quoted path"> [-u <user>] [-c <code>]   play a video file
//   -X <address>   stop      -F <address>   pause or resume
//   -A             stop all  -K             end the program
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace velmora::app {

inline constexpr const char* kCommandFolderName = "zorel";
inline constexpr const char* kCommandFileName = "commandline.txt";

// <local_app_data>/zorel and <local_app_data>/zorel/commandline.txt.
std::string CommandFileFolder(const std::string& local_app_data);
std::string CommandFilePath(const std::string& local_app_data);

// The lines of the block the first matching switch gives; nullopt when the command line holds
// none of the switches. A switch counts only where it begins a word outside double quotes. A value
// ends at a blank, at a line break (so a value can never add a line of its own) or at the end of
// the command line; one that opens with a double quote runs to the closing quote instead, blanks
// and all (the quotes are left out); a value whose start lies past the end is empty. A relative -V
// path is made absolute against `current_folder` (the starting copy's), when one is given.
std::optional<std::vector<std::string>> CommandFileLines(std::string_view command_line,
                                                         const std::string& current_folder = "");

// The file's bytes: the lines joined by CR LF, no line end after the last.
std::string CommandFileText(const std::vector<std::string>& lines);

// A narrow file stream on the command file. Opened for reading, the file is read whole at once, so
// a writer replacing it meanwhile is never seen half-way.
class CommandFileStream {
 public:
  // kTake reads as kRead does and empties the file: a running copy takes what a start left.
  enum Mode { kWrite = 1, kRead = 2, kTake = 3 };
  CommandFileStream() = default;
  ~CommandFileStream() { Close(); }
  CommandFileStream(const CommandFileStream&) = delete;
  CommandFileStream& operator=(const CommandFileStream&) = delete;

  // The longest line GetValue reads; a longer one fails the stream.
  static constexpr size_t kMaxLineChars = 1023;

  // Mode 1 truncates (creates) the file for writing; mode 2 reads the whole file for GetValue;
  // mode 3 does so too, then empties the file, and takes it only in a folder private to the user
  // (not through a link, not another user's). False when the file cannot be opened or read.
  bool Open(const std::string& path, int mode);
  // Writes the text unchanged; false when nothing is open for writing or the write failed.
  bool WriteText(std::string_view text);
  // Reads the next line (CR left out) and returns the text after the first occurrence of `key` up
  // to the line's end; empty when the key is not in the line or no line is left. A line longer
  // than kMaxLineChars fails the stream: it and every later value read as empty.
  std::string GetValue(std::string_view key);
  void Close();
  bool is_open() const { return fd_ >= 0 || mode_ == kRead; }

 private:
  int fd_ = -1;
  int mode_ = 0;
  std::string content_;  // the whole file, in read mode
  size_t read_at_ = 0;
  bool failed_ = false;
};

// Writes the block of the first switch of the command line to the stream: 1 when a switch was
// found and written, -1 when the command line holds none (nothing written), 0 when the write
// failed.
int WriteCommandFile(CommandFileStream& stream, std::string_view command_line);

}  // namespace velmora::app
