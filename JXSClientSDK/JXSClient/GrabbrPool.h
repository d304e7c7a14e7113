// The capture pool between the image streams and the frame sources. It keeps every client's
// capture settings, opens one frame source per distinct set of source settings (its key), hands
// each captured block to every client subscribed to that source, and maps start, pause, stop,
// refresh and the live settings of a client onto the shared source, pausing or closing a source
// only when no other client still needs it running.
//
// Locks: the settings lock guards the settings and the sources, the frame lock the subscriber
// lists, taken in that order. Callbacks run without any pool lock. Once Stop or RemoveClient
// returns, no callback for that client runs or will run (except one that is itself making the
// call). The state and refresh flag of a client are atomics, read by the capture threads without
// the settings lock.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <list>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <boost/thread/recursive_mutex.hpp>

#include "JXSClientSDK/JXPClient/QZErrorHandler.h"
#include "platform/capture/frame_buffer_base.h"

class IBClient;

// Results of GrabbrPool::Open when no source could be made.
constexpr int GRABBR_POOL_E_CAPTURE_ALLOC = -1005;
constexpr int GRABBR_POOL_E_STILL_IMAGE_ALLOC = -1006;

struct CaptureSettings {
  // The first nine fields and the image path form the key: equal keys share one source.
  CaptureWindow window = 0;
  int screen = 0;
  int rotation = 0;
  uint16_t bitCount = 32;
  int width = 0;
  int height = 0;
  bool windowFlag = false;
  bool rgb16Flag = false;
  bool bitBltFlag = false;
  std::string imagePath;  // UTF-8; non-empty selects a still-image source
  bool cursorMode = true;
  int rectDist = 32;
  int maxFrameTime = 250;
  int maxFps = 30;
  int maxMouseFps = 70;
  double cursorScale = 1.0;
  CaptureCallback callback = nullptr;
  void* userData = nullptr;
};

// Makes the frame sources; tests give the pool their own.
class FrameSourceFactory {
 public:
  virtual ~FrameSourceFactory() = default;
  // nullptr when it cannot be made.
  virtual std::shared_ptr<CFrameBufferBase> CreateCapture();
  virtual std::shared_ptr<CFrameBufferBase> CreateStillImage(const std::string& path);
};

class GrabbrPool : public QZErrorHandler {
 public:
  // client_callback: called for each block with the user data given to Open (the image stream's
  // block callback).
  explicit GrabbrPool(CaptureCallback client_callback,
                      std::unique_ptr<FrameSourceFactory> factory = nullptr);
  ~GrabbrPool() override;

  void SetWindowCapture(IBClient* client, CaptureWindow window, bool flag);
  void SetScreenCapture(IBClient* client, int screen);
  void SetRotation(IBClient* client, int rotation);
  void SetBitCount(IBClient* client, uint16_t bits);
  void Set16BitRGB(IBClient* client, bool rgb565);
  void SetBitBltFlag(IBClient* client, bool on);
  void SetImageFile(IBClient* client, const std::string& path);
  void SetCursorMode(IBClient* client, bool on);
  void SetRectDist(IBClient* client, int distance);
  void SetMaxFrameTime(IBClient* client, int ms);
  void SetMaxFPS(IBClient* client, int fps);
  void SetMaxMouseFPS(IBClient* client, int fps);
  void SetCursorScale(IBClient* client, double scale);
  void SetCursorPosition(IBClient* client, CapturePoint* point);
  void QueryCaptureSize(IBClient* client, int& width, int& height);
  int Open(IBClient* client, void* user_data, int width, int height);
  void GetFrameBufSize(IBClient* client, int& width, int& height);
  long GetFirstCapTime(IBClient* client);
  bool Start(IBClient* client);
  void RefreshScreen(IBClient* client);
  void Pause(IBClient* client);
  void Stop(IBClient* client);
  void RemoveClient(IBClient* client);

  // The client's capture state (0 stopped, 1 running, 2 paused) without the settings lock.
  int GetState(IBClient* client);
  // Number of clients that have a settings record.
  size_t ClientCount();
  // A copy of the client's settings (defaults when it has none).
  CaptureSettings GetSettings(IBClient* client);
  // The 25 bytes of the source fields followed by the image path.
  static std::string MakeKey(const CaptureSettings& settings);

 private:
  struct ClientRecord;
  struct CaptureSubscriber {
    IBClient* client;
    CaptureSettings settings;  // as it was when the client subscribed
    std::shared_ptr<ClientRecord> record;
  };
  // What a source's callback receives: the clients it feeds.
  struct SourceFeed {
    GrabbrPool* pool;
    std::list<CaptureSubscriber> subscribers;  // guarded by the frame lock
  };
  // Sources taken out of the pool, closed and released once no lock is held.
  struct Released {
    std::shared_ptr<CFrameBufferBase> source;
    std::shared_ptr<SourceFeed> feed;
  };
  using Lock = boost::unique_lock<boost::recursive_mutex>;

  static unsigned long OnFrameThunk(IMAGE_BLOCK* block, void* feed);
  unsigned long OnFrame(IMAGE_BLOCK* block, SourceFeed& feed);

  ClientRecord& Record(IBClient* client);      // creates the record
  ClientRecord* FindRecord(IBClient* client);  // never creates
  CFrameBufferBase* SourceOf(ClientRecord& record);
  // Stores a setting and, while the client runs, hands it to its source at once.
  template <typename Value, typename Arg>
  void SetLiveSetting(IBClient* client, Value CaptureSettings::*field, Value value,
                      void (CFrameBufferBase::*apply)(Arg));
  void StopLocked(IBClient* client, ClientRecord& record, std::vector<Released>& released);
  void Finish(std::vector<Released>& released);
  void WaitForDeliveries(ClientRecord& record);
  void CloseRetired();

  const CaptureCallback client_callback_;
  std::unique_ptr<FrameSourceFactory> factory_;

  std::map<IBClient*, std::shared_ptr<ClientRecord>> settings_;
  std::map<std::string, std::shared_ptr<CFrameBufferBase>> sources_;
  std::map<std::string, std::shared_ptr<SourceFeed>> subscribers_;
  boost::recursive_mutex frame_lock_;
  boost::recursive_mutex settings_lock_;
  // Guards only the shape of settings_ for GetState; never held while calling out.
  std::mutex records_mutex_;
  // Sources released from inside a callback, on their own thread: closed later from elsewhere.
  std::mutex retired_mutex_;
  std::vector<Released> retired_;
};
