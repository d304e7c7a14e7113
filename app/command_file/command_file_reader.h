// The running window's side of the command file: the checks of its values and the seven actions
// (log in, start a presentation, play a video, stop, pause or resume, stop all, end the program),
// carried out on SDK objects of their own, one per receiver address, beside the receiver the user
// works with in the window.
//
// Every failed check ends the action silently and leaves the file as it is. A path from the file
// is outside input: it must be absolute and name an existing regular file, and is played as it
// stands (no pattern is expanded).
#pragma once

#include <string>
#include <string_view>

#include "JXSClientSDK/JXSClient/JXSClient.h"
#include "app/command_file/command_file_values.h"
#include "app/command_file/command_file_writer.h"

namespace velmora::app {

// The SDK objects the actions work on (the window's m_clients) and the window's own steps.
class CommandFileHost {
 public:
  virtual ~CommandFileHost() = default;
  // The index of the object whose receiver address, written dotted, is exactly this text; -1.
  virtual int FindClientIndex(const std::string& address) = 0;
  // The object for the address, made and connected when none exists; -1 when the receiver cannot
  // be reached.
  virtual int FindOrCreateClient(const std::string& address) = 0;
  virtual int ClientCount() const = 0;
  virtual JXSClient& Client(int index) = 0;
  // The receiver behind the object asks for no login code.
  virtual bool NoCodeNeeded(int index) const = 0;
  // The window's exit command.
  virtual void Exit() = 0;
};

// Reads the action (the file's first line) and the values it takes from the stream and carries
// it out; an empty or unknown action does nothing. `login_user` (its first 63 characters) logs in
// where the file names no user.
void RunCommandFileAction(CommandFileStream& stream, CommandFileHost& host,
                          const std::string& login_user);

// Reads of the command file never overlap: a request that arrives while a read runs (from a
// message pump inside a login, say) is not dropped but runs once the read has ended. UI thread.
class OneReadAtATime {
 public:
  template <typename Read>
  void Run(Read&& read) {
    if (reading_) {
      again_ = true;
      return;
    }
    reading_ = true;
    do {
      again_ = false;
      read();
    } while (again_);
    reading_ = false;
  }
  bool reading() const { return reading_; }

 private:
  bool reading_ = false;
  bool again_ = false;
};

}  // namespace velmora::app
