// What a video or audio file holds, asked of the MediaInfo library before the file is played on a
// receiver: a short report for the user, encryption, whether receivers play its video and audio
// codecs, and its play time.
#pragma once

#include <memory>
#include <string>

#include "desktop/media_info_library.h"

namespace velmora::desktop {

class CMediaProbe {
 public:
  // Probes through `library` (null: every query is empty).
  explicit CMediaProbe(std::shared_ptr<MediaInfoLibrary> library);
  // Releases the handle when Close() was not called.
  ~CMediaProbe();
  CMediaProbe(const CMediaProbe&) = delete;
  CMediaProbe& operator=(const CMediaProbe&) = delete;

  // Whether the MediaInfo library gave this probe a handle (false: every query is empty).
  bool IsAvailable() const { return handle_ != nullptr; }
  // Opens a file (UTF-8 path) and writes the report: 1 on success; 0 with a "cannot open" report
  // otherwise. The texts of an earlier file never survive a call.
  int Open(const std::string& path);
  // 1 when the general "Encryption" field is not empty.
  int IsEncrypted();
  // 1 when receivers play the video codec (or the file is an MPEG-2 program stream), else 0.
  int IsVideoSupported();
  // -1 without audio; 1 when the first listed audio codec is one receivers play, else 0.
  int IsAudioSupported();
  // Play time in milliseconds; 0 when unknown.
  int GetPlayTime();
  // Releases the MediaInfo handle: 1 when there was one, else 0.
  int Close();

  const std::string& report() const { return m_strReport; }
  const std::string& video_codec() const { return m_strVideoCodec; }
  const std::string& audio_codecs() const { return m_strAudioCodecs; }
  const std::string& encryption() const { return m_strEncryption; }

 private:
  std::string General(const char* field);
  std::string Video(const char* field);
  // The video stream's codec name: "Codec" when the library fills it, else its "CodecID" (current
  // MediaInfo versions leave "Codec" empty for XVID AVI and H.264 MP4 files).
  std::string VideoCodecName();

  std::shared_ptr<MediaInfoLibrary> library_;
  MediaInfoLibrary::Handle handle_ = nullptr;
  std::string m_strReport;
  std::string m_strVideoCodec;
  std::string m_strAudioCodecs;
  std::string m_strEncryption;
};

}  // namespace velmora::desktop
