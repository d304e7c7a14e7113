/*
 * Carries out one command-file block: the action line picks a Run function, which reads its own
 * values from the stream, checks them, and finds the SDK object by its address text. Presentation
 * and Video also log in where needed and then start playing, within limits counted over all the
 * host's objects. The stream moves forward one line per GetValue call, so each function must read
 * its keys in the order CommandFileLines writes them. Nothing is returned to the caller, whether
 * an action ran or was dropped.
 */
#include "app/command_file/command_file_reader.h"

#include <filesystem>
#include <optional>

#include "platform/net/ipv4.h"

namespace velmora::app {
namespace {

constexpr size_t kMaxUserNameChars = 63;
constexpr int kMaxImageStreams = 4;

std::optional<platform::Ipv4Net> AddressOf(const std::string& text) {
  return IsValidIPv4Text(text) ? platform::ParseIpv4(text) : std::nullopt;
}

// The cast relies on the enum values 1 to 4 matching the digits: "3" gives the value 3. Everything
// else, such as "0", "12" or an empty text, means full screen.
PlayPosition PositionOf(const std::string& text) {
  if (text.size() == 1 && text[0] >= '1' && text[0] <= '4')
    return static_cast<PlayPosition>(text[0] - '0');
  return PLAY_POSITION_FULL;
}

// A paused stream counts too, so pausing does not free a place under kMaxImageStreams.
bool IsStreamingImages(JXSClient& client) {
  const SdkState state = client.GetState();
  return state == SDK_STATE_IMAGE || state == SDK_STATE_IMAGE_PAUSED;
}

bool IsPlayingMedia(JXSClient& client) {
  const SdkState state = client.GetState();
  return state == SDK_STATE_MEDIA || state == SDK_STATE_MEDIA_PAUSED;
}

// Logs object `index` in when it is not connected; false when that is not possible or fails.
bool EnsureLoggedIn(CommandFileHost& host, int index, platform::Ipv4Net address,
                    const std::string& login_name, const std::string& code) {
  JXSClient& client = host.Client(index);
  // Any other state passes at once, so the given name and code are not tried on an object that is
  // already connected.
  if (client.GetState() != SDK_STATE_DISCONNECTED)
    return true;
  if (!host.NoCodeNeeded(index) && code.empty())
    return false;
  return client.Login(address, login_name, code) >= 0;
}

// An absolute path naming an existing regular file.
bool IsPlayableFile(const std::string& path) {
  // The overload with an error code reports a failed lookup as false instead of throwing.
  std::error_code error;
  return !path.empty() && path.front() == '/' && std::filesystem::is_regular_file(path, error);
}

void StopEverything(CommandFileHost& host) {
  for (int i = 0; i < host.ClientCount(); ++i) {
    host.Client(i).StopVideoFile();
    host.Client(i).StopPlayImage();
  }
}

void RunLogin(CommandFileStream& stream, CommandFileHost& host, const std::string& user) {
  const std::string address_text = stream.GetValue("IP=");
  const std::string code = stream.GetValue("LoginCode=");
  const auto address = AddressOf(address_text);
  // The values are checked before the host is asked, so a bad block never creates an object.
  if (!address || !IsValidLoginCodeText(code))
    return;
  const int i = host.FindOrCreateClient(address_text);
  if (i < 0)
    return;
  EnsureLoggedIn(host, i, *address, user, code);
}

void RunPresentation(CommandFileStream& stream, CommandFileHost& host, const std::string& user) {
  // Each call uses up one line even when its key is not in it, so swapping two of these reads
  // would leave both values empty.
  const std::string address_text = stream.GetValue("IP=");
  std::string position = stream.GetValue("ID=");
  const std::string name = stream.GetValue("Name=");
  const std::string code = stream.GetValue("LoginCode=");
  if (position.empty())
    position = "0";
  const auto address = AddressOf(address_text);
  if (!address)
    return;
  // Without a code only a position 0-4 is taken.
  if (!IsTakenPresentationCode(code, position))
    return;
  const int i = host.FindOrCreateClient(address_text);
  if (i < 0 || !EnsureLoggedIn(host, i, *address, name.empty() ? user : name, code))
    return;
  // The count covers all objects, this one included. With three streams the fourth starts; with
  // four, nothing starts, not even a change of position on an object already streaming, but the
  // login made above stays.
  int streaming = 0;
  for (int k = 0; k < host.ClientCount(); ++k)
    streaming += IsStreamingImages(host.Client(k)) ? 1 : 0;
  if (streaming >= kMaxImageStreams)
    return;
  host.Client(i).StartPlayImage(PositionOf(position));
}

void RunVideo(CommandFileStream& stream, CommandFileHost& host, const std::string& user) {
  const std::string address_text = stream.GetValue("IP=");
  const std::string path = stream.GetValue("Path=");
  const std::string name = stream.GetValue("Name=");
  const std::string code = stream.GetValue("LoginCode=");
  const auto address = AddressOf(address_text);
  if (!address || !IsValidLoginCodeText(code))
    return;
  const int i = host.FindOrCreateClient(address_text);
  if (i < 0 || !EnsureLoggedIn(host, i, *address, name.empty() ? user : name, code))
    return;
  // One video at a time over all objects, paused ones included: a new request does not replace the
  // one playing.
  for (int k = 0; k < host.ClientCount(); ++k) {
    if (IsPlayingMedia(host.Client(k)))
      return;
  }
  if (!IsPlayableFile(path))
    return;
  host.Client(i).PlayVideoFile(std::filesystem::path(path), true, false);
}

// The object of an address already used; none is made for these actions.
int KnownClient(CommandFileStream& stream, CommandFileHost& host) {
  const std::string address_text = stream.GetValue("IP=");
  return IsValidIPv4Text(address_text) ? host.FindClientIndex(address_text) : -1;
}

void RunStop(CommandFileStream& stream, CommandFileHost& host) {
  const int i = KnownClient(stream, host);
  if (i < 0)
    return;
  host.Client(i).StopVideoFile();
  host.Client(i).StopPlayImage();
}

void RunPause(CommandFileStream& stream, CommandFileHost& host) {
  const int i = KnownClient(stream, host);
  if (i < 0)
    return;
  JXSClient& client = host.Client(i);
  // Images have separate calls for pausing and resuming, while media has one call that toggles, so
  // both media states share a branch.
  switch (client.GetState()) {
    case SDK_STATE_IMAGE:
      client.PausePlayImage();
      break;
    case SDK_STATE_IMAGE_PAUSED:
      // A paused image stream resumes full screen.
      client.StartPlayImage(PLAY_POSITION_FULL);
      break;
    case SDK_STATE_MEDIA:
    case SDK_STATE_MEDIA_PAUSED:
      client.PauseResumeVideoFile();
      break;
    default:
      break;
  }
}

}  // namespace

void RunCommandFileAction(CommandFileStream& stream, CommandFileHost& host,
                          const std::string& login_user) {
  // Only this fallback name is shortened; a Name= value from the file goes to the login at its
  // full length.
  const std::string user = login_user.substr(0, kMaxUserNameChars);
  const std::string action = stream.GetValue("Action=");
  if (action == "Login") {
    RunLogin(stream, host, user);
  } else if (action == "Presentation") {
    RunPresentation(stream, host, user);
  } else if (action == "Video") {
    RunVideo(stream, host, user);
  } else if (action == "Stop") {
    RunStop(stream, host);
  } else if (action == "Pause") {
    RunPause(stream, host);
  } else if (action == "StopAll") {
    StopEverything(host);
  } else if (action == "Exit") {
    // Playback is stopped on every object before the window is told to exit.
    StopEverything(host);
    host.Exit();
  }
}

}  // namespace velmora::app
