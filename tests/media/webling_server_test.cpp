// The Webling plug-in as the SDK drives it (WBLStream), answering real HTTP requests on 127.0.0.1.
#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <regex>
#include <thread>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "JXSClientSDK/JXSClientMedia/WBLStream.h"
#include "platform/core/shared_library.h"
#include "tests/media/http_test_client.h"
#include "tests/support/temp_dir.h"

namespace {

using velmora::testing::ConnectLoopback;
using velmora::testing::FreeLoopbackPort;
using velmora::testing::LoopbackListener;
using velmora::testing::RawHttpResponse;
using velmora::testing::SendRawRequest;
using velmora::testing::SendRequest;

// Byte i is (i * 7) % 251, so the data starts 0, 7, 14 and repeats only after 251 bytes, because
// 251 is prime. A body served from a wrong offset therefore differs from the expected slice unless
// the shift is a multiple of 251.
std::string Pattern(size_t size) {
  std::string data(size, '\0');
  for (size_t i = 0; i < size; ++i)
    data[i] = static_cast<char>((i * 7) % 251);
  return data;
}

// Server settings for one test, through the environment the plug-in reads when a server starts.
class ScopedEnvironment {
 public:
  // Keeps the pointer, not a copy, so the name must outlive the object; the tests pass string
  // literals. Create the object before StartServer, since a server that is already running has
  // read its settings.
  ScopedEnvironment(const char* name, const char* value) : name_(name) { setenv(name, value, 1); }
  // Removes the variable; a value it had before the constructor ran is not put back.
  ~ScopedEnvironment() { unsetenv(name_); }

 private:
  const char* name_;
};

// Owns one server and one temporary directory per test, as GoogleTest builds a new fixture object
// for each. Members are destroyed in reverse order, so stream_ goes before dir_, which holds the
// files it registered.
class WeblingServerTest : public ::testing::Test {
 protected:
  // Runs once, before the first test of the suite, so the address is in place before a server
  // starts. It stays set for the rest of the process.
  static void SetUpTestSuite() { setenv("VELMORA_WEBLING_BIND", "127.0.0.1", 1); }

  // A failed ASSERT leaves only this helper, not the calling test. running_ is set after a
  // successful Init, so TearDown does not try to stop a server that never started.
  void StartServer() {
    port_ = FreeLoopbackPort();
    ASSERT_EQ(stream_.Init(port_), 0) << stream_.GetErrorText();
    running_ = true;
  }
  void TearDown() override {
    // Also false after a test has shut the server down itself; a second Shutdown would return
    // SDK_E_WBL_SHUTDOWN and fail this check.
    if (running_) {
      EXPECT_EQ(stream_.Shutdown(), 0) << stream_.GetErrorText();
    }
  }

  std::string WriteFile(const std::string& name, const std::string& content) {
    const auto path = dir_.path() / name;
    // The unnamed stream is destroyed at the end of this statement, which flushes and closes the
    // file, so its content is complete before a test registers it.
    std::ofstream(path, std::ios::binary) << content;
    return path.string();
  }
  std::string Register(const std::string& path) {
    std::string url;
    // EXPECT, because the ASSERT macros work only in functions that return void. On failure the
    // caller gets url as Register left it.
    EXPECT_EQ(stream_.Register(path, url), 0) << stream_.GetErrorText();
    return url;
  }

  velmora::testing::TempDir dir_;
  WBLStream stream_;
  uint16_t port_ = 0;
  bool running_ = false;
};

TEST_F(WeblingServerTest, ServesARegisteredFileToGetAndHead) {
  StartServer();
  const std::string content = Pattern(1000);
  // The extension is upper case on purpose: the URL must carry it in lower case, and the content
  // type must still be found.
  const std::string url = Register(WriteFile("clip.MP4", content));
  EXPECT_THAT(url, ::testing::MatchesRegex("/[0-9a-f]{32}\\.mp4"));

  const RawHttpResponse get = SendRequest(port_, "GET", url);
  EXPECT_EQ(get.status, 200);
  EXPECT_EQ(get.body, content);
  EXPECT_EQ(get.Header("content-length"), "1000");
  EXPECT_EQ(get.Header("content-type"), "video/mp4");
  EXPECT_EQ(get.Header("accept-ranges"), "bytes");

  // HEAD must announce the 1000 bytes that GET would send while sending none of them.
  const RawHttpResponse head = SendRequest(port_, "HEAD", url);
  EXPECT_EQ(head.status, 200);
  EXPECT_EQ(head.Header("content-length"), "1000");
  EXPECT_TRUE(head.body.empty());

  // A query string does not change what is served.
  EXPECT_EQ(SendRequest(port_, "GET", url + "?t=1").body, content);
}

TEST_F(WeblingServerTest, AnswersSingleByteRanges) {
  StartServer();
  const std::string content = Pattern(1000);
  const std::string url = Register(WriteFile("clip.mp4", content));
  // first and count select the slice of the file expected as the GET body. A count of 0 stands for
  // an empty body, as in the 416 cases.
  struct Case {
    const char* range;
    int status;
    const char* content_range;  // "" absent, nullptr unchecked
    size_t first;
    size_t count;
  };
  // The file's last byte is number 999. "bytes=-50" asks for the last 50, so it starts at 1000 -
  // 50 = 950; "bytes=990-2000" is cut off at 999 and gives 10 bytes; "bytes=1000-" starts past the
  // end and gives 416. Several ranges, or a unit other than bytes, are ignored, and the whole file
  // comes back with 200. Numbers too large for 64 bits act like very large ones: as an end or a
  // suffix length they cover the file, as a start they give 416.
  const Case cases[] = {
      {"bytes=100-199", 206, "bytes 100-199/1000", 100, 100},
      {"bytes=-50", 206, "bytes 950-999/1000", 950, 50},
      {"bytes=100-", 206, "bytes 100-999/1000", 100, 900},
      {"bytes=990-2000", 206, "bytes 990-999/1000", 990, 10},
      {"bytes=1000-", 416, "bytes */1000", 0, 0},
      {"bytes=5000-6000", 416, "bytes */1000", 0, 0},
      {"bytes=0-1,5-6", 200, "", 0, 1000},
      // Forms the HTTP library would refuse on its own are read by the server.
      {"bytes=0-18446744073709551615", 206, "bytes 0-999/1000", 0, 1000},
      {"bytes= 3 - 5 ", 206, "bytes 3-5/1000", 3, 3},
      {"items=0-5", 200, "", 0, 1000},
      {"bytes=0-99999999999999999999999", 206, "bytes 0-999/1000", 0, 1000},
      {"bytes=99999999999999999999999-", 416, "bytes */1000", 0, 0},
      {"bytes=abc", 416, "bytes */1000", 0, 0},
      {"bytes=-99999999999999999999999", 206, "bytes 0-999/1000", 0, 1000},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.range);
    const RawHttpResponse get =
        SendRequest(port_, "GET", url, std::string("Range: ") + c.range + "\r\n");
    EXPECT_EQ(get.status, c.status);
    if (c.content_range) {
      EXPECT_EQ(get.Header("content-range"), c.content_range);
    }
    EXPECT_EQ(get.body, content.substr(c.first, c.count));

    // HEAD must come to the same status as GET for the same range, and its length must be that of
    // the slice, not of the file. The length is left unchecked for 416.
    const RawHttpResponse head =
        SendRequest(port_, "HEAD", url, std::string("Range: ") + c.range + "\r\n");
    EXPECT_EQ(head.status, c.status);
    if (c.status != 416) {
      EXPECT_EQ(head.Header("content-length"), std::to_string(c.count));
    }
    EXPECT_TRUE(head.body.empty());
  }
  // The header name is read without regard to case; the name it travels under inside the server
  // means nothing when a client sends it.
  EXPECT_EQ(SendRequest(port_, "GET", url, "range: bytes=1-2\r\n").body, content.substr(1, 2));
  const RawHttpResponse smuggled =
      SendRequest(port_, "GET", url, "Webling-Client-Range: bytes=1-2\r\n");
  EXPECT_EQ(smuggled.status, 200);
  EXPECT_EQ(smuggled.body, content);
}

TEST_F(WeblingServerTest, AnswersOnlyRegisteredUrlPaths) {
  StartServer();
  const std::string path = WriteFile("clip.mp4", Pattern(100));
  const std::string url = Register(path);
  // The URL is a slash, 32 hex digits and the extension, so the token is the 32 characters from
  // index 1.
  const std::string token = url.substr(1, 32);
  std::string upper_token = token;
  // toupper is undefined for negative values other than EOF, and char may be signed, hence the
  // cast to unsigned char first.
  for (char& c : upper_token)
    c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  const std::string gone = Register(WriteFile("gone.mp4", "x"));
  // Deregister takes no argument and here ends the latest registration. gone.mp4 must therefore be
  // registered last, so that its URL dies while the one for clip.mp4 stays valid.
  ASSERT_EQ(stream_.Deregister(), 0);

  // Near misses of the valid URL (no extension, upper-case token, something appended), the ended
  // registration, and file system paths in plain, dotted and percent-encoded form. The real path
  // of clip.mp4 is among them: being registered does not make a file reachable by its path.
  const std::vector<std::string> targets = {
      "/",
      "/00000000000000000000000000000000.mp4",
      "/" + token,
      "/" + upper_token + ".mp4",
      url + "/",
      url + "/x",
      gone,
      path,
      "/.." + path,
      "/../../../../../../etc/passwd",
      "/%2e%2e/%2e%2e/%2e%2e/etc/passwd",
      "/%2E%2E%2F%2E%2E%2Fetc%2Fpasswd",
      url + "/../../etc/passwd",
      "//etc/passwd",
      "/etc/passwd",
      "http://127.0.0.1" + path,
      "/" + token + "/../" + token + ".mp4",
      "/" + token + "%2emp4%00",
  };
  for (const auto& target : targets) {
    SCOPED_TRACE(target);
    const RawHttpResponse response = SendRequest(port_, "GET", target);
    // Either status will do; what counts is that the target is refused and no content comes with
    // the refusal.
    EXPECT_TRUE(response.status == 404 || response.status == 400) << response.status;
    EXPECT_TRUE(response.body.empty());
  }
  // Shows that the server still answers, so the refusals above were not the result of a server
  // that had stopped serving.
  EXPECT_EQ(SendRequest(port_, "GET", url).status, 200);
}

TEST_F(WeblingServerTest, RefusesMethodsOtherThanGetAndHead) {
  StartServer();
  const std::string url = Register(WriteFile("clip.mp4", Pattern(10)));
  for (const char* method : {"POST", "PUT", "DELETE", "OPTIONS", "PATCH"}) {
    SCOPED_TRACE(method);
    // The blank line inside this text ends the headers, so "abc" goes out as the request body and
    // matches the announced length of 3.
    const RawHttpResponse response =
        SendRequest(port_, method, url, "Content-Length: 3\r\n\r\nabc");
    EXPECT_EQ(response.status, 405);
    EXPECT_EQ(response.Header("allow"), "GET, HEAD");
  }
  // The file is still served in full after PUT, DELETE and the others were refused.
  EXPECT_EQ(SendRequest(port_, "GET", url).body, Pattern(10));
}

TEST_F(WeblingServerTest, KeepsServingTheFileOpenedAtRegistration) {
  StartServer();
  const std::string path = WriteFile("clip.mp4", "original");
  const std::string url = Register(path);
  // Whatever is put at the path later is not what the URL serves.
  std::filesystem::rename(path, dir_.path() / "moved.mp4");
  // A rename keeps the file itself, so a descriptor opened earlier still reads "original". Opening
  // the path again for each request would follow this link to another file.
  std::filesystem::create_symlink("/etc/hostname", path);
  EXPECT_EQ(SendRequest(port_, "GET", url).body, "original");
}

TEST_F(WeblingServerTest, RefusesWhatIsNotARegularFile) {
  StartServer();
  const std::string fifo = (dir_.path() / "pipe.mp4").string();
  // A plain blocking open of a FIFO for reading waits for a writer. None ever comes here, so a
  // Register that opened it that way would hang the test instead of failing.
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  const std::string paths[] = {(dir_.path() / "missing.mp4").string(), dir_.path().string(), fifo,
                               ""};
  for (const auto& path : paths) {
    SCOPED_TRACE(path);
    // A marker value, to show that a failed Register leaves the caller's string alone.
    std::string url = "untouched";
    EXPECT_EQ(stream_.Register(path, url), SDK_E_WBL_REGISTER);
    EXPECT_EQ(url, "untouched");
    EXPECT_EQ(stream_.GetErrorDetail(), path);
  }
}

TEST_F(WeblingServerTest, GivesEachRegistrationItsOwnToken) {
  StartServer();
  const std::string path = WriteFile("song.mp3", "abc");
  // The same path is registered twice; both URLs must differ and both must work, so the second
  // registration does not replace the first.
  const std::string first = Register(path);
  const std::string second = Register(path);
  EXPECT_NE(first, second);
  EXPECT_THAT(first, ::testing::MatchesRegex("/[0-9a-f]{32}\\.mp3"));
  EXPECT_EQ(SendRequest(port_, "GET", first).Header("content-type"), "audio/mpeg");
  EXPECT_EQ(SendRequest(port_, "GET", second).body, "abc");
  // UTF-8 names; an extension that is not short and alphanumeric stays out of the URL.
  EXPECT_EQ(SendRequest(port_, "GET", Register(WriteFile("Präsentation ü.wav", "w"))).body, "w");
  // The space in "m p4" keeps that extension out, so the URL ends after the 32 digits.
  EXPECT_THAT(Register(WriteFile("odd.m p4", "x")), ::testing::MatchesRegex("/[0-9a-f]{32}"));
}

TEST_F(WeblingServerTest, ServesFilesBeyondFourGiB) {
  StartServer();
  // 5 GiB is 5368709120 bytes, more than 2^32 = 4294967296. A size squeezed into 32 bits would
  // come out as 1073741824, so the length and range checks below would fail.
  constexpr uint64_t kSize = 5ull << 30;
  const std::string path = (dir_.path() / "big.mp4").string();
  {
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(::ftruncate(fd, static_cast<off_t>(kSize)), 0);  // sparse: takes no space
    // The five letters fill bytes 5368709115 to 5368709119. Everything before them is a hole,
    // which reads as zeros.
    ASSERT_EQ(::pwrite(fd, "tail!", 5, static_cast<off_t>(kSize - 5)), 5);
    ::close(fd);
  }
  const std::string url = Register(path);
  EXPECT_EQ(SendRequest(port_, "HEAD", url).Header("content-length"), std::to_string(kSize));
  // Starts ten bytes before the end: 5368709120 - 10 = 5368709110. The body is five zeros from the
  // hole and then the five letters.
  const RawHttpResponse tail = SendRequest(port_, "GET", url, "Range: bytes=5368709110-\r\n");
  EXPECT_EQ(tail.status, 206);
  EXPECT_EQ(tail.Header("content-range"), "bytes 5368709110-5368709119/5368709120");
  EXPECT_EQ(tail.body, std::string(5, '\0') + "tail!");
}

TEST_F(WeblingServerTest, ServesSeveralConnectionsAtOnce) {
  StartServer();
  const std::string content = Pattern(300'000);
  const std::string url = Register(WriteFile("clip.mp4", content));
  std::vector<std::thread> clients;
  // Sized before the threads start and never resized, so each thread can write its own element
  // without a lock.
  std::vector<std::string> bodies(6);
  for (size_t i = 0; i < bodies.size(); ++i) {
    // i is captured by value because the loop changes it while the threads run; the captured
    // references stay valid until the joins below.
    clients.emplace_back([&, i] {
      const size_t first = i * 1000;
      bodies[i] =
          SendRequest(port_, "GET", url, "Range: bytes=" + std::to_string(first) + "-\r\n").body;
    });
  }
  for (auto& client : clients)
    client.join();
  // Client i asked for everything from byte i * 1000, so each body has its own length and start,
  // and a mix-up between connections shows.
  for (size_t i = 0; i < bodies.size(); ++i)
    EXPECT_EQ(bodies[i], content.substr(i * 1000)) << i;
}

TEST_F(WeblingServerTest, RefusesConnectionsBeyondTheCap) {
  ScopedEnvironment cap("VELMORA_WEBLING_MAX_CONNECTIONS", "2");
  StartServer();
  const std::string url = Register(WriteFile("clip.mp4", "abc"));
  // Two idle connections take both places. One may itself have been refused while the start's
  // check connection still held a place; it is then replaced.
  std::vector<int> held;
  // Drops held connections that the server has ended, then opens new ones until two are held
  // again. It is called before each attempt, since a place may have been lost in between.
  auto hold_two = [&] {
    std::erase_if(held, [](int fd) {
      char byte;
      // Looks without waiting. EAGAIN means open and silent, so the connection still counts as
      // held; a return of 0, a reply or another error means it no longer holds a place.
      const ssize_t got = ::recv(fd, &byte, 1, MSG_DONTWAIT);
      if (got < 0 && errno == EAGAIN)
        return false;
      ::close(fd);
      return true;
    });
    while (held.size() < 2) {
      const int fd = ConnectLoopback(port_);
      ASSERT_GE(fd, 0);
      // One byte starts a request that is never finished. MSG_NOSIGNAL turns a write to a closed
      // connection into an error instead of a SIGPIPE that would end the test program.
      ASSERT_EQ(::send(fd, "G", 1, MSG_NOSIGNAL), 1);
      held.push_back(fd);
    }
  };
  RawHttpResponse refused;
  // Retried because a fresh connection may not have been counted yet when the request arrives.
  // With 200 attempts and 10 ms pauses, the test gives up after a little over two seconds.
  for (int attempt = 0; attempt < 200 && refused.status != 503; ++attempt) {
    hold_two();
    refused = SendRequest(port_, "GET", url);
    if (refused.status != 503)
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  EXPECT_EQ(refused.status, 503);
  for (int fd : held)
    ::close(fd);
  // Places freed by closed connections are taken again.
  RawHttpResponse served;
  // The server needs a moment to notice the closed connections, so early requests may still be
  // refused.
  for (int attempt = 0; attempt < 200 && served.status != 200; ++attempt) {
    served = SendRequest(port_, "GET", url);
    if (served.status != 200)
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  EXPECT_EQ(served.status, 200);
}

TEST_F(WeblingServerTest, ClosesAConnectionThatSendsNoRequest) {
  // Must precede StartServer. No byte is sent below, so the server has to close the connection on
  // its own.
  ScopedEnvironment timeout("VELMORA_WEBLING_TIMEOUT_MS", "200");
  StartServer();
  const int idle = ConnectLoopback(port_);
  ASSERT_GE(idle, 0);
  char byte;
  // recv returns 0 once the server has closed its side.
  EXPECT_EQ(::recv(idle, &byte, 1, 0), 0);
  ::close(idle);
}

TEST_F(WeblingServerTest, TricklingClientsDoNotLockOutARealRequest) {
  ScopedEnvironment cap("VELMORA_WEBLING_MAX_CONNECTIONS", "3");
  // A byte arrives every 100 ms, so a 400 ms limit on each single read would never run out. Places
  // become free only if the limit covers the request as a whole.
  ScopedEnvironment timeout("VELMORA_WEBLING_TIMEOUT_MS", "400");
  StartServer();
  const std::string url = Register(WriteFile("clip.mp4", "abc"));
  // Each sends one byte of an endless request line every 100 ms, well within the time-out of a
  // single read, until the server closes the connection or 5 s have passed.
  std::atomic<bool> stop{false};
  std::vector<std::thread> tricklers;
  // Three tricklers, as many as the cap allows, so a real request finds no free place until the
  // server closes one of them.
  for (int i = 0; i < 3; ++i) {
    tricklers.emplace_back([&] {
      const int fd = ConnectLoopback(port_);
      const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(5);
      while (fd >= 0 && !stop && std::chrono::steady_clock::now() < end &&
             ::send(fd, "G", 1, MSG_NOSIGNAL) == 1) {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
      }
      if (fd >= 0)
        ::close(fd);
    });
  }
  // Gives the tricklers time to connect and take the places before the real request is tried.
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  const auto begin = std::chrono::steady_clock::now();
  RawHttpResponse served;
  // The 3 s limit is shorter than the 5 s the tricklers keep going, so a 200 in time cannot be due
  // to them giving up by themselves.
  while (served.status != 200 &&
         std::chrono::steady_clock::now() - begin < std::chrono::seconds(3)) {
    served = SendRequest(port_, "GET", url);
    if (served.status != 200)
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  // Lets the tricklers leave at their next check instead of running on to 5 s. They are joined
  // before the checks, since destroying a joinable thread ends the program.
  stop = true;
  for (auto& trickler : tricklers)
    trickler.join();
  EXPECT_EQ(served.status, 200);
  EXPECT_EQ(served.body, "abc");
}

TEST_F(WeblingServerTest, CapsTheConnectionsOfOneAddress) {
  ScopedEnvironment cap("VELMORA_WEBLING_MAX_PER_ADDRESS", "2");
  StartServer();
  const std::string url = Register(WriteFile("clip.mp4", "abc"));
  // Two idle connections from 127.0.0.2 take its places; a third from there is refused at once
  // while another address is served.
  std::vector<int> held(2, -1);
  // The workers admit connections in no set order: a request may take a place before a held
  // connection does, which is then refused and closed; such a one is opened again.
  const auto hold_places = [&] {
    for (int& fd : held) {
      // A poll result of 0 with no waiting means neither data nor a close has arrived, so the
      // connection still holds its place. Otherwise it is closed and opened again.
      pollfd entry{fd, POLLIN, 0};
      if (fd >= 0 && ::poll(&entry, 1, 0) == 0)
        continue;
      if (fd >= 0)
        ::close(fd);
      fd = ConnectLoopback(port_, "127.0.0.2");
      ASSERT_GE(fd, 0);
      ASSERT_EQ(::send(fd, "G", 1, MSG_NOSIGNAL), 1);
    }
  };
  RawHttpResponse refused;
  for (int attempt = 0; attempt < 200 && refused.status != 503; ++attempt) {
    // A failed ASSERT inside the lambda leaves only the lambda; this wrapper makes it end the test
    // as well.
    ASSERT_NO_FATAL_FAILURE(hold_places());
    refused = SendRequest(port_, "GET", url, "", "127.0.0.2");
    if (refused.status != 503)
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  EXPECT_EQ(refused.status, 503);
  EXPECT_EQ(SendRequest(port_, "GET", url, "", "127.0.0.3").status, 200);
  for (int fd : held)
    ::close(fd);
}

TEST_F(WeblingServerTest, ShutdownEndsOpenConnectionsAndTheServer) {
  StartServer();
  const std::string url = Register(WriteFile("clip.mp4", "abc"));
  const int idle = ConnectLoopback(port_);
  ASSERT_GE(idle, 0);
  // An unfinished request line leaves the server waiting for the rest, so Shutdown has to end a
  // connection that is in use.
  ASSERT_EQ(::send(idle, "GET", 3, MSG_NOSIGNAL), 3);
  const auto begin = std::chrono::steady_clock::now();
  EXPECT_EQ(stream_.Shutdown(), 0);
  // Keeps TearDown from shutting down again; the StartServer further down sets it back to true.
  running_ = false;
  // Well before the idle connection's own time-out (several seconds).
  EXPECT_LT(std::chrono::steady_clock::now() - begin, std::chrono::seconds(3));
  char byte;
  // 0 is an orderly close and -1 a reset; either shows that the connection has ended.
  EXPECT_LE(::recv(idle, &byte, 1, 0), 0);
  ::close(idle);
  EXPECT_LT(ConnectLoopback(port_), 0);
  // A second shutdown finds no server.
  EXPECT_EQ(stream_.Shutdown(), SDK_E_WBL_SHUTDOWN);
  // Registrations ended with the server.
  StartServer();
  // The new server may use another port, which StartServer has stored in port_; the old URL is
  // unknown to it.
  EXPECT_EQ(SendRequest(port_, "GET", url).status, 404);
}

TEST_F(WeblingServerTest, ReportsAPortTakenByAnotherListener) {
  const uint16_t port = FreeLoopbackPort();
  // Holds the port until the end of the test. Init is called directly below, so running_ stays
  // false and TearDown leaves the stream alone.
  LoopbackListener other(port);
  ASSERT_TRUE(other.ok());
  EXPECT_EQ(stream_.Init(port), SDK_E_WBL_INIT);
  EXPECT_THAT(stream_.GetErrorText(), ::testing::HasSubstr(std::to_string(port)));
  EXPECT_EQ(stream_.Shutdown(), SDK_E_WBL_SHUTDOWN);  // no server of ours was left running
}

TEST_F(WeblingServerTest, DeregistrationFailureNamesTheUrlPath) {
  StartServer();
  const std::string url = Register(WriteFile("clip.mp4", "abc"));
  // A server restart drops every registration.
  ASSERT_EQ(stream_.Shutdown(), 0);
  running_ = false;
  StartServer();
  // stream_ outlives the restart and can still name its last registration, but the new server does
  // not know that URL, so the call fails.
  EXPECT_EQ(stream_.Deregister(), SDK_E_WBL_DEREGISTER);
  EXPECT_THAT(stream_.GetErrorText(), ::testing::HasSubstr(url));
}

TEST(WeblingPluginTest, MissingOrIncompletePluginIsReportedAndNeverCalled) {
  velmora::testing::TempDir dir;
  const std::string file = (dir.path() / "a.mp4").string();
  std::ofstream(file) << "a";
  const auto incomplete = velmora::platform::PluginPath("FakeWeblingIncomplete");
  // The first path does not exist, as the directory holds only a.mp4. The second names a plug-in
  // that can be loaded but is not accepted.
  for (const auto& plugin : {dir.path() / "libWebling.so", incomplete}) {
    SCOPED_TRACE(plugin.string());
    WBLStream stream(plugin);
    // Construction itself does not fail; the load error is kept, and each later call returns it
    // instead of its own error code.
    EXPECT_EQ(stream.GetErrorCode(), SDK_E_WBL_LOAD);
    std::string url;
    EXPECT_EQ(stream.Init(12345), SDK_E_WBL_LOAD);
    EXPECT_EQ(stream.Register(file, url), SDK_E_WBL_LOAD);
    EXPECT_EQ(stream.Deregister(), SDK_E_WBL_LOAD);
    EXPECT_EQ(stream.Shutdown(), SDK_E_WBL_LOAD);
  }
  velmora::platform::SharedLibrary fake(incomplete);
  // The fake does load, so the errors above came from what it lacks and not from a missing file.
  ASSERT_TRUE(fake.IsLoaded());
  EXPECT_EQ(fake.Symbol<int()>("FakeWeblingCalls")(), 0);
}

}  // namespace
