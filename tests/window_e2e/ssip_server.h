// A stand-in for speech-dispatcher in the window's tests: it listens on a
// unix socket, answers the SSIP commands a client sends as the service
// does, and records what it is asked to say and to cancel.
#pragma once

#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace window_e2e {

class SsipServer {
 public:
  // One request of a client, in the order they came.
  struct Request {
    enum class Kind { kSpeak, kCancel } kind;
    std::string text;  // what to say (kSpeak), lines as sent
  };

  // Listens at the path (a socket file it makes, and removes at the end);
  // throws std::runtime_error when it cannot.
  explicit SsipServer(std::string path);
  ~SsipServer();
  SsipServer(const SsipServer&) = delete;
  SsipServer& operator=(const SsipServer&) = delete;

  // The address for SPEECHD_ADDRESS.
  std::string address() const { return "unix_socket:" + path_; }
  // The requests so far.
  std::vector<Request> requests() const;
  // Waits until ready(requests) holds; false when the time runs out first.
  bool wait_until(const std::function<bool(const std::vector<Request>&)>& ready,
                  std::chrono::milliseconds timeout) const;

 private:
  void serve();

  std::string path_;
  int listener_ = -1;
  int stop_[2] = {-1, -1};  // a byte written ends the server's thread
  mutable std::mutex mutex_;
  mutable std::condition_variable changed_;
  std::vector<Request> requests_;
  std::thread thread_;
};

}  // namespace window_e2e
