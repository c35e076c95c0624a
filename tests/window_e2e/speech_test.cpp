// drevakosh-window --speak on a private X server, talking to a stand-in for
// speech-dispatcher that records what it is asked to say.
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "tests/window_e2e/ssip_server.h"
#include "tests/window_e2e/x_harness.h"

namespace window_e2e {
namespace {

using namespace std::chrono_literals;
using Request = SsipServer::Request;

constexpr auto kSpeechWait = 10s;

// The number of texts said that hold `words`.
long said(const std::vector<Request>& requests, const std::string& words) {
  return std::count_if(requests.begin(), requests.end(), [&](const Request& r) {
    return r.kind == Request::Kind::kSpeak && r.text.find(words) != std::string::npos;
  });
}

// Where the first text holding `words` was said; requests.size() if none.
std::size_t said_at(const std::vector<Request>& requests, const std::string& words) {
  for (std::size_t i = 0; i < requests.size(); ++i) {
    if (requests[i].kind == Request::Kind::kSpeak && requests[i].text.find(words) != std::string::npos) return i;
  }
  return requests.size();
}

std::string describe(const std::vector<Request>& requests) {
  std::string out;
  for (const Request& r : requests) {
    out += r.kind == Request::Kind::kCancel ? "CANCEL\n" : "SPEAK " + r.text.substr(0, r.text.find('\n')) + " ...\n";
  }
  return out;
}

class SpeechTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { server_ = std::make_unique<XServer>(1280, 1024); }
  static void TearDownTestSuite() { server_.reset(); }
  void SetUp() override { directory_ = make_temporary_directory(); }
  void TearDown() override { std::filesystem::remove_all(directory_); }

  static std::unique_ptr<XServer> server_;
  std::string directory_;
};

std::unique_ptr<XServer> SpeechTest::server_;

TEST_F(SpeechTest, SaysEachScreenAtItsKeyWaitAndAKeyCutsItShort) {
  SsipServer speech(directory_ + "/speechd.sock");
  WindowProgram program(*server_, {"--speak", "--scale", "1"}, directory_, {"SPEECHD_ADDRESS=" + speech.address()});
  const auto has = [&](const std::string& words, long times = 1) {
    return speech.wait_until([&](const auto& requests) { return said(requests, words) >= times; }, kSpeechWait);
  };

  // The title at the first wait: its texts, none of its boxes and shades.
  ASSERT_TRUE(has("Enter Disk ID [ ]")) << describe(speech.requests());
  const std::vector<Request> at_title = speech.requests();
  const std::string title = at_title[said_at(at_title, "Enter Disk ID")].text;
  EXPECT_NE(title.find("D R E V A K O S H\n"), std::string::npos) << title;
  for (const char* drawing : {"░", "▓", "═", "║", "╔"}) EXPECT_EQ(title.find(drawing), std::string::npos) << title;

  // The first key: what is being said is cancelled, then the notice said.
  ASSERT_TRUE(program.keys({"Return"}));
  ASSERT_TRUE(has("* * PLEASE READ * *")) << describe(speech.requests());
  std::vector<Request> requests = speech.requests();
  const std::size_t notice = said_at(requests, "PLEASE READ");
  const auto cancelled = std::find_if(requests.begin() + static_cast<long>(said_at(requests, "Enter Disk ID")),
                                      requests.begin() + static_cast<long>(notice),
                                      [](const Request& r) { return r.kind == Request::Kind::kCancel; });
  EXPECT_NE(cancelled, requests.begin() + static_cast<long>(notice)) << "no cancel after the key:\n" << describe(requests);
  EXPECT_EQ(said(requests, "Enter Disk ID"), 1) << describe(requests);

  // The next key: the menu, alone.
  ASSERT_TRUE(program.keys({"Return"}));
  ASSERT_TRUE(has("WOULD YOU LIKE TO SEE THE INTRODUCTION (Y/N)")) << describe(speech.requests());
  requests = speech.requests();
  const std::string menu = requests[said_at(requests, "(Y/N)")].text;
  EXPECT_EQ(menu.find("PLEASE READ"), std::string::npos) << menu;

  // Ctrl+Shift+R: the menu again, after a cancel; not a key for the program.
  ASSERT_TRUE(program.keys({"ctrl+shift+r"}));
  ASSERT_TRUE(has("(Y/N)", 2)) << describe(speech.requests());
  requests = speech.requests();
  EXPECT_EQ(requests.back().text, menu);
  ASSERT_GE(requests.size(), 2u);
  EXPECT_EQ(requests[requests.size() - 2].kind, Request::Kind::kCancel) << describe(requests);

  // A blinking page is said once, however often it blinks (16/70 s).
  std::vector<std::string> keys = {"t"};
  keys.insert(keys.end(), 18, "space");
  ASSERT_TRUE(program.keys(keys));
  ASSERT_TRUE(has("COLORED CODE = 20")) << describe(speech.requests());
  std::this_thread::sleep_for(1200ms);
  EXPECT_EQ(said(speech.requests(), "COLORED CODE = 20"), 1) << describe(speech.requests());
  EXPECT_EQ(said(speech.requests(), "(Y/N)"), 2) << "the menu came back:\n" << describe(speech.requests());
  EXPECT_EQ(program.error_output(), "");
}

// A service that is not there, or that takes the connection and never
// answers: one line on standard error, and the window plays on meanwhile.
TEST_F(SpeechTest, WithoutTheServiceOneLineAndTheWindowPlaysOn) {
  struct Case {
    const char* what;
    bool listening;  // a socket that takes connections and never answers
    const char* line;
  };
  const Case cases[] = {{"nothing at the address", false, "no such file"},
                        {"a service that never answers", true, "did not answer"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string path = directory_ + "/speechd.sock";
    int silent = -1;
    if (c.listening) {
      silent = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
      sockaddr_un address{};
      address.sun_family = AF_UNIX;
      std::strncpy(address.sun_path, path.c_str(), sizeof(address.sun_path) - 1);
      ASSERT_EQ(::bind(silent, reinterpret_cast<const sockaddr*>(&address), sizeof(address)), 0);
      ASSERT_EQ(::listen(silent, 4), 0);
    }
    WindowProgram program(*server_, {"--speak", "--scale", "1"}, directory_,
                          {"SPEECHD_ADDRESS=unix_socket:" + path});
    const auto started = std::chrono::steady_clock::now();
    EXPECT_GE(wait_for_picture(program, {capture({"--wait", "1"})}, {}, "title-without-speech"), 0);
    ASSERT_TRUE(program.keys({"Return"}));
    EXPECT_GE(wait_for_picture(program, {capture({"--keys", "<enter>", "--wait", "2"})}, {}, "notice-without-speech"), 0);
    if (c.listening) {
      // The window went on while the connection waited.
      EXPECT_LT(std::chrono::steady_clock::now() - started, 4s);
    }
    std::string error;
    const auto deadline = std::chrono::steady_clock::now() + kSpeechWait;
    while ((error = program.error_output()).empty() && std::chrono::steady_clock::now() < deadline) {
      std::this_thread::sleep_for(50ms);
    }
    std::string lower = error;
    std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char ch) { return std::tolower(ch); });
    EXPECT_TRUE(error.starts_with("drevakosh-window: no speech (")) << error;
    EXPECT_NE(lower.find(c.line), std::string::npos) << error;
    EXPECT_EQ(std::count(error.begin(), error.end(), '\n'), 1) << error;
    ASSERT_TRUE(program.keys({"Return"}));
    EXPECT_GE(wait_for_picture(program, {capture({"--keys", "<enter><enter>", "--wait", "3"})}, {}, "menu-without-speech"),
              0);
    EXPECT_TRUE(program.running());
    EXPECT_EQ(program.error_output(), error) << "more was said";
    if (silent >= 0) ::close(silent);
    ::unlink(path.c_str());
  }
}

}  // namespace
}  // namespace window_e2e
