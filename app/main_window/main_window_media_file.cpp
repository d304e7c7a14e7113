// The media file the play buttons send: chosen in the program's file chooser, filtered by the
// receiver's media types; a video goes through the media probe so that only formats receivers
// decode are sent.
#include <algorithm>
#include <cctype>

#include "app/main_window/CQZinMainDlg.h"
#include "desktop/media_probe.h"
#include "i18n/translation.h"
#include "platform/ui/dialog_service.h"

namespace velmora::app {
namespace {

constexpr int kWarningTitleId = 65292;       // "Warning"
constexpr int kUnsupportedFormatId = 65295;  // "Unsupported file format!"
constexpr const char* kAudioPatterns = "*.mp3;*.wma;*.wav";

// The last three characters of the file name, in lower case.
std::string ExtensionOf(const std::string& path) {
  const size_t slash = path.rfind('/');
  std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
  std::string ext = name.size() > 3 ? name.substr(name.size() - 3) : name;
  std::transform(ext.begin(), ext.end(), ext.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return ext;
}

}  // namespace

platform::OpenFileRequest MediaFileRequest(const std::string& receiver_patterns) {
  platform::OpenFileRequest request;
  const std::string media = receiver_patterns.empty() ? std::string(kAudioPatterns)
                                                      : receiver_patterns + ";" + kAudioPatterns;
  request.filters = {{"Media files (all types)", media}, {"All Files (*.*)", "*.*"}};
  request.filter_index = 1;
  request.must_exist = true;
  return request;
}

MediaFileKind ClassifyMediaFile(const std::string& path) {
  const std::string ext = ExtensionOf(path);
  if (ext == "m4t")
    return MediaFileKind::kNotPlayed;
  if (ext == "mp3" || ext == "wma" || ext == "wav")
    return MediaFileKind::kAudio;
  return MediaFileKind::kVideo;
}

std::string CQZinMainDlg::ChooseMediaFile() {
  const std::string receiver_patterns = m_pClient ? m_pClient->GetSupportedMediaTypes() : "";
  const auto chosen = platform::ChooseOpenFile(hwnd(), MediaFileRequest(receiver_patterns));
  if (!chosen)
    return std::string();
  const std::string path = *chosen;
  m_bAudioFile = 0;
  switch (ClassifyMediaFile(path)) {
    case MediaFileKind::kNotPlayed:
      return std::string();
    case MediaFileKind::kAudio:
      m_bAudioFile = 1;
      m_nMediaDuration = 0;
      return path;
    case MediaFileKind::kVideo:
      break;
  }
  desktop::CMediaProbe probe(services_.media_info());
  // Without MediaInfo the file goes unchecked, its duration unknown.
  if (!probe.IsAvailable())
    return path;
  probe.Open(path);
  const bool supported =
      probe.IsVideoSupported() == 1 && probe.IsAudioSupported() == 1 && probe.IsEncrypted() != 1;
  if (!supported) {
    probe.Close();
    ShowErrorMessage(i18n::LoadTranslatedString(kWarningTitleId),
                     i18n::LoadTranslatedString(kUnsupportedFormatId));
    return std::string();
  }
  m_nMediaDuration = probe.GetPlayTime() / 1000;
  probe.Close();
  return path;
}

}  // namespace velmora::app
