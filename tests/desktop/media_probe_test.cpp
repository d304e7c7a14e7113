/*
 * Tests CMediaProbe in two ways: against a fake library whose fields each test sets, and against
 * the system's MediaInfo on small files made with sox and ffmpeg. The fake tests pin down how the
 * codec fields lead to the support answers, how the report is put together and how often the
 * handle is released. The system tests run the same path from Open through the queries to Close on
 * real media, and are skipped when the library or a tool is missing. The last tests cover loading
 * the library itself, including a missing one and one that exports only part of the functions.
 */
#include "desktop/media_probe.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>

#include <climits>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "desktop/dynamic_media_info_library.h"
#include "tests/desktop/fake_media_info_library.h"
#include "tests/support/required_tool.h"
#include "tests/support/temp_dir.h"

// POSIX leaves this declaration to the program; RunTool passes it on so that tools run with the
// test's environment.
extern char** environ;

namespace velmora::desktop {
namespace {

using testing::FakeMediaInfoLibrary;
using Kind = MediaStreamKind;

// Keeps its own reference to the library, so the counters can still be read after the probe is
// destroyed. Set the library's answers first and then call Make, because the probe receives the
// library when it is constructed.
struct FakeProbe {
  std::shared_ptr<FakeMediaInfoLibrary> library = std::make_shared<FakeMediaInfoLibrary>();
  std::unique_ptr<CMediaProbe> probe;
  CMediaProbe& Make() {
    probe = std::make_unique<CMediaProbe>(library);
    return *probe;
  }
};

struct VideoCase {
  const char* codec;
  const char* codec_id;
  const char* general_format;
  int supported;
  const char* shown;
};

TEST(MediaProbeTest, VideoCodecDecisionFallsBackToCodecIdThenGeneralFormat) {
  // The first non-empty value of Codec, CodecID and the general Format decides alone. In the third
  // case "H264" is not in the table, and the result is 0 although the CodecID "avc1" would be
  // accepted. The name shown keeps the spelling of the file even though the comparison ignores
  // case.
  const VideoCase cases[] = {
      {"avc1", "", "MPEG-4", 1, "avc1"},  // upper-cased before the table
      {"WMV3", "xyz", "", 1, "WMV3"},     // Codec wins over CodecID
      {"H264", "avc1", "", 0, "H264"},
      {"", "XVID", "AVI", 1, "XVID"},  // what current MediaInfo gives for XVID AVI
      {"", "avc1", "MPEG-4", 1, "avc1"},
      {"", "V_MPEG4/ISO/AVC", "Matroska", 1, "V_MPEG4/ISO/AVC"},
      {"", "mp4v", "MPEG-4", 0, "mp4v"},
      {"", "", "MPEG-2PS", 1, "MPEG-2PS"},
      {"", "", "mpeg-2ps", 1, "mpeg-2ps"},
      {"", "", "MPEG-PS", 0, "MPEG-PS"},
      {"", "", "", 0, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.codec) + "|" + c.codec_id + "|" + c.general_format);
    FakeProbe f;
    f.library->Set(Kind::kVideo, "Codec", c.codec);
    f.library->Set(Kind::kVideo, "CodecID", c.codec_id);
    f.library->Set(Kind::kGeneral, "Format", c.general_format);
    CMediaProbe& probe = f.Make();
    EXPECT_EQ(probe.Open("/media/clip"), 1);
    EXPECT_EQ(probe.video_codec(), c.shown);
    EXPECT_EQ(probe.IsVideoSupported(), c.supported);
  }
}

TEST(MediaProbeTest, FirstListedAudioCodecDecides) {
  // An empty list gives -1, which is kept apart from 0 for an unsupported codec. "AC-3 / AAC LC"
  // gives 0 because only the first name counts, while "AAC LC/AC-3" is one single name that
  // matches nothing.
  const std::pair<const char*, int> cases[] = {
      {"", -1},
      {"AAC LC", 1},
      {"aac lc", 1},
      {"PCM", 1},
      {"AC-3 / AAC LC", 0},
      {"AAC LC / AC-3", 1},
      {"AC3 / Opus / Vorbis", 1},
      {"MPEG Audio", 0},
      {"MPEG-1 Audio Layer 3", 1},
      {"AAC LC/AC-3", 0},  // only " / " separates names
  };
  for (const auto& [list, expected] : cases) {
    SCOPED_TRACE(list);
    FakeProbe f;
    f.library->Set(Kind::kGeneral, "Audio_Codec_List", list);
    // Works without an Open, since the fake answers field queries for any live handle.
    EXPECT_EQ(f.Make().IsAudioSupported(), expected);
  }
}

TEST(MediaProbeTest, ReportNamesFileFormatsAndEncryption) {
  FakeProbe f;
  f.library->Set(Kind::kVideo, "CodecID", "XVID");
  f.library->Set(Kind::kGeneral, "Audio_Codec_List", "AC-3");
  f.library->Set(Kind::kGeneral, "Encryption", "AES");
  CMediaProbe& probe = f.Make();
  ASSERT_EQ(probe.Open("/home/ana/Vídeos/talk.avi"), 1);
  EXPECT_EQ(f.library->last_path, "/home/ana/Vídeos/talk.avi");
  EXPECT_EQ(probe.report(),
            "File name: talk.avi\nVideo format: XVID\nAudio format: AC-3\n( Encryption )");
  EXPECT_EQ(probe.audio_codecs(), "AC-3");
  EXPECT_EQ(probe.IsEncrypted(), 1);
  EXPECT_EQ(probe.encryption(), "AES");

  // The same probe is opened again without a Close. An empty Encryption field has to remove the
  // last line of the report and not leave an empty pair of brackets.
  f.library->Set(Kind::kGeneral, "Encryption", "");
  ASSERT_EQ(probe.Open("talk.avi"), 1);  // no separator: the whole path is the name
  EXPECT_EQ(probe.report(), "File name: talk.avi\nVideo format: XVID\nAudio format: AC-3");
  EXPECT_EQ(probe.IsEncrypted(), 0);
}

TEST(MediaProbeTest, FailedOpenNeverShowsThePreviousFile) {
  FakeProbe f;
  f.library->Set(Kind::kVideo, "CodecID", "avc1");
  f.library->Set(Kind::kGeneral, "Audio_Codec_List", "AAC LC");
  f.library->Set(Kind::kGeneral, "Encryption", "yes");
  CMediaProbe& probe = f.Make();
  ASSERT_EQ(probe.Open("/a/first.mp4"), 1);

  // The fields keep their values and only the opening fails, so the empty results below must come
  // from the probe dropping what it held.
  f.library->open_result = 0;
  EXPECT_EQ(probe.Open("/a/second.mp4"), 0);
  EXPECT_EQ(probe.report(), "\nCannot open this file!second.mp4");
  EXPECT_EQ(probe.video_codec(), "");
  EXPECT_EQ(probe.audio_codecs(), "");
  EXPECT_EQ(probe.encryption(), "");
}

TEST(MediaProbeTest, WithoutLibraryEveryQueryIsEmpty) {
  FakeProbe f;
  // New now answers null. The fields are filled all the same, to show that the probe does not
  // query them without a handle.
  f.library->available = false;
  f.library->Set(Kind::kGeneral, "Audio_Codec_List", "AAC");
  f.library->Set(Kind::kGeneral, "PlayTime", "1000");
  CMediaProbe& probe = f.Make();
  EXPECT_EQ(probe.Open("/x/clip.mp4"), 0);
  EXPECT_EQ(probe.report(), "\nCannot open this file!clip.mp4");
  // The fake would throw on a null handle, so the probe has to hold back the call itself.
  EXPECT_EQ(f.library->opens, 0);
  EXPECT_EQ(probe.IsAudioSupported(), -1);
  EXPECT_EQ(probe.IsVideoSupported(), 0);
  EXPECT_EQ(probe.GetPlayTime(), 0);
  // There was no handle to release, hence 0 where a real release gives 1.
  EXPECT_EQ(probe.Close(), 0);
}

TEST(MediaProbeTest, PlayTimeReadsLeadingMilliseconds) {
  // Reading stops at the first character that is not a digit, so "1019.5" gives 1019 and "abc"
  // gives 0. A number too large for an int ends at INT_MAX instead of wrapping round.
  const std::pair<const char*, int> cases[] = {
      {"1010", 1010}, {"", 0}, {"1019.5", 1019}, {"abc", 0}, {"99999999999999", INT_MAX}};
  for (const auto& [text, expected] : cases) {
    SCOPED_TRACE(text);
    FakeProbe f;
    f.library->Set(Kind::kGeneral, "PlayTime", text);
    EXPECT_EQ(f.Make().GetPlayTime(), expected);
  }
}

TEST(MediaProbeTest, HandleIsReleasedOnceByCloseOrDestruction) {
  FakeProbe f;
  f.Make();
  // The first Close releases the handle and answers 1; the second finds nothing left and answers
  // 0. The destruction below must not release it again, and the fake would throw if it did.
  EXPECT_EQ(f.probe->Close(), 1);
  EXPECT_EQ(f.probe->Close(), 0);
  EXPECT_EQ(f.probe->Open("/a/b.mp4"), 0);  // a closed probe opens nothing
  f.probe.reset();
  EXPECT_EQ(f.library->closes, 1);
  EXPECT_EQ(f.library->deletes, 1);

  FakeProbe g;
  g.Make();
  g.probe.reset();  // the user forgot Close(): the handle is not leaked
  EXPECT_EQ(g.library->deletes, 1);
}

// --- The system's MediaInfo on files made by Debian's tools -------------------------------------

bool RunTool(const std::vector<std::string>& args) {
  // The pointers refer to the strings in args, which live until the function returns. The spawn
  // call takes non-const pointers and needs the null entry at the end.
  std::vector<char*> argv;
  for (const auto& a : args)
    argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // Sends standard output and standard error to /dev/null, so the tools do not clutter the test
  // log.
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  pid_t pid = 0;
  const int spawned = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  // No child exists in this case, so there is nothing to wait for. A tool that is not installed
  // ends up here.
  if (spawned != 0)
    return false;
  int status = 0;
  // Waits for the tool to finish, so the output file is complete when the caller opens it, and no
  // zombie is left. Only a normal exit with status 0 counts; a tool killed by a signal gives
  // false.
  waitpid(pid, &status, 0);
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

bool MakeVideo(const std::filesystem::path& out, const std::vector<std::string>& codecs) {
  // One second of a 64x48 test picture and a 440 Hz tone, both generated by ffmpeg, so no sample
  // media are needed.
  std::vector<std::string> args = {"ffmpeg",
                                   "-nostdin",
                                   "-y",
                                   "-f",
                                   "lavfi",
                                   "-i",
                                   "testsrc=size=64x48:rate=10",
                                   "-f",
                                   "lavfi",
                                   "-i",
                                   "sine=frequency=440:sample_rate=44100",
                                   "-t",
                                   "1"};
  // The codec options must follow both inputs and stand before the output path, because ffmpeg
  // applies options to the next file named.
  args.insert(args.end(), codecs.begin(), codecs.end());
  args.push_back(out.string());
  return RunTool(args);
}

class SystemMediaInfoTest : public ::testing::Test {
 protected:
  // Skips each test of this fixture when the system's library could not be loaded, so the tests
  // below can rely on a working one.
  void SetUp() override {
    library_ = std::make_shared<DynamicMediaInfoLibrary>();
    if (!library_->IsLoaded())
      VELMORA_SKIP_WITHOUT_TOOL("MediaInfo (libmediainfo.so.0)");
  }
  std::shared_ptr<DynamicMediaInfoLibrary> library_;
  velmora::testing::TempDir dir_;
};

TEST_F(SystemMediaInfoTest, WaveFileFromSox) {
  const auto wav = dir_.path() / "tone.wav";
  if (!RunTool({"sox", "-n", "-r", "8000", "-c", "1", wav.string(), "synth", "0.5", "sine", "440"}))
    VELMORA_SKIP_WITHOUT_TOOL("sox");
  CMediaProbe probe(library_);
  ASSERT_EQ(probe.Open(wav.string()), 1) << probe.report();
  // A sound file has no video codec, so the general format "Wave" appears as the video format, the
  // last fallback; the table does not hold it, hence the 0 below.
  EXPECT_EQ(probe.report(), "File name: tone.wav\nVideo format: Wave\nAudio format: PCM");
  EXPECT_EQ(probe.IsAudioSupported(), 1);
  EXPECT_EQ(probe.IsVideoSupported(), 0);
  EXPECT_EQ(probe.IsEncrypted(), 0);
  // The tone lasts 0.5 s, which is 500 ms, with 20 ms allowed either way.
  EXPECT_NEAR(probe.GetPlayTime(), 500, 20);
  EXPECT_EQ(probe.Close(), 1);
}

TEST_F(SystemMediaInfoTest, CommonVideoFilesAreSupportedAtNonAsciiPaths) {
  // The folder and the video's name both contain characters outside ASCII, so the path has to
  // reach the library undamaged.
  const auto folder = dir_.path() / "Präsentation 発表";
  std::filesystem::create_directory(folder);
  const auto mp4 = folder / "vídeo.mp4";
  const auto avi = folder / "clip.avi";
  if (!MakeVideo(mp4, {"-c:v", "libx264", "-c:a", "aac"}) ||
      !MakeVideo(avi, {"-c:v", "mpeg4", "-vtag", "XVID", "-c:a", "ac3"}))
    VELMORA_SKIP_WITHOUT_TOOL("ffmpeg (with libx264)");

  CMediaProbe probe(library_);
  ASSERT_EQ(probe.Open(mp4.string()), 1) << probe.report();
  // Only the beginning is compared, because the codec name after it is left to MediaInfo; whether
  // it is supported is checked separately.
  EXPECT_THAT(probe.report(), ::testing::StartsWith("File name: vídeo.mp4\nVideo format: "));
  EXPECT_EQ(probe.IsVideoSupported(), 1) << probe.video_codec();
  EXPECT_EQ(probe.IsAudioSupported(), 1) << probe.audio_codecs();
  // The tolerance leaves room for the padding that audio encoding can add to the one second.
  EXPECT_NEAR(probe.GetPlayTime(), 1000, 100);

  ASSERT_EQ(probe.Open(avi.string()), 1) << probe.report();
  EXPECT_EQ(probe.IsVideoSupported(), 1) << probe.video_codec();
  EXPECT_EQ(probe.audio_codecs(), "AC-3");
  EXPECT_EQ(probe.IsAudioSupported(), 0);  // AC-3 is not among the names receivers play

  // The probe has just shown another file, so this also checks on the real library that a failed
  // opening replaces the old report.
  EXPECT_EQ(probe.Open((folder / "missing.mp4").string()), 0);
  EXPECT_EQ(probe.report(), "\nCannot open this file!missing.mp4");
}

TEST(MediaInfoLibraryTest, MissingOrIncompleteLibraryTurnsTheProbeOff) {
  auto missing = std::make_shared<DynamicMediaInfoLibrary>("/nonexistent/libmediainfo.so.0");
  // A library that cannot be loaded leaves an object that can still be handed to a probe, which
  // then behaves as if every file failed to open.
  EXPECT_FALSE(missing->IsLoaded());
  CMediaProbe without(missing);
  EXPECT_EQ(without.Open("/tmp/a.wav"), 0);
  EXPECT_EQ(without.report(), "\nCannot open this file!a.wav");

  // Only MediaInfoA_New and MediaInfoA_Delete are exported: nothing else may be called.
  auto partial = std::make_shared<DynamicMediaInfoLibrary>(PARTIAL_MEDIAINFO_PATH);
  // A library with these two functions counts as loaded, so the probe does get a handle and has to
  // cope with each of the other functions being absent.
  ASSERT_TRUE(partial->IsLoaded());
  CMediaProbe probe(partial);
  EXPECT_EQ(probe.Open("/tmp/a.wav"), 0);
  EXPECT_EQ(probe.IsAudioSupported(), -1);
  EXPECT_EQ(probe.GetPlayTime(), 0);
  // The answer is 1 because a handle had been created and is now released, even though no file
  // could be opened.
  EXPECT_EQ(probe.Close(), 1);
}

TEST(MediaInfoLibraryTest, ProcessWideLibraryIsSharedWhileInUse) {
  // The first reference is still held when the second is requested, so both must point to the same
  // object.
  auto first = SharedMediaInfoLibrary();
  auto second = SharedMediaInfoLibrary();
  EXPECT_EQ(first, second);
}

}  // namespace
}  // namespace velmora::desktop
