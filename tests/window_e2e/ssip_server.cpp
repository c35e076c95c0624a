/*
 * Runs a test server that speaks SSIP over a unix socket and records what clients ask it to say
 * and to cancel. The constructor binds the socket and starts one thread in serve(), which polls a
 * stop pipe, the listener and each client, cuts input into CRLF lines and answers each command.
 * SPEAK texts and CANCELs are appended to requests_ under mutex_, and changed_ is notified after
 * each append. requests() and wait_until() read that vector under the same mutex. The destructor
 * writes to the stop pipe and joins the thread before it closes anything.
 */
#include "tests/window_e2e/ssip_server.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <array>
#include <cctype>
#include <cerrno>
#include <cstring>
#include <stdexcept>

namespace window_e2e {

namespace {

// A client's connection: the bytes not yet read as lines, and whether it is
// sending the text of a SPEAK.
struct Client {
  int fd = -1;
  std::string pending;
  bool in_text = false;
  std::string text;
};

// Loops until every byte is sent and retries on EINTR. It gives up quietly on an error or a
// zero-byte send. MSG_NOSIGNAL keeps a closed peer from raising SIGPIPE.
void send_all(int fd, const std::string& bytes) {
  std::size_t sent = 0;
  while (sent < bytes.size()) {
    const ssize_t n = ::send(fd, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return;
    sent += static_cast<std::size_t>(n);
  }
}

std::string upper(std::string word) {
  // The cast to unsigned char matters because std::toupper on a negative char is undefined.
  for (char& c : word) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return word;
}

}  // namespace

SsipServer::SsipServer(std::string path) : path_(std::move(path)) {
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  // sun_path must also hold the terminating NUL, so a path as long as sun_path is rejected.
  if (path_.size() >= sizeof(address.sun_path)) throw std::runtime_error("socket path too long: " + path_);
  std::memcpy(address.sun_path, path_.c_str(), path_.size() + 1);
  ::unlink(path_.c_str());
  // A socket file left at the path would make bind fail, which is why the path is unlinked just
  // before.
  listener_ = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (listener_ < 0 || ::bind(listener_, reinterpret_cast<const sockaddr*>(&address), sizeof(address)) != 0 ||
      ::listen(listener_, 4) != 0 || ::pipe2(stop_, O_CLOEXEC) != 0) {
    throw std::runtime_error("cannot listen at " + path_ + ": " + std::strerror(errno));
  }
  // The thread starts only after every descriptor it polls is open.
  thread_ = std::thread([this] { serve(); });
}

SsipServer::~SsipServer() {
  const char byte = 0;
  // The byte makes stop_[0] readable, and serve's poll sees that at fds[0]. Joining before the
  // close loop keeps the thread from polling closed descriptors.
  [[maybe_unused]] const ssize_t n = ::write(stop_[1], &byte, 1);
  thread_.join();
  for (int fd : {listener_, stop_[0], stop_[1]}) {
    if (fd >= 0) ::close(fd);
  }
  ::unlink(path_.c_str());
}

std::vector<SsipServer::Request> SsipServer::requests() const {
  std::lock_guard lock(mutex_);
  // Returns a copy taken under the lock, so callers never share the vector while serve appends to
  // it.
  return requests_;
}

bool SsipServer::wait_until(const std::function<bool(const std::vector<Request>&)>& ready,
                            std::chrono::milliseconds timeout) const {
  std::unique_lock lock(mutex_);
  // The predicate runs under the lock before the first wait and after each notify. When the time
  // runs out, its last result is returned.
  return changed_.wait_for(lock, timeout, [&] { return ready(requests_); });
}

// Each command gets the answer the service gives: SPEAK takes the text up
// to a line holding a dot alone (a line starting with a dot has it doubled)
// and answers with the message's number; the rest are answered OK.
void SsipServer::serve() {
  std::vector<Client> clients;
  // Counts SPEAKs over all clients, starting at 1.
  int messages = 0;
  for (;;) {
    // Rebuilt on each pass: index 0 is the stop pipe, 1 is the listener, and client i is at i + 2.
    std::vector<pollfd> fds = {{stop_[0], POLLIN, 0}, {listener_, POLLIN, 0}};
    for (const Client& client : clients) fds.push_back({client.fd, POLLIN, 0});
    if (::poll(fds.data(), fds.size(), -1) < 0) {
      if (errno == EINTR) continue;
      break;
    }
    // Any event on the stop pipe ends the loop, including a hang-up.
    if (fds[0].revents != 0) break;
    // The clients polled; one accepted now is read from the next time.
    const std::size_t polled = clients.size();
    if ((fds[1].revents & POLLIN) != 0) {
      const int fd = ::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
      if (fd >= 0) {
        Client client;
        client.fd = fd;
        clients.push_back(std::move(client));
      }
    }
    // Only clients that were in this poll are read; a client accepted above has no slot in fds
    // yet.
    for (std::size_t i = 0; i < polled; ++i) {
      if (fds[i + 2].revents == 0) continue;
      Client& client = clients[i];
      std::array<char, 4096> buffer{};
      const ssize_t n = ::read(client.fd, buffer.data(), buffer.size());
      // A read of 0 means the peer closed. The fd is marked -1 instead of erased, so clients[i]
      // stays aligned with fds[i + 2] until erase_if below.
      if (n <= 0) {
        ::close(client.fd);
        client.fd = -1;
        continue;
      }
      client.pending.append(buffer.data(), static_cast<std::size_t>(n));
      // A line ends only at CRLF. A partial line stays in pending until the next read.
      for (std::size_t end; (end = client.pending.find("\r\n")) != std::string::npos;) {
        std::string line = client.pending.substr(0, end);
        client.pending.erase(0, end + 2);
        if (client.in_text) {
          if (line == ".") {
            client.in_text = false;
            {
              std::lock_guard lock(mutex_);
              requests_.push_back({Request::Kind::kSpeak, client.text});
            }
            changed_.notify_all();
            const std::string id = std::to_string(++messages);
            // For example, the third SPEAK answered gets "225-3\r\n225 OK MESSAGE QUEUED\r\n".
            send_all(client.fd, "225-" + id + "\r\n225 OK MESSAGE QUEUED\r\n");
          } else {
            // Removes the doubled dot, so "..x" is stored as ".x". Each line gets "\n", so the
            // lines "a" and "b" become "a\nb\n".
            client.text += (line.starts_with("..") ? line.substr(1) : line) + "\n";
          }
          continue;
        }
        // The first word is uppercased, so "speak" also matches. With no space, find gives npos
        // and the whole line is the command.
        const std::string command = upper(line.substr(0, line.find(' ')));
        if (command == "SPEAK") {
          client.in_text = true;
          client.text.clear();
          send_all(client.fd, "230 OK RECEIVING DATA\r\n");
        } else if (command == "CANCEL") {
          {
            std::lock_guard lock(mutex_);
            requests_.push_back({Request::Kind::kCancel, {}});
          }
          changed_.notify_all();
          send_all(client.fd, "210 OK CANCELED\r\n");
        } else if (command == "QUIT") {
          // The reply does not close the connection; the client's close is seen as a read of 0.
          send_all(client.fd, "231 HAPPY HACKING\r\n");
        } else if (command == "SET") {
          // Any SET line containing CLIENT_NAME, in any letter case, gets 208.
          send_all(client.fd, upper(line).find("CLIENT_NAME") != std::string::npos ? "208 OK CLIENT NAME SET\r\n"
                                                                                    : "203 OK SET\r\n");
        } else {
          send_all(client.fd, "200 OK\r\n");
        }
      }
    }
    std::erase_if(clients, [](const Client& client) { return client.fd < 0; });
  }
  // Clients still connected when the stop byte arrives are closed here.
  for (const Client& client : clients) ::close(client.fd);
}

}  // namespace window_e2e
