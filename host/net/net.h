// HTTPS requests over libcurl, the only way the program reaches the network.
// Every request is HTTPS with the peer's certificate and host name verified,
// carries a connect and a total time-out, and follows at most a few redirects,
// each of them HTTPS again. A plain-HTTP address is refused before anything is
// sent.
//
// Threads: any thread may run a request; requests share nothing but the
// library's one-time set-up and the trust settings.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace host::net {

enum class error_t {
  none,
  refused_address,  // not an https address, or one with control characters
  connect,          // name look-up or connection failed
  tls,              // the certificate or the secure channel was refused
  timed_out,        // the connect or the total time-out ran out
  too_large,        // the answer is longer than the request allows
  aborted,          // the receiver or the progress callback stopped it
  redirect,         // too many redirects, or one to an address not allowed
  transfer,         // anything else the transfer reported
};

struct request_t {
  // "GET", "HEAD" or "POST".
  std::string method = "GET";
  std::string url;
  // Whole header lines without line end ("Accept: */*").
  std::vector<std::string> headers;
  // The body of a POST, sent as it stands.
  std::string body;
  // Time-outs in milliseconds; 0 takes the defaults below.
  long connect_timeout_ms = 0;
  long total_timeout_ms = 0;
  // The answer's body is kept up to this many bytes; a longer one ends the
  // request with too_large. Ignored when a receiver takes the body.
  std::size_t max_body = 64 * 1024;
  // Takes the body as it arrives instead of keeping it; false stops the
  // transfer (aborted).
  std::function<bool(const char* data, std::size_t size)> receiver;
  // Called now and then with the body bytes received and the announced total
  // (0 while unknown); false stops the transfer (aborted).
  std::function<bool(std::uint64_t done, std::uint64_t total)> progress;
};

struct response_t {
  long status = 0;                // the HTTP status of the last answer
  std::string body;               // unless a receiver took it
  std::int64_t content_length = -1;  // announced length, -1 when not announced
  error_t error = error_t::none;
  std::string error_text;         // why it failed, for log lines
};

// Runs one request to its end. True when an answer arrived (any HTTP status);
// false with response.error and response.error_text otherwise.
bool perform(const request_t& request, response_t& response);

// True for an https address without control characters or blanks.
bool is_allowed_url(std::string_view url);

// The address as it may stand in a log line: no user name or password, no
// query or fragment, control characters shown as '?', cut at 200 bytes.
std::string loggable_url(std::string_view url);

// Default time-outs of requests that set none: 10 s to connect, 30 s in all.
inline constexpr long kDefaultConnectTimeoutMs = 10000;
inline constexpr long kDefaultTotalTimeoutMs = 30000;

// Trusts only the certificates of this PEM file instead of the system's (the
// tests' own certificate authority); an empty path goes back to the system's.
// Returns the previous path.
std::string set_trusted_certificates(std::string pem_path);

}  // namespace host::net
