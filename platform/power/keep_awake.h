// What a running presentation switches off: the screen saver and the display's power-down
// time-outs (saved first, put back at exit), and the machine's sleep, held off by a signal the
// program repeats while it runs.
#pragma once

#include <memory>
#include <string>

namespace velmora::platform {

class PresentationKeepAwake {
 public:
  virtual ~PresentationKeepAwake() = default;
  // Saves the screen-saver flag and the low-power and power-off time-outs, then switches all
  // three off.
  virtual void SaveAndSwitchOff() = 0;
  // Puts the saved values back and ends any hold on sleep; nothing when nothing was saved.
  virtual void Restore() = 0;
  // Keeps the machine and the display awake for a while longer.
  virtual void KeepSystemAwake() = 0;
};

// Holds the login manager's "idle:sleep" inhibitor while it exists; Take fails without a system
// bus or a login manager.
class SleepInhibitor {
 public:
  SleepInhibitor() = default;
  ~SleepInhibitor() { Release(); }
  SleepInhibitor(const SleepInhibitor&) = delete;
  SleepInhibitor& operator=(const SleepInhibitor&) = delete;
  bool Take(const std::string& who, const std::string& why);
  void Release();
  bool held() const { return fd_ >= 0; }

 private:
  int fd_ = -1;
};

// The X display's screen-saver and power settings; sleep is held off by the login manager's
// inhibitor when there is a system bus, else by resetting the X screen saver each time.
class LinuxPresentationKeepAwake final : public PresentationKeepAwake {
 public:
  // An empty display name means $DISPLAY.
  explicit LinuxPresentationKeepAwake(std::string display_name = {});
  ~LinuxPresentationKeepAwake() override;
  void SaveAndSwitchOff() override;
  void Restore() override;
  void KeepSystemAwake() override;

 private:
  struct State;
  std::unique_ptr<State> state_;
};

// Records what the program asked for.
class FakePresentationKeepAwake final : public PresentationKeepAwake {
 public:
  void SaveAndSwitchOff() override {
    ++saves;
    switched_off = true;
  }
  void Restore() override {
    ++restores;
    switched_off = false;
  }
  void KeepSystemAwake() override { ++keep_awake_calls; }

  int saves = 0;
  int restores = 0;
  int keep_awake_calls = 0;
  bool switched_off = false;
};

}  // namespace velmora::platform
