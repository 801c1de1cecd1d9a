/*
 * Serves HTTPS on a loopback port from one background thread. The constructor makes the
 * certificates, opens the socket, switches the trust and starts the thread last; if a step before
 * that fails, ok() stays false. run() takes one connection at a time, and serve() carries it
 * through handshake, one request, the handler and the answer. The test's thread shares the request
 * list under a mutex and the flags as atomics, and waits on sockets look at stop_ so that the
 * destructor can join.
 */
#include "tests/support/https_server.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/ssl.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>

#include "host/net/net.h"

namespace test_support {

namespace {

EVP_PKEY* make_key() { return EVP_EC_gen("P-256"); }

bool add_extension(X509* cert, X509* issuer, int nid, const char* value) {
  X509V3_CTX ctx;
  X509V3_set_ctx_nodb(&ctx);
  X509V3_set_ctx(&ctx, issuer, cert, nullptr, nullptr, 0);
  X509_EXTENSION* ext = X509V3_EXT_conf_nid(nullptr, &ctx, nid, value);
  if (!ext) return false;
  const bool ok = X509_add_ext(cert, ext, -1) == 1;
  // X509_add_ext() stores a copy, so this one is freed whether or not it was added.
  X509_EXTENSION_free(ext);
  return ok;
}

// Without an issuer the certificate is self-signed: its own name and key stand in for the
// issuer's. The caller owns the result, which is null when an extension or the signature fails.
X509* make_cert(EVP_PKEY* key, const char* common_name, X509* issuer, EVP_PKEY* issuer_key, long serial,
                bool authority) {
  X509* cert = X509_new();
  // The version field counts from zero, so 2 means X.509 v3, which extensions need.
  X509_set_version(cert, 2);
  ASN1_INTEGER_set(X509_get_serialNumber(cert), serial);
  // Starting an hour back tolerates small clock differences.
  X509_gmtime_adj(X509_getm_notBefore(cert), -3600);
  X509_gmtime_adj(X509_getm_notAfter(cert), 24 * 3600);
  // The key must be set before the extensions, because the "hash" identifier is computed from it.
  X509_set_pubkey(cert, key);
  X509_NAME* name = X509_get_subject_name(cert);
  X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC, reinterpret_cast<const unsigned char*>(common_name), -1,
                             -1, 0);
  X509_set_issuer_name(cert, issuer ? X509_get_subject_name(issuer) : name);
  X509* signer = issuer ? issuer : cert;
  bool ok = true;
  if (authority) {
    ok = add_extension(cert, signer, NID_basic_constraints, "critical,CA:TRUE") &&
         add_extension(cert, signer, NID_key_usage, "critical,keyCertSign,cRLSign") &&
         add_extension(cert, signer, NID_subject_key_identifier, "hash");
  } else {
    // The IP entry matches the host in url(), and "keyid" is copied from the authority's subject
    // key identifier, so the authority must have been made first.
    ok = add_extension(cert, signer, NID_basic_constraints, "critical,CA:FALSE") &&
         add_extension(cert, signer, NID_subject_alt_name, "IP:127.0.0.1,DNS:localhost") &&
         add_extension(cert, signer, NID_ext_key_usage, "serverAuth") &&
         add_extension(cert, signer, NID_authority_key_identifier, "keyid");
  }
  if (!ok || X509_sign(cert, issuer_key ? issuer_key : key, EVP_sha256()) == 0) {
    X509_free(cert);
    return nullptr;
  }
  return cert;
}

std::string lower(std::string s) {
  for (char& c : s)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return s;
}

std::string trim(const std::string& s) {
  std::size_t b = s.find_first_not_of(" \t");
  // The CR counts as blank only at the end; a string of blanks gives an empty one.
  std::size_t e = s.find_last_not_of(" \t\r");
  return b == std::string::npos ? std::string() : s.substr(b, e - b + 1);
}

const char* reason(int status) {
  switch (status) {
    case 200: return "OK";
    case 301: return "Moved Permanently";
    case 302: return "Found";
    case 404: return "Not Found";
    default: return "Status";
  }
}

// Waits until the socket has data or the stop flag is set; false on stop.
bool wait_readable(int fd, const std::atomic<bool>& stop) {
  while (!stop) {
    pollfd p{fd, POLLIN, 0};
    // Waiting in slices of 50 ms lets a quiet socket notice the stop flag. A hangup also counts as
    // readable, and the read that follows then reports it.
    const int r = poll(&p, 1, 50);
    if (r > 0) return true;
    if (r < 0) return false;
  }
  return false;
}

}  // namespace

https_server_t::https_server_t(handler_t handler) : handler_(std::move(handler)) {
  // A client that stops reading closes its end while the server still
  // writes; the write must fail, not end the test program.
  std::signal(SIGPIPE, SIG_IGN);
  char pattern[] = "/tmp/solmarch_https_XXXXXX";
  if (!mkdtemp(pattern)) return;
  folder_ = pattern;

  EVP_PKEY* ca_key = make_key();
  EVP_PKEY* key = make_key();
  X509* ca = ca_key ? make_cert(ca_key, "solmarch test authority", nullptr, nullptr, 1, true) : nullptr;
  X509* cert = key && ca ? make_cert(key, "127.0.0.1", ca, ca_key, 2, false) : nullptr;
  const std::string ca_path = folder_ + "/authority.pem";
  if (cert) {
    if (FILE* f = std::fopen(ca_path.c_str(), "w")) {
      PEM_write_X509(f, ca);
      std::fclose(f);
    }
    SSL_CTX* ctx = SSL_CTX_new(TLS_server_method());
    if (ctx && SSL_CTX_use_certificate(ctx, cert) == 1 && SSL_CTX_use_PrivateKey(ctx, key) == 1) {
      ctx_ = ctx;
    } else if (ctx) {
      SSL_CTX_free(ctx);
    }
  }
  // The context holds its own references to the certificate and key, so these can go. The free
  // functions accept null, which covers the failed cases above.
  X509_free(cert);
  X509_free(ca);
  EVP_PKEY_free(key);
  EVP_PKEY_free(ca_key);
  if (!ctx_) return;

  listen_fd_ = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  // Port 0 lets the system choose a free port, which getsockname() reads back below.
  addr.sin_port = 0;
  socklen_t len = sizeof addr;
  if (listen_fd_ < 0 || bind(listen_fd_, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 ||
      listen(listen_fd_, 16) != 0 || getsockname(listen_fd_, reinterpret_cast<sockaddr*>(&addr), &len) != 0)
    return;
  port_ = ntohs(addr.sin_port);
  previous_trust_ = host::net::set_trusted_certificates(ca_path);
  ok_ = true;
  // The thread starts last because run() uses the socket and the context at once.
  thread_ = std::thread([this] { run(); });
}

https_server_t::~https_server_t() {
  stop_ = true;
  // Join before closing the socket and freeing the context, since the thread may still be using
  // both.
  if (thread_.joinable()) thread_.join();
  // previous_trust_ is filled only when ok_ was set, so otherwise there is nothing to restore.
  if (ok_) host::net::set_trusted_certificates(previous_trust_);
  if (listen_fd_ >= 0) close(listen_fd_);
  if (ctx_) SSL_CTX_free(static_cast<SSL_CTX*>(ctx_));
  if (!folder_.empty()) {
    std::error_code ignored;
    std::filesystem::remove_all(folder_, ignored);
  }
}

std::string https_server_t::url(const std::string& path) const {
  return "https://127.0.0.1:" + std::to_string(port_) + path;
}

std::vector<http_request_t> https_server_t::requests() const {
  // The copy is made under the lock, as the server's thread may be adding a request.
  std::lock_guard lock(mutex_);
  return requests_;
}

void https_server_t::run() {
  while (!stop_) {
    if (!wait_readable(listen_fd_, stop_)) break;
    const int fd = accept4(listen_fd_, nullptr, nullptr, SOCK_CLOEXEC);
    if (fd < 0) continue;
    // Counted before the handshake, so a connection that fails there is included.
    ++connections_;
    if (silent_handshake_) {
      // Hold the connection without a word until the client gives up.
      char byte;
      while (wait_readable(fd, stop_) && recv(fd, &byte, 1, MSG_PEEK) > 0) {
        if (recv(fd, &byte, 1, 0) <= 0) break;
      }
    } else {
      serve(fd);
    }
    close(fd);
  }
}

void https_server_t::serve(int fd) {
  SSL* ssl = SSL_new(static_cast<SSL_CTX*>(ctx_));
  SSL_set_fd(ssl, fd);
  auto read_some = [&](std::string& into) {
    char buffer[16384];
    // Decrypted bytes may already wait inside the TLS object, where poll() cannot see them;
    // waiting on the socket first could stall on data that has arrived.
    if (SSL_pending(ssl) == 0 && !wait_readable(fd, stop_)) return false;
    const int n = SSL_read(ssl, buffer, sizeof buffer);
    if (n <= 0) return false;
    into.append(buffer, static_cast<std::size_t>(n));
    return true;
  };
  bool handshaken = false;
  while (!stop_) {
    const int r = SSL_accept(ssl);
    if (r == 1) {
      handshaken = true;
      break;
    }
    const int e = SSL_get_error(ssl, r);
    // Any other error, or a stop, leaves handshaken false, so no request is read and nothing is
    // answered.
    if ((e != SSL_ERROR_WANT_READ && e != SSL_ERROR_WANT_WRITE) || !wait_readable(fd, stop_)) break;
  }
  std::string data;
  http_request_t request;
  bool complete = false;
  while (handshaken) {
    const std::size_t head_end = data.find("\r\n\r\n");
    if (head_end != std::string::npos) {
      // The head is parsed once; later rounds, which only wait for more of the body, find the
      // method set.
      if (request.method.empty()) {
        std::size_t line_end = data.find("\r\n");
        const std::string first = data.substr(0, line_end);
        const std::size_t s1 = first.find(' ');
        const std::size_t s2 = first.find(' ', s1 + 1);
        request.method = first.substr(0, s1);
        // For "GET /a?x=1 HTTP/1.1" the spaces are at 3 and 10, so the target is the 6 characters
        // from 4.
        request.target = first.substr(s1 + 1, s2 - s1 - 1);
        std::size_t pos = line_end + 2;
        while (pos < head_end) {
          std::size_t end = data.find("\r\n", pos);
          const std::string line = data.substr(pos, end - pos);
          const std::size_t colon = line.find(':');
          // A line without a colon is skipped, and a repeated header keeps its last value.
          if (colon != std::string::npos)
            request.headers[lower(line.substr(0, colon))] = trim(line.substr(colon + 1));
          pos = end + 2;
        }
      }
      // A missing header reads as an empty string and gives 0, so such a request is complete at
      // the end of its head.
      const std::size_t length = std::strtoul(request.header("content-length").c_str(), nullptr, 10);
      // With the head ending at 60 and a length of 5, 69 bytes are needed; the 4 is the blank
      // line's CR LF CR LF.
      if (data.size() >= head_end + 4 + length) {
        request.body = data.substr(head_end + 4, length);
        complete = true;
        break;
      }
    }
    if (!read_some(data)) break;
  }
  if (complete) {
    {
      // Recorded before the handler runs, and the lock is released first, so a handler may itself
      // call requests().
      std::lock_guard lock(mutex_);
      requests_.push_back(request);
    }
    http_answer_t answer = handler_ ? handler_(request) : http_answer_t{};
    if (answer.hang) {
      std::string ignored;
      while (!stop_ && read_some(ignored)) ignored.clear();
    } else {
      std::string out = "HTTP/1.1 " + std::to_string(answer.status) + " " + reason(answer.status) + "\r\n";
      for (const std::string& h : answer.headers) out += h + "\r\n";
      if (!answer.no_content_length) out += "Content-Length: " + std::to_string(answer.body.size()) + "\r\n";
      out += "Connection: close\r\n\r\n";
      // A HEAD answer still announces the body's length but leaves the body out.
      if (request.method != "HEAD") out += answer.body;
      std::size_t sent = 0;
      while (sent < out.size()) {
        const int n = SSL_write(ssl, out.data() + sent, static_cast<int>(out.size() - sent));
        if (n <= 0) break;
        sent += static_cast<std::size_t>(n);
      }
      // Sends the TLS closing notice, which marks the end of a body sent without a length.
      SSL_shutdown(ssl);
    }
  }
  SSL_free(ssl);
}

std::vector<multipart_part_t> split_multipart(const std::string& content_type, const std::string& body) {
  std::vector<multipart_part_t> parts;
  const std::size_t at = content_type.find("boundary=");
  if (at == std::string::npos) return parts;
  // The boundary is everything after "boundary=", so it must come last in the header and unquoted;
  // "boundary=XY" gives "--XY".
  const std::string delimiter = "--" + content_type.substr(at + 9);
  std::size_t pos = body.find(delimiter);
  while (pos != std::string::npos) {
    pos += delimiter.size();
    // Two dashes right after the delimiter mark the end of the body.
    if (body.compare(pos, 2, "--") == 0) break;
    pos += 2;  // CR LF after the delimiter
    const std::size_t head_end = body.find("\r\n\r\n", pos);
    const std::size_t next = body.find("\r\n" + delimiter, head_end);
    // A part without a blank line or a following delimiter ends the split; the parts already found
    // are returned.
    if (head_end == std::string::npos || next == std::string::npos) break;
    parts.push_back({body.substr(pos, head_end - pos), body.substr(head_end + 4, next - head_end - 4)});
    // next is at the CR LF before the delimiter, which is not content; skipping 2 puts pos on the
    // delimiter, where the loop expects it.
    pos = next + 2;
  }
  return parts;
}

}  // namespace test_support
