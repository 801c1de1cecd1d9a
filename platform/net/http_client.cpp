/*
 * Sends GET, HEAD and form POST requests through host::net::perform and keeps the status, an error
 * text and the last answer. OpenUrl, Download and Post each fill an HttpRequestParts and finish in
 * Run, which drops the former result, applies the timeouts and accepts only statuses 200 to 299.
 * Read then copies the answer out until the next request or Close clears it. QueryContentLength
 * calls perform itself, since it wants a header value and no body.
 */
#include "platform/net/http_client.h"

#include <cstdio>

#include "base/crt_random.h"
#include "host/net/net.h"
#include "host/text/text.h"
#include "platform/files/file_access.h"
#include "platform/files/local_memory.h"
#include "platform/net/url_encoding.h"

namespace {

// A URL-encoded body longer than this is refused, as the form was designed for
// short fields only.
constexpr std::size_t kMaxUrlEncodedBody = 2083;
// Upload files are screenshots: anything larger is not one.
constexpr DWORD kMaxUploadFile = 64u << 20;
// Answers of the services are short texts.
constexpr std::size_t kMaxAnswer = 64 * 1024;

const std::vector<std::string> kPostHeaders = {"Accept: */*", "Accept-Language: ja-JP", "Connection: Keep-Alive",
                                               "Cache-Control: no-cache"};

const char* ErrorName(host::net::error_t error) {
  switch (error) {
    case host::net::error_t::none: return "none";
    case host::net::error_t::refused_address: return "refused address";
    case host::net::error_t::connect: return "connect";
    case host::net::error_t::tls: return "tls";
    case host::net::error_t::timed_out: return "timed out";
    case host::net::error_t::too_large: return "too large";
    case host::net::error_t::aborted: return "aborted";
    case host::net::error_t::redirect: return "redirect";
    case host::net::error_t::transfer: return "transfer";
  }
  // Reached only by a value that none of the cases names.
  return "transfer";
}

bool LoadWholeFile(const std::string& path, std::string& data) {
  DWORD size = 0;
  void* block = LoadFileA(path.c_str(), &size, 0);
  if (!block) return false;
  const bool fits = size <= kMaxUploadFile;
  if (fits) data.assign(static_cast<const char*>(block), size);
  // The block belongs to this function once loaded, so it is freed whether or not the size was
  // accepted. A file that is too large fails just like a missing one and leaves data untouched.
  LocalFree(block);
  return fits;
}

}  // namespace

// What Run sends: the request and what to do with the answer.
struct HttpRequestParts {
  host::net::request_t request;
  // False for Download, whose bytes go to the receiver. Read then succeeds with an empty text.
  bool keep_answer = true;
};

std::string LoggableUrl(std::string_view url) { return host::net::loggable_url(url); }

// Moves by whole characters, because in encodings such as Shift-JIS the second byte of a character
// can equal a backslash. A path ending in a separator gives an empty name.
std::string FileNamePart(std::string_view path) {
  std::size_t start = 0;
  for (std::size_t i = 0; i < path.size(); i += host::text::char_length(path, i)) {
    if (path[i] == '\\' || path[i] == '/') start = i + 1;
  }
  return std::string(path.substr(start));
}

// Leaves error_ alone. That is why Run clears it separately and Post sets its message only after
// calling this.
void HttpClient::Close() {
  has_answer_ = false;
  answer_.clear();
  status_ = 0;
}

void HttpClient::SetTimeouts(long connect_ms, long total_ms) {
  connect_timeout_ms_ = connect_ms;
  total_timeout_ms_ = total_ms;
}

bool HttpClient::Run(HttpRequestParts& parts) {
  Close();
  error_.clear();
  parts.request.connect_timeout_ms = connect_timeout_ms_;
  parts.request.total_timeout_ms = total_timeout_ms_;
  parts.request.max_body = kMaxAnswer;
  host::net::response_t response;
  if (!host::net::perform(parts.request, response)) {
    error_ = std::string(ErrorName(response.error)) + ": " + response.error_text;
    return false;
  }
  // Stored before the check, so the status can still be read after a refused answer.
  status_ = response.status;
  if (status_ < 200 || status_ > 299) {
    error_ = "status " + std::to_string(status_);
    return false;
  }
  if (parts.keep_answer) answer_ = std::move(response.body);
  has_answer_ = true;
  return true;
}

bool HttpClient::OpenUrl(std::string_view url) {
  HttpRequestParts parts;
  parts.request.url = std::string(url);
  return Run(parts);
}

bool HttpClient::QueryContentLength(std::string_view url, std::uint64_t& size) {
  HttpRequestParts parts;
  parts.request.method = "HEAD";
  parts.request.url = std::string(url);
  host::net::response_t response;
  Close();
  error_.clear();
  parts.request.connect_timeout_ms = connect_timeout_ms_;
  parts.request.total_timeout_ms = total_timeout_ms_;
  if (!host::net::perform(parts.request, response)) {
    error_ = std::string(ErrorName(response.error)) + ": " + response.error_text;
    return false;
  }
  status_ = response.status;
  // A negative length stands for a missing header. That message takes precedence, so a 404 without
  // a length reports "no Content-Length". The caller's size is written only on success.
  if (status_ < 200 || status_ > 299 || response.content_length < 0) {
    error_ = response.content_length < 0 ? "no Content-Length" : "status " + std::to_string(status_);
    return false;
  }
  size = static_cast<std::uint64_t>(response.content_length);
  return true;
}

bool HttpClient::Download(std::string_view url, const std::function<bool(const char*, std::size_t)>& receiver,
                          const std::function<bool(std::uint64_t, std::uint64_t)>& progress) {
  HttpRequestParts parts;
  parts.request.url = std::string(url);
  parts.request.receiver = receiver;
  parts.request.progress = progress;
  parts.keep_answer = false;
  return Run(parts);
}

// An answer above the limit is refused whole, never cut short, and the caller's string stays as it
// was. Reading copies, so it can be repeated.
bool HttpClient::Read(std::string& answer, std::size_t limit) const {
  if (!has_answer_ || answer_.size() > limit) return false;
  answer = answer_;
  return true;
}

// Draws new random numbers until the boundary occurs in none of the contents, since a match inside
// one would end that part early.
std::string HttpClient::MakeBoundary(const std::vector<std::string_view>& contents) {
  for (;;) {
    const int a = ostrel::crt_random().next();
    const int b = ostrel::crt_random().next();
    const int c = ostrel::crt_random().next();
    char boundary[64];
    // %04x sets a minimum width only; even three numbers of eight digits fit into the buffer along
    // with the dashes.
    std::snprintf(boundary, sizeof boundary, "---------------------------%04x%04x%04x", a, b, c);
    bool clash = false;
    for (std::string_view content : contents) clash = clash || content.find(boundary) != std::string_view::npos;
    if (!clash) return boundary;
  }
}

bool HttpClient::Post(std::string_view url, const HttpForm& form) {
  HttpRequestParts parts;
  parts.request.method = "POST";
  parts.request.url = std::string(url);
  parts.request.headers = kPostHeaders;
  std::string& body = parts.request.body;

  if (form.files.empty()) {
    for (const HttpForm::Field& field : form.fields) {
      if (!body.empty()) body += '&';
      body += UrlEncode(field.name) + "=" + UrlEncode(field.value);
    }
    // The limit counts the encoded length, separators included, and a form above it is refused
    // before anything is sent.
    if (body.size() > kMaxUrlEncodedBody) {
      Close();
      error_ = "form too long";
      return false;
    }
    parts.request.headers.push_back("Content-Type: application/x-www-form-urlencoded");
    return Run(parts);
  }

  // Every file is loaded before anything is sent, so a missing one sends
  // nothing. A part is named by the file's base name: the local folders are
  // nobody else's business.
  std::vector<std::string> loaded(form.files.size());
  // Both vectors get their full size up front. contents keeps views into the strings of loaded,
  // and growing that vector could move them.
  std::vector<std::string> names(form.files.size());
  std::vector<std::string_view> contents;
  for (std::size_t i = 0; i < form.files.size(); ++i) {
    const HttpForm::File& file = form.files[i];
    if (file.path.empty()) {
      char name[24];
      // Data from memory has no path, so its index in hexadecimal serves as the file name: the
      // eleventh file becomes "a".
      std::snprintf(name, sizeof name, "%zx", i);
      names[i] = name;
      contents.push_back(file.data);
    } else {
      if (!LoadWholeFile(file.path, loaded[i])) {
        Close();
        error_ = "cannot load \"" + FileNamePart(file.path) + "\"";
        return false;
      }
      names[i] = FileNamePart(file.path);
      // The name stands in a quoted header value.
      for (char& c : names[i])
        if (c == '"' || c == '\r' || c == '\n') c = '_';
      contents.push_back(loaded[i]);
    }
  }
  // Field values go in after the files, so contents[i] still belongs to file i when the body is
  // built, and the boundary is checked against the values too.
  for (const HttpForm::Field& field : form.fields) contents.push_back(field.value);
  const std::string boundary = MakeBoundary(contents);
  parts.request.headers.push_back("Content-Type: multipart/form-data; boundary=" + boundary);
  for (std::size_t i = 0; i < form.files.size(); ++i) {
    body += "--" + boundary + "\r\nContent-Disposition: form-data; name=\"" + form.files[i].name +
            "\"; filename=\"" + names[i] + "\"\r\nContent-Type: application/octet-stream\r\n\r\n";
    body += contents[i];
    body += "\r\n";
  }
  for (const HttpForm::Field& field : form.fields) {
    body += "--" + boundary + "\r\nContent-Disposition: form-data; name=\"" + field.name + "\"\r\n\r\n" +
            field.value + "\r\n";
  }
  // The two extra dashes mark the end of the whole body; without them the receiver would expect
  // another part.
  body += "--" + boundary + "--\r\n";
  return Run(parts);
}
