// HTTPS requests against the tests' loopback server: answers, bodies, the
// refusals and the time-outs.
#include "host/net/net.h"

#include <gtest/gtest.h>

#include <chrono>

#include "tests/support/https_server.h"

namespace {

using test_support::http_answer_t;
using test_support::http_request_t;
using test_support::https_server_t;

TEST(Net, GetAndPostReachTheServerOverVerifiedHttps) {
  https_server_t server([](const http_request_t& r) {
    http_answer_t a;
    a.body = r.method + " " + r.target + " " + r.body;
    return a;
  });
  ASSERT_TRUE(server.ok());

  host::net::request_t get;
  get.url = server.url("/news?x=1");
  get.headers = {"Accept: */*"};
  host::net::response_t got;
  ASSERT_TRUE(host::net::perform(get, got)) << got.error_text;
  EXPECT_EQ(got.status, 200);
  EXPECT_EQ(got.body, "GET /news?x=1 ");
  EXPECT_EQ(got.content_length, 14);

  host::net::request_t post;
  post.method = "POST";
  post.url = server.url("/form");
  post.body = "a=1&b=2";
  ASSERT_TRUE(host::net::perform(post, got)) << got.error_text;
  EXPECT_EQ(got.body, "POST /form a=1&b=2");
  ASSERT_EQ(server.requests().size(), 2u);
  EXPECT_EQ(server.requests()[0].header("accept"), "*/*");
}

TEST(Net, AServerTheTestDoesNotTrustIsRefused) {
  https_server_t server([](const http_request_t&) { return http_answer_t{}; });
  ASSERT_TRUE(server.ok());
  const std::string ours = host::net::set_trusted_certificates("");
  host::net::request_t get;
  get.url = server.url("/");
  host::net::response_t got;
  EXPECT_FALSE(host::net::perform(get, got));
  EXPECT_EQ(got.error, host::net::error_t::tls);
  host::net::set_trusted_certificates(ours);
}

TEST(Net, AddressesThatAreNotHttpsNeverLeave) {
  https_server_t server([](const http_request_t&) { return http_answer_t{}; });
  ASSERT_TRUE(server.ok());
  const std::string port = std::to_string(server.port());
  for (const std::string& url : {"http://127.0.0.1:" + port + "/", "ftp://127.0.0.1:" + port + "/",
                                "https://user:secret@127.0.0.1:" + port + "/", "https://127.0.0.1:" + port + "/a b",
                                std::string("")}) {
    SCOPED_TRACE(url);
    host::net::request_t get;
    get.url = url;
    host::net::response_t got;
    EXPECT_FALSE(host::net::perform(get, got));
    EXPECT_EQ(got.error, host::net::error_t::refused_address);
  }
  EXPECT_EQ(server.connections(), 0);
}

TEST(Net, RedirectsFollowOnlyToHttps) {
  https_server_t server([](const http_request_t& r) {
    http_answer_t a;
    if (r.target == "/moved") {
      a.status = 302;
      a.headers = {"Location: /here"};
    } else if (r.target == "/to-plain") {
      a.status = 302;
      a.headers = {"Location: http://127.0.0.1:1/"};
    } else if (r.target == "/loop") {
      a.status = 302;
      a.headers = {"Location: /loop"};
    } else {
      a.body = "here";
    }
    return a;
  });
  ASSERT_TRUE(server.ok());
  host::net::request_t get;
  host::net::response_t got;
  get.url = server.url("/moved");
  ASSERT_TRUE(host::net::perform(get, got)) << got.error_text;
  EXPECT_EQ(got.body, "here");
  get.url = server.url("/to-plain");
  EXPECT_FALSE(host::net::perform(get, got));
  EXPECT_EQ(got.error, host::net::error_t::redirect);
  get.url = server.url("/loop");
  EXPECT_FALSE(host::net::perform(get, got));
  EXPECT_EQ(got.error, host::net::error_t::redirect);
}

TEST(Net, AServerThatNeverAnswersTimesOut) {
  https_server_t server([](const http_request_t&) {
    http_answer_t a;
    a.hang = true;
    return a;
  });
  ASSERT_TRUE(server.ok());
  for (bool silent : {false, true}) {
    SCOPED_TRACE(silent ? "no handshake" : "no answer");
    server.set_silent_handshake(silent);
    host::net::request_t get;
    get.url = server.url("/");
    get.total_timeout_ms = 400;
    host::net::response_t got;
    const auto start = std::chrono::steady_clock::now();
    EXPECT_FALSE(host::net::perform(get, got));
    EXPECT_EQ(got.error, host::net::error_t::timed_out);
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
  }
}

TEST(Net, BodiesAreBoundedOrStreamedAndCanBeStopped) {
  https_server_t server([](const http_request_t&) {
    http_answer_t a;
    a.body = std::string(100000, 'x');
    return a;
  });
  ASSERT_TRUE(server.ok());
  host::net::request_t get;
  get.url = server.url("/big");
  get.max_body = 1000;
  host::net::response_t got;
  EXPECT_FALSE(host::net::perform(get, got));
  EXPECT_EQ(got.error, host::net::error_t::too_large);

  std::size_t streamed = 0;
  get.receiver = [&](const char*, std::size_t n) {
    streamed += n;
    return true;
  };
  ASSERT_TRUE(host::net::perform(get, got)) << got.error_text;
  EXPECT_EQ(streamed, 100000u);
  EXPECT_TRUE(got.body.empty());

  get.receiver = [](const char*, std::size_t) { return false; };
  EXPECT_FALSE(host::net::perform(get, got));
  EXPECT_EQ(got.error, host::net::error_t::aborted);

  host::net::request_t head;
  head.method = "HEAD";
  head.url = server.url("/big");
  ASSERT_TRUE(host::net::perform(head, got)) << got.error_text;
  EXPECT_EQ(got.content_length, 100000);
}

TEST(Net, LoggedAddressesKeepNeitherQueryNorCredentials) {
  const struct {
    const char* url;
    const char* logged;
  } cases[] = {
      {"https://example.test/a/b?account=SECRET&x=1", "https://example.test/a/b"},
      {"https://u:p@example.test/path#frag", "https://example.test/path"},
      {"https://example.test/\r\nforged", "https://example.test/??forged"},
      {"no address at all?q", "no address at all"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.url);
    EXPECT_EQ(host::net::loggable_url(c.url), c.logged);
  }
}

}  // namespace
