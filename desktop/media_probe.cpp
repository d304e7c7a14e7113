/*
 * Asks one MediaInfo handle, created with the probe and kept until Close or destruction, for
 * single fields and turns them into report text and small number codes. Open comes first: it
 * points the handle at a file and fills the four texts, while the later queries ask the library
 * again instead of reading those texts. Codec names are upper-cased before they go to the codec
 * tables. Without a handle the field getters give empty text, so each query falls to its answer
 * for an empty field.
 */
#include "desktop/media_probe.h"

#include <charconv>
#include <climits>
#include <cstdio>
#include <string_view>
#include <utility>

#include "desktop/media_codec_tables.h"

namespace velmora::desktop {
namespace {

// The name shown to the user: what follows the last folder separator.
std::string DisplayedFileName(const std::string& path) {
  const size_t slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

// The leading decimal number of a text, as the C library's atoi reads it, without its undefined
// overflow.
int LeadingNumber(std::string_view text) {
  // from_chars accepts neither leading blanks nor a plus sign, so both are stripped first: "
  // +90500" gives 90500.
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t'))
    text.remove_prefix(1);
  if (!text.empty() && text.front() == '+')
    text.remove_prefix(1);
  long long value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  // On overflow from_chars leaves value untouched, so the sign has to come from the text itself.
  if (error == std::errc::result_out_of_range)
    return !text.empty() && text.front() == '-' ? INT_MIN : INT_MAX;
  if (error != std::errc())
    return 0;
  // A number can fit long long and still not int: 3000000000 ends here as INT_MAX.
  if (value > INT_MAX)
    return INT_MAX;
  if (value < INT_MIN)
    return INT_MIN;
  return static_cast<int>(value);
}

}  // namespace

CMediaProbe::CMediaProbe(std::shared_ptr<MediaInfoLibrary> library)
    : library_(std::move(library)), handle_(library_ ? library_->New() : nullptr) {}

CMediaProbe::~CMediaProbe() {
  Close();
}

int CMediaProbe::Open(const std::string& path) {
  m_strReport.clear();
  m_strVideoCodec.clear();
  m_strAudioCodecs.clear();
  m_strEncryption.clear();
  const std::string file_name = DisplayedFileName(path);

  // The handle is tested first: it is null whenever library_ is, so library_ is not dereferenced
  // then.
  if (!handle_ || library_->Open(handle_, path) != 1) {
    m_strReport = "\nCannot open this file!" + file_name;
    return 0;
  }

  m_strReport = "File name: " + file_name;
  m_strVideoCodec = VideoCodecName();
  if (m_strVideoCodec.empty())
    m_strVideoCodec = General("Format");
  m_strReport += "\nVideo format: " + m_strVideoCodec;
  m_strAudioCodecs = General("Audio_Codec_List");
  m_strReport += "\nAudio format: " + m_strAudioCodecs;
  m_strEncryption = General("Encryption");
  if (!m_strEncryption.empty())
    m_strReport += "\n( Encryption )";
  return 1;
}

int CMediaProbe::IsEncrypted() {
  // Refreshes the stored text as well; the report written by Open stays as it is.
  m_strEncryption = General("Encryption");
  return m_strEncryption.empty() ? 0 : 1;
}

int CMediaProbe::IsVideoSupported() {
  const std::string codec = VideoCodecName();
  if (codec.empty())
    return ToUpperAscii(General("Format")) == "MPEG-2PS" ? 1 : 0;
  std::printf("\n%s", codec.c_str());
  const std::string upper = ToUpperAscii(codec);
  std::printf("\n%s", upper.c_str());
  return IsSupportedVideoCodecName(upper) ? 1 : 0;
}

int CMediaProbe::IsAudioSupported() {
  const std::string list = General("Audio_Codec_List");
  if (list.empty())
    return -1;
  // The codecs are listed in stream order, " / " between them; the first one is what the receiver
  // would play, so it alone decides.
  const std::string upper = ToUpperAscii(list);
  // "AC-3 / DTS" gives "AC-3"; without a separator find returns npos and the whole list is taken.
  // The view points into upper, which must outlive it.
  const std::string_view first = std::string_view(upper).substr(0, upper.find(" / "));
  return IsSupportedAudioCodecName(first) ? 1 : 0;
}

int CMediaProbe::GetPlayTime() {
  return LeadingNumber(General("PlayTime"));
}

int CMediaProbe::Close() {
  if (!handle_)
    return 0;
  library_->Close(handle_);
  library_->Delete(handle_);
  // Nulling the handle makes a second Close, such as the destructor's, return 0 without releasing
  // twice.
  handle_ = nullptr;
  return 1;
}

std::string CMediaProbe::General(const char* field) {
  return handle_ ? library_->Get(handle_, MediaStreamKind::kGeneral, field) : std::string();
}

std::string CMediaProbe::Video(const char* field) {
  return handle_ ? library_->Get(handle_, MediaStreamKind::kVideo, field) : std::string();
}

std::string CMediaProbe::VideoCodecName() {
  std::string codec = Video("Codec");
  if (codec.empty())
    codec = Video("CodecID");
  return codec;
}

}  // namespace velmora::desktop
