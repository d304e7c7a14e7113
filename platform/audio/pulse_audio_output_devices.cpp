/*
 * Lists the sinks of a sound server by running a private libpulse main loop on the calling thread.
 * A listing connects, turns the loop until the context is ready, requests the sink list and turns
 * the loop again until the callback has seen its end. Both waits draw on one deadline, so a slow
 * connection leaves less time for the query. Sinks go straight into the caller's vector, which is
 * why later failures clear it again.
 */
#include "platform/audio/pulse_audio_output_devices.h"

#include <pulse/context.h>
#include <pulse/introspect.h>
#include <pulse/mainloop.h>

#include <memory>

namespace velmora::platform {
namespace {

// How long one poll of the connection may block before the deadline is checked again.
constexpr int kPollSliceUs = 50'000;

struct MainloopDeleter {
  void operator()(pa_mainloop* loop) const { pa_mainloop_free(loop); }
};
struct ContextDeleter {
  void operator()(pa_context* context) const {
    pa_context_disconnect(context);
    pa_context_unref(context);
  }
};
struct OperationDeleter {
  void operator()(pa_operation* operation) const { pa_operation_unref(operation); }
};

struct SinkQuery {
  std::vector<AudioOutputDevice>* devices;
  bool done = false;
  bool failed = false;
};

// libpulse calls this once per sink with eol 0, then once more without a sink: eol is positive at
// the end of the list and negative on an error.
void OnSink(pa_context*, const pa_sink_info* info, int eol, void* userdata) {
  auto* query = static_cast<SinkQuery*>(userdata);
  if (eol != 0) {
    query->failed = eol < 0;
    query->done = true;
    return;
  }
  const char* name = info->description && *info->description ? info->description : info->name;
  query->devices->push_back({name ? name : "", (info->flags & PA_SINK_LATENCY) != 0});
}

}  // namespace

PulseAudioOutputDevices::PulseAudioOutputDevices(std::string server, Clock::Duration timeout,
                                                 Clock& clock)
    : server_(std::move(server)), timeout_(timeout), clock_(clock) {}

int PulseAudioOutputDevices::List(std::vector<AudioOutputDevice>* devices) {
  devices->clear();
  // Declared first and so freed last: the context works through this loop's API until it is
  // disconnected.
  std::unique_ptr<pa_mainloop, MainloopDeleter> loop(pa_mainloop_new());
  if (!loop)
    return kAudioServerError;
  std::unique_ptr<pa_context, ContextDeleter> context(
      pa_context_new(pa_mainloop_get_api(loop.get()), "Velmora3"));
  if (!context)
    return kAudioServerError;
  if (pa_context_connect(context.get(), server_.empty() ? nullptr : server_.c_str(),
                         PA_CONTEXT_NOAUTOSPAWN, nullptr) < 0)
    return kAudioServerUnavailable;

  const Clock::TimePoint deadline = clock_.Now() + timeout_;
  // One step of the connection's events; false when the loop broke or time ran out.
  const auto step = [&] {
    if (clock_.Now() >= deadline)
      return false;
    // Prepare, poll and dispatch have to run in this order; the poll waits at most one slice, so a
    // silent server is noticed about 50 ms after the deadline at the latest.
    return pa_mainloop_prepare(loop.get(), kPollSliceUs) >= 0 &&
           pa_mainloop_poll(loop.get()) >= 0 && pa_mainloop_dispatch(loop.get()) >= 0;
  };

  for (;;) {
    const pa_context_state_t state = pa_context_get_state(context.get());
    if (state == PA_CONTEXT_READY)
      break;
    if (!PA_CONTEXT_IS_GOOD(state))
      return kAudioServerUnavailable;
    if (!step())
      return clock_.Now() >= deadline ? kAudioServerTimeout : kAudioServerError;
  }

  SinkQuery query{devices};
  std::unique_ptr<pa_operation, OperationDeleter> operation(
      pa_context_get_sink_info_list(context.get(), OnSink, &query));
  if (!operation)
    return kAudioServerError;
  while (!query.done) {
    if (!step()) {
      // The callback must not outlive the query it writes into.
      pa_operation_cancel(operation.get());
      devices->clear();
      return clock_.Now() >= deadline ? kAudioServerTimeout : kAudioServerError;
    }
  }
  if (query.failed) {
    devices->clear();
    return kAudioServerError;
  }
  return kAudioDevicesOk;
}

}  // namespace velmora::platform
