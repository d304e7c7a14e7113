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
// none of the switches. A value ends at a blank, at a line break (so a value can never add a
// line of its own) or at the end of the command line.
std::optional<std::vector<std::string>> CommandFileLines(std::string_view command_line);

// The file's bytes: the lines joined by CR LF, no line end after the last.
std::string CommandFileText(const std::vector<std::string>& lines);

// A narrow file stream on the command file.
class CommandFileStream {
 public:
  enum Mode { kWrite = 1, kRead = 2 };
  CommandFileStream() = default;
  ~CommandFileStream() { Close(); }
  CommandFileStream(const CommandFileStream&) = delete;
  CommandFileStream& operator=(const CommandFileStream&) = delete;

  // Mode 1 truncates (creates) the file for writing; mode 2 opens it for reading. False when the
  // file cannot be opened.
  bool Open(const std::string& path, int mode);
  // Writes the text unchanged; false when nothing is open for writing or the write failed.
  bool WriteText(std::string_view text);
  void Close();
  bool is_open() const { return fd_ >= 0; }

 private:
  int fd_ = -1;
  int mode_ = 0;
};

// Writes the block of the first switch of the command line to the stream: 1 when a switch was
// found and written, -1 when the command line holds none (nothing written), 0 when the write
// failed.
int WriteCommandFile(CommandFileStream& stream, std::string_view command_line);

}  // namespace velmora::app
