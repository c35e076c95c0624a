#include "window/speech.h"

#include <libspeechd.h>
#include <signal.h>

#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <optional>
#include <thread>

namespace window {

// What the window and the speech threads share. The window only sets
// requests; the threads hold their own reference, so that a service that
// never answers leaves them waiting without the window.
struct Speech::Shared {
  std::string program;
  std::mutex mutex;
  std::condition_variable changed;
  // Requests not yet carried out: cancel what is being said, then say the
  // text (the latest asked).
  bool cancel = false;
  std::optional<std::string> text;
  bool closing = false;  // the window is going
  bool done = false;     // the connection is closed, or none was made
  // The connection attempt: null while it runs, or when it failed (error
  // then says why).
  SPDConnection* connection = nullptr;
  bool attempted = false;
  std::string error;
  bool given_up = false;  // the window stopped waiting for the attempt
};

namespace {

// A write to a service that has gone must fail, not end the program.
void block_broken_pipe() {
  sigset_t set;
  sigemptyset(&set);
  sigaddset(&set, SIGPIPE);
  pthread_sigmask(SIG_BLOCK, &set, nullptr);
}

// One line on standard error, written whole.
void say_unreachable(const std::string& program, std::string why) {
  for (char& c : why) {
    if (c == '\n' || c == '\r') c = ' ';
  }
  while (!why.empty() && why.back() == ' ') why.pop_back();
  const std::string line = program + ": no speech (" + why + "); playing on without it\n";
  std::fputs(line.c_str(), stderr);
}

// Connects (which may take long: the service started, or one that does not
// answer) and hands the result over; a connection made after the window
// gave up is closed at once.
void connect(const std::shared_ptr<Speech::Shared>& shared) {
  block_broken_pipe();
  char* error = nullptr;
  SPDConnection* connection =
      spd_open2(shared->program.c_str(), "main", nullptr, SPD_MODE_SINGLE, nullptr, 1, &error);
  std::string why = error != nullptr ? error : "no connection to speech-dispatcher";
  std::free(error);
  {
    std::lock_guard lock(shared->mutex);
    if (!shared->given_up && !shared->closing) {
      shared->connection = connection;
      shared->attempted = true;
      shared->error = std::move(why);
      shared->changed.notify_all();
      return;
    }
  }
  if (connection != nullptr) spd_close(connection);
}

// Waits for the connection, then carries out what the window asks until
// it closes.
void serve(const std::shared_ptr<Speech::Shared>& shared) {
  block_broken_pipe();
  std::unique_lock lock(shared->mutex);
  const bool answered = shared->changed.wait_for(lock, kSpeechConnectTimeout,
                                                 [&] { return shared->attempted || shared->closing; });
  if (shared->closing && shared->connection == nullptr) {
    shared->given_up = true;
  } else if (!answered || shared->connection == nullptr) {
    shared->given_up = true;
    say_unreachable(shared->program, answered ? shared->error
                                              : "speech-dispatcher did not answer within " +
                                                    std::to_string(kSpeechConnectTimeout.count()) + " s");
  } else {
    SPDConnection* connection = shared->connection;
    for (;;) {
      shared->changed.wait(lock, [&] { return shared->cancel || shared->text || shared->closing; });
      if (shared->closing) break;
      const bool cancel = shared->cancel;
      std::optional<std::string> text = std::move(shared->text);
      shared->cancel = false;
      shared->text.reset();
      lock.unlock();
      if (cancel) spd_cancel(connection);
      if (text && !text->empty()) spd_say(connection, SPD_TEXT, text->c_str());
      lock.lock();
    }
    lock.unlock();
    spd_cancel(connection);
    spd_close(connection);
    lock.lock();
  }
  shared->done = true;
  shared->changed.notify_all();
}

}  // namespace

Speech::Speech(std::string program) : shared_(std::make_shared<Shared>()) {
  shared_->program = std::move(program);
  std::thread(connect, shared_).detach();
  std::thread(serve, shared_).detach();
}

Speech::~Speech() {
  std::unique_lock lock(shared_->mutex);
  shared_->closing = true;
  shared_->changed.notify_all();
  shared_->changed.wait_for(lock, std::chrono::milliseconds(500), [&] { return shared_->done; });
}

void Speech::say(std::string text) {
  std::lock_guard lock(shared_->mutex);
  shared_->cancel = true;
  shared_->text = std::move(text);
  shared_->changed.notify_all();
}

void Speech::cancel() {
  std::lock_guard lock(shared_->mutex);
  shared_->cancel = true;
  shared_->text.reset();
  shared_->changed.notify_all();
}

}  // namespace window
