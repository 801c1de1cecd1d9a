// A loopback HTTPS server for the network tests. It makes its own certificate
// authority and a certificate for 127.0.0.1 when it starts (nothing is kept
// on disk but the authority's PEM file in a temp folder), and the test trusts
// that authority alone for its life. Requests are answered one at a time on
// the server's thread by the test's handler, and every request is recorded.
#pragma once

#include <atomic>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace test_support {

struct http_request_t {
  std::string method;
  std::string target;  // path and query as sent
  std::map<std::string, std::string> headers;  // names in lower case
  std::string body;
  std::string header(const std::string& lower_name) const {
    auto it = headers.find(lower_name);
    return it == headers.end() ? std::string() : it->second;
  }
};

struct http_answer_t {
  int status = 200;
  std::string body;
  std::vector<std::string> headers;  // extra header lines ("Location: ...")
  // Never answer: keep the connection open until the client goes.
  bool hang = false;
  // Send the body without announcing its length (the connection's end ends it).
  bool no_content_length = false;
};

class https_server_t {
 public:
  using handler_t = std::function<http_answer_t(const http_request_t&)>;

  // Starts listening on 127.0.0.1 and points host::net's trust at the
  // server's own authority; the destructor stops the thread and restores it.
  explicit https_server_t(handler_t handler);
  ~https_server_t();
  https_server_t(const https_server_t&) = delete;
  https_server_t& operator=(const https_server_t&) = delete;

  bool ok() const { return ok_; }
  int port() const { return port_; }
  // "https://127.0.0.1:<port>" followed by the path.
  std::string url(const std::string& path = "/") const;
  // Requests received so far, in order.
  std::vector<http_request_t> requests() const;
  // Connections accepted so far (also those that never sent a request).
  int connections() const { return connections_; }
  // While silent, connections are accepted but never answered, not even the
  // TLS handshake.
  void set_silent_handshake(bool silent) { silent_handshake_ = silent; }

 private:
  void run();
  void serve(int fd);

  handler_t handler_;
  bool ok_ = false;
  int port_ = 0;
  int listen_fd_ = -1;
  std::string folder_;
  std::string previous_trust_;
  void* ctx_ = nullptr;  // SSL_CTX
  std::atomic<bool> stop_{false};
  std::atomic<int> connections_{0};
  std::atomic<bool> silent_handshake_{false};
  mutable std::mutex mutex_;
  std::vector<http_request_t> requests_;
  std::thread thread_;
};

// Splits a multipart/form-data body into its parts by the boundary of the
// Content-Type header: each part's head lines and its content.
struct multipart_part_t {
  std::string head;
  std::string content;
};
std::vector<multipart_part_t> split_multipart(const std::string& content_type, const std::string& body);

}  // namespace test_support
