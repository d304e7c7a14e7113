/*
 * Lets several clients share one frame source when their capture settings give the same key. Open
 * subscribes a client to the key's feed and creates or reuses the source, Start lets frames
 * through, and OnFrame hands each block to the feed's subscribers according to their state. The
 * settings lock guards records and sources, the frame lock guards subscriber lists and is taken
 * inside it, and each client's gate tracks callbacks in progress. Sources are closed after the
 * settings lock is released, and never from inside a client's callback.
 */
#include "JXSClientSDK/JXSClient/GrabbrPool.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <set>

#include "JXSClientSDK/JXSClient/CIFLoader.h"
#include "platform/capture/grabbr.h"

namespace {

// How many pool callbacks the current thread is inside (a source delivering to a client).
thread_local int t_delivery_depth = 0;

template <typename T>
void AppendBytes(std::string& out, T value) {
  char bytes[sizeof(T)];
  std::memcpy(bytes, &value, sizeof(T));
  out.append(bytes, sizeof(T));
}

}  // namespace

std::shared_ptr<CFrameBufferBase> FrameSourceFactory::CreateCapture() {
  try {
    // Only a failed allocation becomes null, which Open turns into an error code; other exceptions
    // pass through.
    return std::make_shared<CGrabbr>();
  } catch (const std::bad_alloc&) {
    return nullptr;
  }
}

std::shared_ptr<CFrameBufferBase> FrameSourceFactory::CreateStillImage(const std::string& path) {
  try {
    return std::make_shared<CIFLoader>(path);
  } catch (const std::bad_alloc&) {
    return nullptr;
  }
}

struct GrabbrPool::ClientRecord {
  CaptureSettings settings;                   // settings lock
  std::optional<std::string> subscribed_key;  // settings lock; the source it feeds from
  std::atomic<int> state{STATUS_STOPPED};
  std::atomic<bool> refresh_pending{false};

  // Deliveries pass this gate; Stop closes it and waits for those already through.
  std::mutex gate_mutex;
  std::condition_variable gate_changed;
  bool gate_open = false;
  // A multiset, because one thread can be inside the same client's delivery more than once when a
  // callback triggers another frame.
  std::multiset<std::thread::id> delivering;
};

GrabbrPool::GrabbrPool(CaptureCallback client_callback, std::unique_ptr<FrameSourceFactory> factory)
    : client_callback_(client_callback),
      factory_(factory ? std::move(factory) : std::make_unique<FrameSourceFactory>()) {}

GrabbrPool::~GrabbrPool() {
  std::vector<Released> released;
  {
    Lock lock(settings_lock_);
    // The sources are taken out under the lock but closed after it, so a callback waiting for the
    // settings lock can finish while its source closes. The feeds stay in subscribers_ meanwhile,
    // since sources hold raw pointers to them.
    for (auto& [key, source] : sources_)
      released.push_back({source, nullptr});
    sources_.clear();
  }
  for (auto& r : released)
    r.source->Close();
  released.clear();
  CloseRetired();
}

std::string GrabbrPool::MakeKey(const CaptureSettings& s) {
  std::string key;
  // The fixed fields take 4+4+4+2+4+4+1+1+1 = 25 bytes, and the path comes last, so two different
  // settings cannot run together into one key. Cursor mode, frame rates and the other live
  // settings are left out: clients that differ only in those share a source.
  key.reserve(25 + s.imagePath.size());
  AppendBytes(key, uint32_t(s.window));
  AppendBytes(key, int32_t(s.screen));
  AppendBytes(key, int32_t(s.rotation));
  AppendBytes(key, uint16_t(s.bitCount));
  AppendBytes(key, int32_t(s.width));
  AppendBytes(key, int32_t(s.height));
  AppendBytes(key, uint8_t(s.windowFlag));
  AppendBytes(key, uint8_t(s.rgb16Flag));
  AppendBytes(key, uint8_t(s.bitBltFlag));
  key += s.imagePath;
  return key;
}

GrabbrPool::ClientRecord& GrabbrPool::Record(IBClient* client) {
  auto it = settings_.find(client);
  if (it != settings_.end())
    return *it->second;
  auto record = std::make_shared<ClientRecord>();
  // The caller holds the settings lock; the records mutex is added for the insertion because
  // GetState and ClientCount read the map under that mutex alone, without waiting for a long Open.
  std::lock_guard records(records_mutex_);
  return *settings_.emplace(client, std::move(record)).first->second;
}

GrabbrPool::ClientRecord* GrabbrPool::FindRecord(IBClient* client) {
  auto it = settings_.find(client);
  return it == settings_.end() ? nullptr : it->second.get();
}

CFrameBufferBase* GrabbrPool::SourceOf(ClientRecord& record) {
  // The subscribed key wins over the current settings, so a client whose settings changed after
  // Open still reaches the source it feeds from. Needs the settings lock.
  const std::string key = record.subscribed_key.value_or(MakeKey(record.settings));
  auto it = sources_.find(key);
  return it == sources_.end() ? nullptr : it->second.get();
}

int GrabbrPool::GetState(IBClient* client) {
  std::lock_guard records(records_mutex_);
  auto it = settings_.find(client);
  return it == settings_.end() ? STATUS_STOPPED : it->second->state.load();
}

size_t GrabbrPool::ClientCount() {
  std::lock_guard records(records_mutex_);
  return settings_.size();
}

CaptureSettings GrabbrPool::GetSettings(IBClient* client) {
  Lock lock(settings_lock_);
  ClientRecord* record = FindRecord(client);
  return record ? record->settings : CaptureSettings{};
}

void GrabbrPool::SetWindowCapture(IBClient* client, CaptureWindow window, bool flag) {
  Lock lock(settings_lock_);
  ClientRecord& r = Record(client);
  // This and the other plain setters only store the value; a source sees it at the client's next
  // Open.
  r.settings.window = window;
  r.settings.windowFlag = flag;
}

void GrabbrPool::SetScreenCapture(IBClient* client, int screen) {
  Lock lock(settings_lock_);
  Record(client).settings.screen = screen;
}

void GrabbrPool::SetRotation(IBClient* client, int rotation) {
  Lock lock(settings_lock_);
  Record(client).settings.rotation = rotation;
}

void GrabbrPool::SetBitCount(IBClient* client, uint16_t bits) {
  Lock lock(settings_lock_);
  Record(client).settings.bitCount = bits;
}

void GrabbrPool::Set16BitRGB(IBClient* client, bool rgb565) {
  Lock lock(settings_lock_);
  Record(client).settings.rgb16Flag = rgb565;
}

void GrabbrPool::SetBitBltFlag(IBClient* client, bool on) {
  Lock lock(settings_lock_);
  Record(client).settings.bitBltFlag = on;
}

void GrabbrPool::SetImageFile(IBClient* client, const std::string& path) {
  Lock lock(settings_lock_);
  // A non-empty path makes the next Open use a still image instead of the screen.
  Record(client).settings.imagePath = path;
}

template <typename Value, typename Arg>
void GrabbrPool::SetLiveSetting(IBClient* client, Value CaptureSettings::*field, Value value,
                                void (CFrameBufferBase::*apply)(Arg)) {
  Lock lock(settings_lock_);
  ClientRecord& r = Record(client);
  r.settings.*field = value;
  // A client that is not running has its value stored only, to be applied when Open creates a
  // source. On a shared source the change reaches the other clients as well, and the latest caller
  // wins.
  if (r.state == STATUS_RUNNING)
    if (CFrameBufferBase* source = SourceOf(r))
      (source->*apply)(value);
}

void GrabbrPool::SetCursorMode(IBClient* client, bool on) {
  SetLiveSetting(client, &CaptureSettings::cursorMode, on, &CFrameBufferBase::SetCursorMode);
}

void GrabbrPool::SetRectDist(IBClient* client, int distance) {
  SetLiveSetting(client, &CaptureSettings::rectDist, distance, &CFrameBufferBase::SetRectDist);
}

void GrabbrPool::SetMaxFrameTime(IBClient* client, int ms) {
  SetLiveSetting(client, &CaptureSettings::maxFrameTime, ms, &CFrameBufferBase::SetMaxFrameTime);
}

void GrabbrPool::SetMaxFPS(IBClient* client, int fps) {
  SetLiveSetting(client, &CaptureSettings::maxFps, fps, &CFrameBufferBase::SetMaxFPS);
}

void GrabbrPool::SetMaxMouseFPS(IBClient* client, int fps) {
  SetLiveSetting(client, &CaptureSettings::maxMouseFps, fps, &CFrameBufferBase::SetMaxMouseFPS);
}

void GrabbrPool::SetCursorScale(IBClient* client, double scale) {
  SetLiveSetting(client, &CaptureSettings::cursorScale, scale, &CFrameBufferBase::SetCursorScale);
}

void GrabbrPool::SetCursorPosition(IBClient* client, CapturePoint* point) {
  Lock lock(settings_lock_);
  ClientRecord* r = FindRecord(client);
  if (r && r->state == STATUS_RUNNING)
    if (CFrameBufferBase* source = SourceOf(*r))
      source->SetCursorPosition(point);
}

void GrabbrPool::QueryCaptureSize(IBClient* client, int& width, int& height) {
  Lock lock(settings_lock_);
  const CaptureSettings settings = Record(client).settings;
  // A temporary capture answers the question, so no open source is disturbed. If it cannot be
  // created, width and height keep the caller's values.
  std::shared_ptr<CFrameBufferBase> capture = factory_->CreateCapture();
  if (!capture)
    return;
  capture->SetScreenCapture(settings.screen);
  capture->SetWindowCapture(settings.window, false);
  capture->SetRotation(settings.rotation);
  capture->GetWindowSize(width, height);
}

int GrabbrPool::Open(IBClient* client, void* user_data, int width, int height) {
  // Done before the settings lock is taken, as closing a source may take time and may have to wait
  // for callbacks that need that lock.
  CloseRetired();
  std::vector<Released> released;
  Lock lock(settings_lock_);
  Record(client);
  const std::shared_ptr<ClientRecord> record = settings_[client];
  ClientRecord& r = *record;
  r.state = STATUS_STOPPED;
  r.settings.callback = client_callback_;
  r.settings.userData = user_data;
  r.settings.width = width;
  r.settings.height = height;
  const std::string key = MakeKey(r.settings);
  // A client feeds from one source: leaving another key's source first.
  if (r.subscribed_key && *r.subscribed_key != key)
    StopLocked(client, r, released);

  // Puts the client on the key's feed at most once, so no block reaches it twice, and opens its
  // gate. Frames still do not arrive until Start sets the running state.
  auto subscribe = [&] {
    std::shared_ptr<SourceFeed>& feed = subscribers_[key];
    {
      boost::lock_guard<boost::recursive_mutex> frames(frame_lock_);
      if (!feed)
        feed = std::make_shared<SourceFeed>(SourceFeed{this, {}});
      const bool listed =
          std::any_of(feed->subscribers.begin(), feed->subscribers.end(),
                      [&](const CaptureSubscriber& s) { return s.client == client; });
      if (!listed)
        feed->subscribers.push_back({client, r.settings, record});
    }
    r.subscribed_key = key;
    std::lock_guard gate(r.gate_mutex);
    r.gate_open = true;
    return feed;
  };

  if (auto existing = sources_.find(key); existing != sources_.end()) {
    // A source that other clients are running is shared as it is, not torn down under them.
    const bool in_use = std::any_of(settings_.begin(), settings_.end(), [&](const auto& entry) {
      // Running and paused clients both keep a source in use. One that has only opened it does
      // not: its source may be replaced, and it finds the new one under the same key.
      return entry.first != client && entry.second->subscribed_key == key &&
             entry.second->state != STATUS_STOPPED;
    });
    if (in_use) {
      subscribe();
      lock.unlock();
      Finish(released);
      return SetError(0);
    }
    // The feed travels with the source because the source's callback holds a raw pointer to it; it
    // must live until Close has returned.
    released.push_back({existing->second, subscribers_[key]});
    sources_.erase(existing);
  }
  if (!released.empty()) {
    // The old source is closed before the new one is created, with the lock dropped meanwhile.
    // Other clients can change the maps in that gap, so the feed is looked up afresh and the slot
    // is checked again below.
    lock.unlock();
    Finish(released);
    lock.lock();
  }
  const std::shared_ptr<SourceFeed> feed = subscribe();

  const CaptureSettings s = r.settings;
  const bool still = !s.imagePath.empty();
  std::shared_ptr<CFrameBufferBase> source =
      still ? factory_->CreateStillImage(s.imagePath) : factory_->CreateCapture();
  if (!source) {
    return SetError(still ? GRABBR_POOL_E_STILL_IMAGE_ALLOC : GRABBR_POOL_E_CAPTURE_ALLOC,
                    still ? "CIFLoader" : "CGrabbr");
  }
  if (auto* handler = dynamic_cast<QZErrorHandler*>(source.get()))
    handler->SetLogger(Log());
  source->SetCursorMode(s.cursorMode);
  source->SetScreenCapture(s.screen);
  source->SetWindowCapture(s.window, s.windowFlag);
  if (s.bitBltFlag)
    source->SetBitBltFlag(kCaptureBltRop);
  source->SetRotation(s.rotation);
  source->SetBitCount(s.bitCount);
  source->Set16BitRGB(s.rgb16Flag);
  source->SetRectDist(s.rectDist);
  source->SetMaxFrameTime(s.maxFrameTime);
  source->SetMaxFPS(s.maxFps);
  source->SetMaxMouseFPS(s.maxMouseFps);
  source->SetCursorScale(s.cursorScale);
  source->Close();
  // The feed is passed as a raw pointer and comes back in OnFrameThunk with each block.
  const int result = source->Open(&GrabbrPool::OnFrameThunk, feed.get(), width, height);
  if (result < 0) {
    lock.unlock();
    source->Close();
    return SetError(result, still ? "CIFLoader::Open" : "CGrabbr::Open");
  }
  std::shared_ptr<CFrameBufferBase>& slot = sources_[key];
  if (slot)
    released.push_back({slot, feed});  // opened meanwhile by another client
  slot = source;
  lock.unlock();
  Finish(released);
  return SetError(result);
}

void GrabbrPool::GetFrameBufSize(IBClient* client, int& width, int& height) {
  Lock lock(settings_lock_);
  ClientRecord* r = FindRecord(client);
  if (CFrameBufferBase* source = r ? SourceOf(*r) : nullptr)
    source->GetFrameBufSize(width, height);
}

long GrabbrPool::GetFirstCapTime(IBClient* client) {
  Lock lock(settings_lock_);
  ClientRecord* r = FindRecord(client);
  CFrameBufferBase* source = r ? SourceOf(*r) : nullptr;
  return source ? source->GetFirstCapTime() : 0;
}

bool GrabbrPool::Start(IBClient* client) {
  CloseRetired();
  Lock lock(settings_lock_);
  ClientRecord* r = FindRecord(client);
  CFrameBufferBase* source = r ? SourceOf(*r) : nullptr;
  if (!source)
    return false;
  // The state is set before the source starts because a still image delivers its only frame inside
  // Start, and OnFrame would drop it for a client that is not running.
  r->state = STATUS_RUNNING;
  const bool started = source->Start();
  // A capture that did not start leaves the client stopped.
  if (!started)
    r->state = STATUS_STOPPED;
  return started;
}

void GrabbrPool::RefreshScreen(IBClient* client) {
  Lock lock(settings_lock_);
  ClientRecord* r = FindRecord(client);
  if (!r || r->state == STATUS_STOPPED)
    return;
  // Set before the source is asked, since the block may arrive during the call. It is what lets a
  // paused client receive one refreshed frame.
  r->refresh_pending = true;
  if (CFrameBufferBase* source = SourceOf(*r))
    source->RefreshScreen();
}

void GrabbrPool::Pause(IBClient* client) {
  Lock lock(settings_lock_);
  ClientRecord* r = FindRecord(client);
  if (!r || r->state == STATUS_STOPPED)
    return;
  r->state = STATUS_PAUSED;
  const std::string key = r->subscribed_key.value_or(MakeKey(r->settings));
  // The source itself pauses only when no other client is running on it; otherwise OnFrame just
  // holds frames back from this client.
  for (const auto& [other, record] : settings_) {
    if (other != client && record->subscribed_key == key && record->state == STATUS_RUNNING)
      return;
  }
  if (CFrameBufferBase* source = SourceOf(*r))
    source->Pause();
}

void GrabbrPool::Stop(IBClient* client) {
  CloseRetired();
  std::vector<Released> released;
  std::shared_ptr<ClientRecord> record;
  {
    Lock lock(settings_lock_);
    auto it = settings_.find(client);
    if (it == settings_.end())
      return;
    record = it->second;
    StopLocked(client, *record, released);
  }
  // Closing and waiting happen without the settings lock, so callbacks that need it can finish.
  // After the wait no other thread is inside this client's callback, and none enters until the
  // next Open.
  Finish(released);
  WaitForDeliveries(*record);
}

void GrabbrPool::RemoveClient(IBClient* client) {
  CloseRetired();
  std::vector<Released> released;
  std::shared_ptr<ClientRecord> record;
  {
    Lock lock(settings_lock_);
    auto it = settings_.find(client);
    if (it == settings_.end())
      return;
    record = it->second;
    StopLocked(client, *record, released);
    // GetState may be reading the map without the settings lock. The local shared pointer keeps
    // the record alive for the wait that follows.
    std::lock_guard records(records_mutex_);
    settings_.erase(it);
  }
  Finish(released);
  WaitForDeliveries(*record);
}

void GrabbrPool::StopLocked(IBClient* client, ClientRecord& r, std::vector<Released>& released) {
  // The source it subscribed to, even when its settings have moved to another key since.
  const std::string key = r.subscribed_key.value_or(MakeKey(r.settings));
  r.state = STATUS_STOPPED;
  r.subscribed_key.reset();
  std::shared_ptr<SourceFeed> feed;
  if (auto it = subscribers_.find(key); it != subscribers_.end()) {
    feed = it->second;
    boost::lock_guard<boost::recursive_mutex> frames(frame_lock_);
    auto& list = feed->subscribers;
    auto entry = std::find_if(list.begin(), list.end(),
                              [&](const CaptureSubscriber& s) { return s.client == client; });
    if (entry != list.end())
      list.erase(entry);
  }
  bool paused = false;
  // Needs the settings lock. A running client on the same key leaves the source untouched, paused
  // ones alone leave it paused, and with neither it is handed to the caller for closing.
  for (const auto& [other, record] : settings_) {
    if (other == client || record->subscribed_key != key)
      continue;
    if (record->state == STATUS_RUNNING)
      return;
    if (record->state == STATUS_PAUSED)
      paused = true;
  }
  auto source = sources_.find(key);
  if (source != sources_.end()) {
    if (paused) {
      source->second->Pause();
      return;
    }
    released.push_back({source->second, feed});
    sources_.erase(source);
  }
  if (feed) {
    boost::lock_guard<boost::recursive_mutex> frames(frame_lock_);
    // A client that opened but never started still holds a subscription, so the feed is kept for
    // it even though the source is gone.
    if (feed->subscribers.empty())
      subscribers_.erase(key);
  }
}

void GrabbrPool::Finish(std::vector<Released>& released) {
  // Must be called without the settings lock.
  if (released.empty())
    return;
  if (t_delivery_depth > 0) {
    // Called from a client's callback, possibly on the very thread of a released source: that
    // source is only told to stop here and is closed later from another thread.
    for (auto& r : released)
      r.source->Stop();
    std::lock_guard lock(retired_mutex_);
    for (auto& r : released)
      retired_.push_back(std::move(r));
  } else {
    for (auto& r : released)
      r.source->Close();
  }
  released.clear();
}

void GrabbrPool::CloseRetired() {
  if (t_delivery_depth > 0)
    return;
  std::vector<Released> retired;
  {
    std::lock_guard lock(retired_mutex_);
    // Swapping takes the list out under the mutex, so each source is closed by one thread and the
    // mutex is free during Close.
    retired.swap(retired_);
  }
  for (auto& r : retired)
    r.source->Close();
}

void GrabbrPool::WaitForDeliveries(ClientRecord& r) {
  const std::thread::id self = std::this_thread::get_id();
  std::unique_lock gate(r.gate_mutex);
  r.gate_open = false;
  // Entries of the calling thread are ignored: a client that stops itself from its own callback
  // would otherwise wait for itself forever.
  r.gate_changed.wait(gate, [&] {
    return std::all_of(r.delivering.begin(), r.delivering.end(),
                       [&](const std::thread::id& id) { return id == self; });
  });
}

unsigned long GrabbrPool::OnFrameThunk(IMAGE_BLOCK* block, void* feed) {
  auto* f = static_cast<SourceFeed*>(feed);
  return f->pool->OnFrame(block, *f);
}

unsigned long GrabbrPool::OnFrame(IMAGE_BLOCK* block, SourceFeed& feed) {
  std::vector<CaptureSubscriber> subscribers;
  {
    boost::lock_guard<boost::recursive_mutex> frames(frame_lock_);
    // A copy, so that callbacks run without the frame lock and may subscribe or stop clients. Each
    // copy shares its client's record, which therefore outlives a RemoveClient made during the
    // loop.
    subscribers.assign(feed.subscribers.begin(), feed.subscribers.end());
  }
  const std::thread::id self = std::this_thread::get_id();
  for (const CaptureSubscriber& s : subscribers) {
    ClientRecord& r = *s.record;
    {
      // Testing the gate and registering are one step under the mutex: a stopping thread either
      // sees this delivery and waits for it, or has closed the gate first and the client is
      // skipped.
      std::lock_guard gate(r.gate_mutex);
      if (!r.gate_open)
        continue;
      r.delivering.insert(self);
    }
    const int state = r.state;
    bool deliver = state == STATUS_RUNNING;
    if (state == STATUS_RUNNING) {
      r.refresh_pending = false;
    } else if (state == STATUS_PAUSED && block->refresh) {
      // The exchange clears the request as it reads it, so one refresh gives a paused client one
      // block, even if two threads deliver at once.
      deliver = r.refresh_pending.exchange(false);
    }
    if (deliver && s.settings.callback) {
      ++t_delivery_depth;
      s.settings.callback(block, s.settings.userData);
      --t_delivery_depth;
    }
    {
      std::lock_guard gate(r.gate_mutex);
      // Erases a single entry through its iterator; erasing by value would also remove those of an
      // outer delivery still running on this thread.
      r.delivering.erase(r.delivering.find(self));
    }
    r.gate_changed.notify_all();
  }
  return 0;
}
