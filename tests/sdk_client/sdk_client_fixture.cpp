/*
 * Runs a window and its message loop on a separate thread, and connects a client to a loopback
 * receiver for each test that asks for one. Events arrive on the calling thread, cross to the UI
 * thread as posted tasks and are recorded there; one mutex guards the events, the notes and the
 * set of posting threads. Connect must come before Settle, which uses the receiver that Connect
 * started.
 */
#include "tests/sdk_client/sdk_client_fixture.h"

#include "platform/capture/synthetic_frame_source.h"
#include "platform/core/shared_library.h"
#include "platform/ui/headless_backend.h"
#include "platform/ui/modal_loop.h"
#include "platform/ui/user.h"
#include "platform/ui/window.h"
#include "tests/stream/stream_fixtures.h"

namespace velmora::testing {

UiThreadOwner::UiThreadOwner()
    : window_system_(std::make_unique<platform::WindowSystem>(
          std::make_unique<platform::HeadlessBackend>(platform::Size{800, 600}),
          platform::RealClock::Instance())) {
  // Blocks until the UI thread has created its window, because every later post needs the handle.
  std::promise<platform::Hwnd> created;
  std::future<platform::Hwnd> window = created.get_future();
  ui_thread_ = std::thread([this, &created] { RunUiThread(&created); });
  window_ = window.get();
}

UiThreadOwner::~UiThreadOwner() {
  // The quit goes through a task because PostQuitMessage ends the loop of the thread that calls
  // it, and the destructor runs on another one.
  platform::PostTask(window_, [] { platform::PostQuitMessage(0); });
  ui_thread_.join();
}

void UiThreadOwner::RunUiThread(std::promise<platform::Hwnd>* created) {
  platform::Window window;
  platform::CreateParams params;
  params.class_name = "CQZinMainDlg";
  params.rect = {0, 0, 320, 86};
  window.Create(params);
  created->set_value(window.hwnd());
  platform::RunMessageLoop();
  window.Destroy();
}

void UiThreadOwner::PostSdkEvent(const app::SdkEventMessage& event) {
  {
    std::lock_guard lock(lock_);
    posting_threads_.insert(std::this_thread::get_id());
  }
  // The task takes its own copy of the event: it runs later, when the caller's reference may no
  // longer be valid.
  Post([this, event] {
    {
      std::lock_guard lock(lock_);
      handled_.push_back({event, std::this_thread::get_id()});
      notes_.push_back(app::SdkEventName(event.kind));
    }
    changed_.notify_all();
  });
}

void UiThreadOwner::Post(std::function<void()> task) {
  platform::PostTask(window_, std::move(task));
}

void UiThreadOwner::Note(const std::string& line) {
  std::lock_guard lock(lock_);
  notes_.push_back(line);
}

std::vector<UiThreadOwner::Handled> UiThreadOwner::HandledEvents() {
  std::lock_guard lock(lock_);
  return handled_;
}

std::vector<std::string> UiThreadOwner::Notes() {
  std::lock_guard lock(lock_);
  return notes_;
}

std::set<std::thread::id> UiThreadOwner::PostingThreads() {
  std::lock_guard lock(lock_);
  return posting_threads_;
}

bool UiThreadOwner::WaitForHandled(size_t count) {
  // Nothing empties handled_, so count is the total since construction, not the number of new
  // events. The result is false if ten seconds pass first.
  std::unique_lock lock(lock_);
  return changed_.wait_for(lock, std::chrono::seconds(10),
                           [&] { return handled_.size() >= count; });
}

std::string TakeSoundBeamCalls() {
  static const platform::SharedLibrary fake(FAKE_SOUND_BEAM_LIBRARY);
  using TakeCalls = void(char*, size_t);
  static TakeCalls* take = fake.Symbol<TakeCalls>("FakeSoundBeamTakeCalls");
  char calls[4096] = {};
  take(calls, sizeof calls);
  return calls;
}

std::string SoundStartLine(const std::string& address) {
  // In the order the fake prints them: port, rate, channels, bits, option.
  return "Start " + address + " 1688 44100 2 16 11008\n";
}

void SdkClientTest::SetUp() {
  IBClient::UseFrameSourceFactory(std::make_shared<SyntheticFactory>(640, 480));
}

void SdkClientTest::TearDown() {
  client.reset();
  IBClient::UseFrameSourceFactory(nullptr);
}

app::SdkClientEnvironment SdkClientTest::Environment(const std::filesystem::path& sound_beam) {
  app::SdkClientEnvironment environment;
  environment.input.clock = &platform::RealClock::Instance();  // connections run in real time
  environment.sound_beam_library = sound_beam;
  environment.os_version_code = [] { return 17; };
  return environment;
}

void SdkClientTest::Connect(uint8_t fbf, app::SdkClientEnvironment environment) {
  ReceiverConfig config = SmallReceiver();
  config.fbf = fbf;
  StartReceiver(config);
  client = std::make_unique<app::CQZJXSClientEx>(std::move(environment));
  client->SetControlPorts({receiver->control_port()});
  client->SetCaptureFactory(
      [] { return std::make_unique<platform::SyntheticFrameSource>(640, 480); });
  client->m_dwReceiverIp = receiver->address();
  client->SetOwner(&owner, app::CQZJXSClientEx::kOwnerClass);
  ASSERT_EQ(client->Login(receiver->address(), "presenter", "Zq7x"), 0) << client->GetErrorText();
  // Empties the record, so that a test reads only calls made after the login.
  TakeSoundBeamCalls();
}

void SdkClientTest::Settle() {
  ASSERT_TRUE(receiver->SendEvent(wire::kRefreshScreen, Bytes(15, 0)));
  // settled_ counts the earlier calls: the first waits with 0, the second with 1, so an old
  // acknowledgement does not satisfy a new wait.
  ASSERT_TRUE(receiver->WaitForAck(wire::kRefreshScreen, 5000, settled_++));
}

}  // namespace velmora::testing
