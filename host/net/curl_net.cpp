// The network requests on libcurl. The library and the two dozen it pulls in
// (TLS, Kerberos, LDAP...) are loaded at the first request rather than at
// start-up: most runs never make one.
#include <curl/curl.h>
#include <dlfcn.h>

#include <csignal>
#include <mutex>
#include <type_traits>

#include "host/base/host_log.h"
#include "host/net/net.h"
#include "host/text/text.h"

namespace host::net {

namespace {

// The libcurl entries this file calls, looked up in the loaded library.
struct curl_api_t {
  CURLcode (*global_init)(long flags);
  CURL* (*easy_init)();
  CURLcode (*easy_setopt)(CURL* curl, CURLoption option, ...);
  CURLcode (*easy_perform)(CURL* curl);
  CURLcode (*easy_getinfo)(CURL* curl, CURLINFO info, ...);
  void (*easy_cleanup)(CURL* curl);
  const char* (*easy_strerror)(CURLcode code);
  curl_slist* (*slist_append)(curl_slist* list, const char* line);
  void (*slist_free_all)(curl_slist* list);
};

// The entries, or null (logged once) when the library or one of them is missing.
const curl_api_t* load_curl() {
  static const curl_api_t* const api = []() -> const curl_api_t* {
    void* library = nullptr;
    for (const char* name : {"libcurl.so.4", "libcurl.so"})
      if ((library = dlopen(name, RTLD_NOW | RTLD_LOCAL))) break;
    if (!library) {
      host::log("net: the network library does not load: %s", dlerror());
      return nullptr;
    }
    static curl_api_t loaded;  // the library stays loaded for the program's life
    bool complete = true;
    auto find = [&](auto& entry, const char* name) {
      entry = reinterpret_cast<std::remove_reference_t<decltype(entry)>>(dlsym(library, name));
      if (!entry) {
        host::log("net: the network library has no %s", name);
        complete = false;
      }
    };
    find(loaded.global_init, "curl_global_init");
    find(loaded.easy_init, "curl_easy_init");
    find(loaded.easy_setopt, "curl_easy_setopt");
    find(loaded.easy_perform, "curl_easy_perform");
    find(loaded.easy_getinfo, "curl_easy_getinfo");
    find(loaded.easy_cleanup, "curl_easy_cleanup");
    find(loaded.easy_strerror, "curl_easy_strerror");
    find(loaded.slist_append, "curl_slist_append");
    find(loaded.slist_free_all, "curl_slist_free_all");
    return complete ? &loaded : nullptr;
  }();
  return api;
}

constexpr long kMaxRedirects = 5;

struct trust_t {
  std::mutex mutex;
  std::string pem_path;
};
trust_t& trust() {
  static trust_t* t = new trust_t;  // never destroyed: requests may run at exit
  return *t;
}

// The loaded library once it has started, else null.
const curl_api_t* curl_ready() {
  static const curl_api_t* const ready = []() -> const curl_api_t* {
    const curl_api_t* api = load_curl();
    if (!api) return nullptr;
    // Requests run with signals off (they may run on any thread), so a peer
    // that closes while the TLS layer writes must give a failed write, not
    // end the program. Nothing else of the program handles this signal.
    struct sigaction current = {};
    if (sigaction(SIGPIPE, nullptr, &current) == 0 && current.sa_handler == SIG_DFL) std::signal(SIGPIPE, SIG_IGN);
    return api->global_init(CURL_GLOBAL_DEFAULT) == CURLE_OK ? api : nullptr;
  }();
  return ready;
}

// What the transfer callbacks see of one request.
struct transfer_t {
  const request_t* request = nullptr;
  response_t* response = nullptr;
  bool too_large = false;
  bool stopped = false;
};

std::size_t on_body(char* data, std::size_t size, std::size_t count, void* user) {
  auto* t = static_cast<transfer_t*>(user);
  const std::size_t bytes = size * count;
  if (t->request->receiver) {
    if (!t->request->receiver(data, bytes)) {
      t->stopped = true;
      return 0;  // a short count ends the transfer
    }
    return bytes;
  }
  std::string& body = t->response->body;
  if (body.size() + bytes > t->request->max_body) {
    t->too_large = true;
    return 0;
  }
  body.append(data, bytes);
  return bytes;
}

int on_progress(void* user, curl_off_t total, curl_off_t done, curl_off_t, curl_off_t) {
  auto* t = static_cast<transfer_t*>(user);
  if (!t->request->progress) return 0;
  if (!t->request->progress(done > 0 ? static_cast<std::uint64_t>(done) : 0,
                            total > 0 ? static_cast<std::uint64_t>(total) : 0)) {
    t->stopped = true;
    return 1;
  }
  return 0;
}

error_t error_of(CURLcode code, const transfer_t& t) {
  if (t.too_large) return error_t::too_large;
  if (t.stopped) return error_t::aborted;
  switch (code) {
    case CURLE_OPERATION_TIMEDOUT:
      return error_t::timed_out;
    case CURLE_COULDNT_RESOLVE_HOST:
    case CURLE_COULDNT_RESOLVE_PROXY:
    case CURLE_COULDNT_CONNECT:
      return error_t::connect;
    case CURLE_PEER_FAILED_VERIFICATION:
    case CURLE_SSL_CONNECT_ERROR:
    case CURLE_SSL_CERTPROBLEM:
    case CURLE_SSL_CIPHER:
    case CURLE_SSL_CACERT_BADFILE:
    case CURLE_SSL_ISSUER_ERROR:
    case CURLE_SSL_PINNEDPUBKEYNOTMATCH:
      return error_t::tls;
    // The first address was https, so a protocol refused later came from a
    // redirect.
    case CURLE_UNSUPPORTED_PROTOCOL:
    case CURLE_TOO_MANY_REDIRECTS:
      return error_t::redirect;
    case CURLE_ABORTED_BY_CALLBACK:
      return error_t::aborted;
    default:
      return error_t::transfer;
  }
}

bool fail(response_t& response, error_t error, std::string text) {
  response.error = error;
  response.error_text = std::move(text);
  return false;
}

}  // namespace

bool is_allowed_url(std::string_view url) {
  if (url.size() < 8 || !host::text::equal_no_case(url.substr(0, 8), "https://")) return false;
  for (char c : url)
    if (static_cast<unsigned char>(c) <= 0x20 || c == 0x7F) return false;
  // A user name or password in the address would travel in every log line
  // and redirect; the program never puts credentials there.
  const std::string_view rest = url.substr(8);
  const std::string_view authority = rest.substr(0, rest.find_first_of("/?#"));
  if (authority.empty() || authority.find('@') != std::string_view::npos) return false;
  return true;
}

std::string loggable_url(std::string_view url) {
  url = url.substr(0, url.find_first_of("?#"));
  std::string out;
  const std::size_t scheme_end = url.find("://");
  if (scheme_end != std::string_view::npos) {
    const std::size_t host_start = scheme_end + 3;
    const std::size_t authority_end = std::min(url.find('/', host_start), url.size());
    const std::size_t at = url.substr(0, authority_end).rfind('@');
    out.append(url.substr(0, host_start));
    url.remove_prefix(at != std::string_view::npos && at >= host_start ? at + 1 : host_start);
  }
  out.append(url);
  if (out.size() > 200) out.resize(200);
  for (char& c : out)
    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) c = '?';
  return out;
}

std::string set_trusted_certificates(std::string pem_path) {
  std::lock_guard lock(trust().mutex);
  std::swap(trust().pem_path, pem_path);
  return pem_path;
}

bool perform(const request_t& request, response_t& response) {
  response = response_t{};
  if (!is_allowed_url(request.url)) return fail(response, error_t::refused_address, "not an https address");
  if (request.method != "GET" && request.method != "HEAD" && request.method != "POST")
    return fail(response, error_t::transfer, "unknown method");
  const curl_api_t* api = curl_ready();
  if (!api) return fail(response, error_t::transfer, "the network library could not start");

  CURL* curl = api->easy_init();
  if (!curl) return fail(response, error_t::transfer, "the network library could not start");
  std::string pem_path;
  {
    std::lock_guard lock(trust().mutex);
    pem_path = trust().pem_path;
  }

  transfer_t transfer{&request, &response};
  char error_buffer[CURL_ERROR_SIZE] = {};
  curl_slist* headers = nullptr;
  for (const std::string& line : request.headers) headers = api->slist_append(headers, line.c_str());
  // Bodies go at once, without waiting for the server's consent to send them.
  if (request.method == "POST") headers = api->slist_append(headers, "Expect:");

  api->easy_setopt(curl, CURLOPT_URL, request.url.c_str());
  api->easy_setopt(curl, CURLOPT_ERRORBUFFER, error_buffer);
  api->easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
  api->easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "https");
  api->easy_setopt(curl, CURLOPT_REDIR_PROTOCOLS_STR, "https");
  api->easy_setopt(curl, CURLOPT_FOLLOWLOCATION, 1L);
  api->easy_setopt(curl, CURLOPT_MAXREDIRS, kMaxRedirects);
  // A redirected POST stays a POST with its body, never a GET that drops it.
  api->easy_setopt(curl, CURLOPT_POSTREDIR, static_cast<long>(CURL_REDIR_POST_ALL));
  api->easy_setopt(curl, CURLOPT_SSL_VERIFYPEER, 1L);
  api->easy_setopt(curl, CURLOPT_SSL_VERIFYHOST, 2L);
  if (!pem_path.empty()) {
    api->easy_setopt(curl, CURLOPT_CAINFO, pem_path.c_str());
    api->easy_setopt(curl, CURLOPT_CAPATH, nullptr);
  }
  api->easy_setopt(curl, CURLOPT_NOPROXY, "localhost,127.0.0.1,::1");
  api->easy_setopt(curl, CURLOPT_CONNECTTIMEOUT_MS,
                   request.connect_timeout_ms > 0 ? request.connect_timeout_ms : kDefaultConnectTimeoutMs);
  api->easy_setopt(curl, CURLOPT_TIMEOUT_MS,
                   request.total_timeout_ms > 0 ? request.total_timeout_ms : kDefaultTotalTimeoutMs);
  api->easy_setopt(curl, CURLOPT_HTTPHEADER, headers);
  api->easy_setopt(curl, CURLOPT_WRITEFUNCTION, &on_body);
  api->easy_setopt(curl, CURLOPT_WRITEDATA, &transfer);
  api->easy_setopt(curl, CURLOPT_XFERINFOFUNCTION, &on_progress);
  api->easy_setopt(curl, CURLOPT_XFERINFODATA, &transfer);
  api->easy_setopt(curl, CURLOPT_NOPROGRESS, 0L);
  if (request.method == "HEAD") {
    api->easy_setopt(curl, CURLOPT_NOBODY, 1L);
  } else if (request.method == "POST") {
    api->easy_setopt(curl, CURLOPT_POST, 1L);
    api->easy_setopt(curl, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(request.body.size()));
    api->easy_setopt(curl, CURLOPT_POSTFIELDS, request.body.data());
  } else {
    api->easy_setopt(curl, CURLOPT_HTTPGET, 1L);
  }

  const CURLcode code = api->easy_perform(curl);
  bool ok = code == CURLE_OK;
  if (ok) {
    api->easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &response.status);
    curl_off_t length = -1;
    if (api->easy_getinfo(curl, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &length) == CURLE_OK && length >= 0)
      response.content_length = length;
  } else {
    fail(response, error_of(code, transfer), error_buffer[0] ? error_buffer : api->easy_strerror(code));
  }
  api->slist_free_all(headers);
  api->easy_cleanup(curl);
  return ok;
}

}  // namespace host::net
