// The program's HTTP client: a GET of a whole address, a POST of a form
// (URL-encoded, or multipart/form-data with file parts), the answer read into
// a bounded string, and a streamed GET for downloads. Every request is HTTPS
// with verified certificates and time-outs (host/net); failures return false
// and leave their reason in LastError() for the caller's log line, which
// names the address without its query (LoggableUrl).
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

// A form of HttpClient::Post: text fields, and file fields that carry either
// a memory block or the path of a file.
struct HttpForm {
  struct Field {
    std::string name;
    std::string value;
  };
  struct File {
    std::string name;
    std::string data;  // the content, when path is empty
    std::string path;  // a program path (CP932) whose file is sent
  };
  std::vector<Field> fields;
  std::vector<File> files;

  void AddField(std::string name, std::string value) { fields.push_back({std::move(name), std::move(value)}); }
  void AddFile(std::string name, std::string path) { files.push_back({std::move(name), {}, std::move(path)}); }
  void AddBlock(std::string name, std::string data) { files.push_back({std::move(name), std::move(data), {}}); }
};

class HttpClient {
 public:
  HttpClient() = default;
  HttpClient(const HttpClient&) = delete;
  HttpClient& operator=(const HttpClient&) = delete;

  // Forgets the answer of the last request.
  void Close();

  // GET of the address; true when an answer with a 2xx status arrived.
  bool OpenUrl(std::string_view url);
  // POST of the form to the address; true when a 2xx answer arrived. With at
  // least one file field the body is multipart/form-data (file parts first,
  // each named by its file's base name), otherwise URL-encoded. A file that
  // cannot be loaded fails the post before anything is sent.
  bool Post(std::string_view url, const HttpForm& form);
  // The whole answer of the last request; false without an answer or when it
  // is longer than `limit` bytes (nothing is cut silently).
  bool Read(std::string& answer, std::size_t limit) const;

  // The announced size of the file at the address (a HEAD request).
  bool QueryContentLength(std::string_view url, std::uint64_t& size);
  // GET that hands the body to `receiver` as it arrives; `progress` gets the
  // bytes so far and may stop the transfer by answering false, as may the
  // receiver.
  bool Download(std::string_view url, const std::function<bool(const char*, std::size_t)>& receiver,
                const std::function<bool(std::uint64_t done, std::uint64_t total)>& progress);

  // Time-outs of the requests that follow, in milliseconds (0: the defaults).
  void SetTimeouts(long connect_ms, long total_ms);

  long Status() const { return status_; }
  const std::string& LastError() const { return error_; }

  // The multipart boundary of the next post ("-" x 27 and three 4-digit
  // hexadecimal draws of the C runtime's sequence), drawn again while it
  // occurs in any part.
  static std::string MakeBoundary(const std::vector<std::string_view>& contents);

 private:
  bool Run(struct HttpRequestParts& parts);

  bool has_answer_ = false;
  std::string answer_;
  long status_ = 0;
  std::string error_;
  long connect_timeout_ms_ = 0;
  long total_timeout_ms_ = 0;
};

// The address as it may stand in a log line: no query, no credentials.
std::string LoggableUrl(std::string_view url);

// The file-name part of a CP932 program path or an address (after the last
// '\' or '/', trail bytes of double-byte characters skipped).
std::string FileNamePart(std::string_view path);
