// The image connection to a receiver: the captured screen goes out as a sequence of image blocks
// and the receiver's acknowledgements come back. Start opens the capture through the shared
// capture pool; the capture threads cut and copy blocks into a ring (IBCallback, QueueBlocks) and
// one encode thread encodes (LZO1X-1, JPEG or H.264), frames and sends them in queue order,
// holding back while too many blocks are unacknowledged (WriteImageBlock). JPEG blocks are
// independent pictures: a few workers encode the blocks queued behind the one being sent, so
// consecutive frames are encoded side by side; they still go out one by one, in order.
//
// Threads: the capture threads run IBCallback, the encode thread WriteImageBlock, the JPEG
// workers EncodeAhead, the connection's dispatcher thread OnRecvIbAck and its watch thread
// WatchAcknowledgements; Start, Stop, Pause and the setters run on the owner's thread. The
// queue lock guards the block queue and each queued block's encoding state; the ring is written
// by the capture side into room no queued block holds (for JPEG several frames fit, so capture
// runs ahead of encoding; otherwise a new frame waits until the queue has drained).
//
// A receiver that takes none of the blocks sent to it for kAckTimeoutMs has stalled the stream:
// a watch thread of the connection then ends the connection as lost (SDK_E_IMAGE_BLOCK_SEND),
// as the control connection ends after its keep-alive time-out, and the owner's loss handling
// takes over (IBClientAdaptor rebuilds it once or gives the stream up).
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <filesystem>
#include <list>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <boost/thread/recursive_mutex.hpp>
#include <boost/thread/thread.hpp>

#include "JXSClientSDK/JXPClient/ProtocolBase.h"
#include "JXSClientSDK/JXSClient/DirtyRectList.h"
#include "JXSClientSDK/JXSClient/GrabbrPool.h"
#include "JXSClientSDK/JXSClient/IbBlockShaping.h"
#include "JXSClientSDK/JXSClient/IbGeometry.h"
#include "platform/capture/frame_buffer_base.h"
#include "platform/codec/avcpack_encoder.h"
#include "platform/codec/picpack_encoder.h"
#include "platform/lzo/lzo1x.h"

class IBClient : public ProtocolBase {
 public:
  // Status of a client whose connection is not open.
  static constexpr int kStatusNotConnected = 200;
  static constexpr int kConnectTimeoutS = 10;
  static constexpr int kSendBufferBytes = 3 * 1024 * 1024;
  static constexpr int kSendLimitMs = 30000;
  // Refinement: areas unchanged this long after a reduced-quality send go out again at 100.
  static constexpr uint32_t kRefineAfterMs = 1100;
  static constexpr int kAckWaitSlices = 250;
  static constexpr int kAckWaitSliceMs = 5;
  // No acknowledgement for this long while blocks are outstanding and the stream runs: stalled.
  static constexpr uint64_t kAckTimeoutMs = 10000;
  // How often (real time) the watch looks at the clock.
  static constexpr int kAckWatchSliceMs = 100;
  // JPEG: workers encoding ahead of the encode thread, and whole frames the ring holds (the one
  // going out, those being encoded and the one being captured).
  static constexpr int kJpegEncodeWorkers = 3;
  static constexpr int kJpegRingFrames = kJpegEncodeWorkers + 1;

  IBClient();
  ~IBClient() override;

  // The frame sources of the shared capture pool made from now on (tests give synthetic ones);
  // null restores the screen capture and still-image sources.
  static void UseFrameSourceFactory(std::shared_ptr<FrameSourceFactory> factory);
  // The shared pool while any IBClient lives, else null.
  static GrabbrPool* SharedPool();
  // Encoder plug-ins loaded from other files (tests load fakes); before Start.
  void SetEncoderPlugins(const std::filesystem::path& picpack,
                         const std::filesystem::path& avcpack);

  void SetLogger(Logger* logger) override;
  void CloseConnect() override;

  virtual void SetWaitHandshake(bool wait);
  virtual int OpenConnect(const std::string& address, const std::vector<uint16_t>& ports);
  // Rebuilds the lost connection; the new socket's handshake is read afresh.
  int ReConnect() override;
  virtual void SetCursorMode(bool on);
  virtual void SetImageFile(const std::string& path);
  virtual void SetWindowCapture(CaptureWindow window, bool own_content);
  virtual void SetScreenCapture(int screen);
  virtual void SetRotation(int rotation);
  virtual void Set16BitRGB(bool on);
  virtual void SetAckWindow(int blocks);
  virtual void SetBitBltFlag(bool on);
  virtual void SetRectDist(int distance);
  virtual void SetMaxFrameTime(int ms);
  virtual void SetMaxFPS(int fps);
  virtual void SetMaxMouseFPS(int fps);
  virtual void SetJpegQuality(int quality);
  virtual void SetBufferSize(int bytes);
  virtual void SetDirtyRegionMode(bool on);
  virtual void SetFullscreenJPEG(bool on);
  virtual int Start(int receiver_width, int receiver_height, int bpp, int position, int coding,
                    bool alpha, float scale, int aspect_mode, int overscan_width,
                    int overscan_height);
  virtual int Stop(bool wait);
  virtual int Pause();
  virtual void RefreshScreenImage();
  virtual void SetCursorPosition(CapturePoint* point);
  virtual void SetCursorScale(double scale);
  virtual int GetStatus();
  virtual uint32_t GetCapturedFrameCount();
  virtual double GetSentBytes();
  virtual int GetNetworkQuality();
  virtual long GetFirstCapTime();

  // The capture's block callback (on a capture thread): the sum of QueueBlocks' results, or -10
  // for a skipped black frame.
  int IBCallback(const IMAGE_BLOCK& block);
  // Sends the whole buffer: its length, SDK_E_IMAGE_BLOCK_SEND (time limit or connection gone)
  // or a negated system error. A block that failed part-way closes the connection.
  int SendAll(const Bytes& buffer, int fd);

  // What Start decided (for callers and tests).
  const StreamGeometry& Geometry() const { return geometry_; }
  int FrameBufferWidth() const { return frame_buffer_width_; }
  int MaxBlockBytes() const { return max_block_bytes_; }
  uint32_t LastSequence() const { return sequence_; }
  uint32_t LastAcknowledged() const { return last_ack_; }

 protected:
  void OnConnectClose() override;
  int Handshake(int fd) override;
  int OnRecvIbAck(const Bytes& payload);

 private:
  // Where a queued JPEG block's encoding stands.
  enum class EncodeStage { kWaiting, kEncoding, kEncoded, kFailed };
  // A queued block: the capture's record with its pixels at `offset` in the ring (`bytes` long)
  // and, once a worker has encoded it, its JPEG stream.
  struct QueuedBlock {
    IMAGE_BLOCK block;
    size_t offset = 0;
    size_t bytes = 0;
    EncodeStage stage = EncodeStage::kWaiting;
    std::vector<uint8_t> encoded;
    int encoded_length = 0;
    int encode_result = 0;
  };
  using Lock = boost::unique_lock<boost::recursive_mutex>;

  static unsigned long BlockCallback(IMAGE_BLOCK* block, void* client);

  int QueueBlocks(IMAGE_BLOCK block);
  // Waits until every queued block is sent and rewinds the ring; false when the caller is the
  // encode thread itself with blocks queued (nothing could drain them).
  bool WaitQueueDrained();
  // Finds room for `bytes` in the ring, waiting while queued blocks hold it; false when stopping
  // or when the caller is the encode thread and the room is held (nothing could free it).
  bool ReserveRingRoom(size_t bytes, size_t& offset);
  // Where `bytes` fit beside the queued blocks, or false (queue lock held).
  bool RingRoomLocked(size_t bytes, size_t& offset) const;
  // A JPEG worker: encodes waiting blocks, oldest first, until the stream stops.
  void EncodeAhead(velmora::platform::PicPackEncoder& encoder);
  // The oldest block no one encodes yet, or null (queue lock held).
  QueuedBlock* NextBlockToEncode();
  // Encodes a queued JPEG block into `output`; the encoder's result.
  int EncodeJpeg(velmora::platform::PicPackEncoder& encoder, const QueuedBlock& queued,
                 std::vector<uint8_t>& output, int& length);
  bool FrontReadyLocked();
  int StartEncodeWorkers();
  void RefinementPass(const IMAGE_BLOCK& block);
  void WriteImageBlock();
  // The queue's front once no worker is encoding it, or null when stopping.
  QueuedBlock* WaitForBlock();
  void ProcessBlock(QueuedBlock& queued);
  // Encodes the block's pixels; false drops the block.
  bool Encode(const QueuedBlock& queued, const BlockRect& rect, std::span<const uint8_t>& data);
  void WaitForAcknowledgement(uint32_t t0);
  // The acknowledgement watch: started with each connection in its thread group.
  void StartAckWatch();
  void WatchAcknowledgements();
  // A block is going out: from now on an acknowledgement is awaited, unless one already was.
  void AwaitAcknowledgement();
  // Nothing sent is awaited any more (a new stream, a stopped one, a new connection).
  void ForgetAwaitedAcknowledgements();
  bool AcknowledgementTimedOut();
  void FinishBlock();
  void StopEncodeThread();
  int FailStart(int code, const std::string& detail = {});
  int AllocateBuffers();
  bool Stopping();
  uint32_t NowMs();

  // Connection.
  std::atomic<bool> wait_handshake_{false};
  std::map<int, Bytes> handshake_bytes_;
  std::atomic<uint32_t> sequence_{0};
  std::atomic<uint32_t> last_ack_{0};
  boost::recursive_mutex ack_lock_;
  std::condition_variable_any ack_condition_;
  // Clock time since which the receiver has taken none of the outstanding blocks; 0 when no
  // block is outstanding. Under the ack lock.
  uint64_t ack_awaited_since_ms_ = 0;
  boost::recursive_mutex close_lock_;
  Bytes send_buffer_;
  std::atomic<double> sent_bytes_{0};
  std::atomic<uint32_t> completed_frames_{0};
  std::atomic<int> network_quality_{100};

  // Settings.
  CaptureWindow window_ = 0;
  bool window_flag_ = false;
  int screen_ = 0;
  int rotation_ = 0;
  bool cursor_mode_ = true;
  bool bitblt_flag_ = false;
  std::string image_path_;
  std::atomic<int> ack_window_{4};
  std::atomic<int> jpeg_quality_{85};
  int buffer_size_ = 1572864;
  std::atomic<bool> dirty_region_mode_{true};
  std::atomic<bool> fullscreen_jpeg_{false};

  // The running stream, fixed by Start.
  int position_ = 0;
  int bpp_ = 32;
  bool alpha_ = false;
  int coding_ = IB_CODING_LZO;
  StreamGeometry geometry_;
  int frame_buffer_width_ = 0;
  int frame_buffer_height_ = 0;
  int max_block_bytes_ = 0;
  std::vector<uint8_t> frame_buffer_;  // the block ring
  size_t ring_cap_ = 0;
  std::vector<uint8_t> encoder_output_;
  std::vector<uint8_t> black_reference_;
  std::atomic<uint32_t> last_large_send_{0};
  std::list<DirtyBlock> refinement_history_;  // capture side only
  uint32_t timing_sum_ = 0;
  uint32_t timing_count_ = 0;
  uint32_t window_start_ = 0;

  // Encoders.
  std::filesystem::path picpack_path_;
  std::unique_ptr<velmora::platform::PicPackEncoder> picpack_;
  std::unique_ptr<velmora::platform::AvcPackEncoder> avcpack_;
  velmora::platform::Lzo1xCompressor lzo_;

  // Serialises Start, Stop and Pause (the owner's thread and the connection's drop notice).
  boost::recursive_mutex control_lock_;
  GrabbrPool* pool_ = nullptr;

  // Queue and encode thread.
  boost::recursive_mutex queue_lock_;
  std::condition_variable_any queue_empty_;
  std::condition_variable_any data_ready_;
  std::deque<QueuedBlock> queue_;
  std::atomic<bool> busy_{false};
  std::atomic<bool> stopping_{true};
  std::atomic<bool> refresh_wanted_{false};
  std::atomic<std::thread::id> encode_thread_id_{};
  std::unique_ptr<boost::thread> m_pEncodeThread;

  // JPEG workers, each with an encoder of its own, and spare output buffers for their streams.
  std::vector<std::unique_ptr<velmora::platform::PicPackEncoder>> worker_encoders_;
  std::vector<std::unique_ptr<boost::thread>> encode_workers_;
  std::vector<std::vector<uint8_t>> spare_outputs_;  // guarded by the queue lock
};
