// The HTTP client against the loopback server: GET, the two form encodings,
// bounded answers and downloads.
#include "platform/net/http_client.h"

#include <gtest/gtest.h>

#include <string>

#include "base/crt_random.h"
#include "host/fs/fs.h"
#include "tests/support/https_server.h"
#include "tests/support/temp_roots.h"

namespace {

using test_support::http_answer_t;
using test_support::http_request_t;
using test_support::https_server_t;

// Answers a request without a body by naming its target, query included, so a test can see what
// arrived. A request with a body gets "ok".
http_answer_t Echo(const http_request_t& r) {
  http_answer_t a;
  if (r.target == "/missing") a.status = 404;
  a.body = r.body.empty() ? "answer of " + r.target : "ok";
  return a;
}

TEST(HttpClient, GetReadsTheWholeAnswerWithinItsBound) {
  https_server_t server(&Echo);
  ASSERT_TRUE(server.ok());
  HttpClient client;
  ASSERT_TRUE(client.OpenUrl(server.url("/a?b=c"))) << client.LastError();
  std::string answer;
  ASSERT_TRUE(client.Read(answer, 4096));
  EXPECT_EQ(answer, "answer of /a?b=c");
  EXPECT_FALSE(client.Read(answer, 5));  // longer than the caller's bound
  // A 404 makes OpenUrl fail, yet the status stays readable. The error page's body is not handed
  // out by Read.
  EXPECT_FALSE(client.OpenUrl(server.url("/missing")));
  EXPECT_EQ(client.Status(), 404);
  EXPECT_FALSE(client.Read(answer, 4096));
  // The query is cut off, so account values in it do not reach a log.
  EXPECT_EQ(LoggableUrl(server.url("/a?account=x")), server.url("/a"));
}

TEST(HttpClient, FormWithoutFilesIsUrlEncoded) {
  https_server_t server(&Echo);
  ASSERT_TRUE(server.ok());
  HttpClient client;
  HttpForm form;
  form.AddField("comment", "a b&c");
  form.AddField("secret", "1");
  ASSERT_TRUE(client.Post(server.url("/post"), form)) << client.LastError();
  ASSERT_EQ(server.requests().size(), 1u);
  const http_request_t r = server.requests()[0];
  EXPECT_EQ(r.method, "POST");
  // Fields keep the order in which they were added, and a space becomes %20, not a plus sign.
  EXPECT_EQ(r.body, "comment=a%20b%26c&secret=1");
  EXPECT_EQ(r.header("content-type"), "application/x-www-form-urlencoded");
  EXPECT_EQ(r.header("accept-language"), "ja-JP");
  EXPECT_EQ(r.header("cache-control"), "no-cache");

  // A body past 2083 characters is refused before anything is sent.
  HttpForm big;
  // With "comment=" in front the body is 2108 characters. The request count below stays at 1,
  // which shows that nothing went out.
  big.AddField("comment", std::string(2100, 'x'));
  EXPECT_FALSE(client.Post(server.url("/post"), big));
  EXPECT_EQ(server.requests().size(), 1u);
}

TEST(HttpClient, MultipartSendsFilesFirstUnderTheirBaseNames) {
  test_support::temp_roots_t roots;
  https_server_t server(&Echo);
  ASSERT_TRUE(server.ok());
  const std::string folder = roots.root(host::fs::folder_t::write) + "ss/";
  ASSERT_TRUE(host::fs::create_folders(folder));
  // Line breaks and double hyphens imitate a multipart delimiter, so the content comes back equal
  // only if it is carried as it is and split at the true boundary.
  const std::string picture("\x89PNG\r\n--picture bytes--\r\n", 24);
  ASSERT_TRUE(host::fs::replace_file(folder + "shot 01.png", picture));
  // The same file as above, in the program's own spelling with backslashes; the form takes this
  // one, while the host calls take the other.
  const std::string program_path = host::fs::folder_program_path(host::fs::folder_t::write) + "ss\\shot 01.png";

  HttpClient client;
  HttpForm form;
  form.AddField("comment", "title");
  form.AddField("secret", "0");
  form.AddFile("ss", program_path);
  ASSERT_TRUE(client.Post(server.url("/upload"), form)) << client.LastError();
  ASSERT_EQ(server.requests().size(), 1u);
  const http_request_t r = server.requests()[0];
  const std::string type = r.header("content-type");
  ASSERT_EQ(type.rfind("multipart/form-data; boundary=---------------------------", 0), 0u) << type;
  // The announced length must cover the whole body, delimiters included.
  EXPECT_EQ(std::stoul(r.header("content-length")), r.body.size());
  const auto parts = test_support::split_multipart(type, r.body);
  ASSERT_EQ(parts.size(), 3u);
  // The file was added last but comes out as the first part. The fields follow in the order they
  // were added.
  EXPECT_EQ(parts[0].head,
            "Content-Disposition: form-data; name=\"ss\"; filename=\"shot 01.png\"\r\n"
            "Content-Type: application/octet-stream");
  EXPECT_EQ(parts[0].content, picture);
  EXPECT_EQ(parts[1].head, "Content-Disposition: form-data; name=\"comment\"");
  EXPECT_EQ(parts[1].content, "title");
  EXPECT_EQ(parts[2].content, "0");
  EXPECT_EQ(r.body.find(roots.base()), std::string::npos);  // no local folder travels

  // A missing file fails the post and sends nothing.
  HttpForm missing;
  missing.AddFile("ss", program_path + ".gone");
  EXPECT_FALSE(client.Post(server.url("/upload"), missing));
  EXPECT_EQ(server.requests().size(), 1u);
}

TEST(HttpClient, BoundariesNeverOccurInTheParts) {
  // The boundary comes from the program's rand() sequence: seeded, the same
  // draws come again, and a part that holds the boundary they make must send
  // the maker on to the next ones.
  ostrel::crt_random_t& random = ostrel::crt_random();
  // The generator is shared by the program, so its state is kept here and put back once the draws
  // are done. The checks in between are EXPECT, because a failing ASSERT would return before the
  // state is restored.
  const ostrel::crt_random_t kept = random;
  random.seed(7);
  const std::string first = HttpClient::MakeBoundary({});
  EXPECT_EQ(first.size(), 39u);
  random.seed(7);
  EXPECT_EQ(HttpClient::MakeBoundary({"plain"}), first) << "parts without it take the first draws";
  random.seed(7);
  // The boundary sits in the middle of the part, so finding it takes a search through the text and
  // not a comparison of whole parts.
  const std::string holder = "x" + first + "y";
  const std::string second = HttpClient::MakeBoundary({"plain", holder});
  EXPECT_NE(second, first);
  EXPECT_EQ(second.size(), 39u);
  EXPECT_EQ(holder.find(second), std::string::npos);
  random = kept;
  // In 0x95 0x5C the second byte equals a backslash but belongs to the character. Cutting at it
  // would leave just ".png".
  EXPECT_EQ(FileNamePart("C:\\a\\b\\\x95\x5C.png"), "\x95\x5C.png");  // a trail byte is no separator
  // Forward slashes separate too, so the same function names a file taken from a URL.
  EXPECT_EQ(FileNamePart("https://h/x/setup.bin"), "setup.bin");
}

TEST(HttpClient, DownloadsStreamAndReportTheirSize) {
  https_server_t server([](const http_request_t&) {
    http_answer_t a;
    a.body = std::string(70000, 'd');
    return a;
  });
  ASSERT_TRUE(server.ok());
  HttpClient client;
  std::uint64_t size = 0;
  ASSERT_TRUE(client.QueryContentLength(server.url("/f.bin"), size)) << client.LastError();
  EXPECT_EQ(size, 70000u);
  std::string got;
  std::uint64_t last_done = 0;
  // Both callbacks return true to go on. The first appends, so the result does not depend on how
  // many pieces the 70000 bytes arrive in.
  ASSERT_TRUE(client.Download(
      server.url("/f.bin"),
      [&](const char* d, std::size_t n) {
        got.append(d, n);
        return true;
      },
      [&](std::uint64_t done, std::uint64_t) {
        last_done = done;
        return true;
      }))
      << client.LastError();
  EXPECT_EQ(got.size(), 70000u);
  EXPECT_EQ(last_done, 70000u);
  // The data callback accepts everything, but the progress callback returns false. That alone
  // stops the transfer and makes Download fail.
  EXPECT_FALSE(client.Download(
      server.url("/f.bin"), [](const char*, std::size_t) { return true; },
      [](std::uint64_t, std::uint64_t) { return false; }));
}

}  // namespace
