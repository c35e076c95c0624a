// The screen's words said aloud through speech-dispatcher (libspeechd), the
// speech service desktop screen readers use, for players who do not see
// the picture.
#pragma once

#include <chrono>
#include <memory>
#include <string>

namespace window {

// How long the service may take to answer (started first where it is not
// running) before the window gives up on it.
inline constexpr std::chrono::seconds kSpeechConnectTimeout{5};

// A connection to speech-dispatcher (at SPEECHD_ADDRESS, or at its usual
// place, started there when it is not running). Everything that talks to
// the service happens on threads of its own, so the window never waits for
// it: connecting, saying and cancelling. Where the service cannot be
// reached or started, or does not answer within kSpeechConnectTimeout, one
// line on standard error says so and everything asked is left unsaid.
class Speech {
 public:
  // Starts connecting; `program` names the client and the line on error.
  explicit Speech(std::string program);
  // Closes the connection, waiting a moment at most.
  ~Speech();
  Speech(const Speech&) = delete;
  Speech& operator=(const Speech&) = delete;

  // Cancels what is being said and says the text (nothing for an empty one).
  // Asked again before it is said, only the latest text is said.
  void say(std::string text);
  // Cancels what is being said.
  void cancel();

  struct Shared;

 private:
  std::shared_ptr<Shared> shared_;
};

}  // namespace window
