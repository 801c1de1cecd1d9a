// The screenshot upload against the loopback server: rules, confirmation,
// the multipart post with the account in its body, and the answers.
#include "app/screenshot_upload.h"

#include <gtest/gtest.h>

#include "host/fs/fs.h"
#include "platform/net/url_encoding.h"
#include "tests/app/online_dialogs.h"
#include "tests/support/https_server.h"
#include "tests/support/online_settings.h"
#include "tests/support/temp_roots.h"

namespace {

using online_test::dialogs_t;
using test_support::http_answer_t;
using test_support::http_request_t;
using test_support::https_server_t;

// The answer is a number, then a message up to the end of the first line. The result tells only
// whether there was a first word: "abc def" returns true with status 0 and message "def".
TEST(UploadAnswer, StatusAndFirstLine) {
  const struct {
    const char* answer;
    bool token;
    int status;
    const char* message;
  } cases[] = {
      {"100 OK", true, 100, "OK"},
      {"200 bad title\r\nmore", true, 200, "bad title"},
      {"50", true, 50, ""},
      {"abc def", true, 0, "def"},
      {"", false, 0, ""},
      {"   ", false, 0, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.answer);
    // Both outputs start with values no row expects, so a row passes only if they were
    // overwritten, also when the function returns false.
    int status = -1;
    std::string message = "stale";
    EXPECT_EQ(ReadUploadAnswer(c.answer, status, message), c.token);
    EXPECT_EQ(status, c.status);
    EXPECT_EQ(message, c.message);
  }
}

// Puts one picture into the temporary write folder and scripts the dialog ahead of time.
// ShowScreenshotUpload runs the dialog to its end before it returns, so answers and steps must be
// queued before that call and the record read after it.
class ScreenshotUpload : public ::testing::Test {
 protected:
  void SetUp() override {
    const std::string folder = roots.root(host::fs::folder_t::write) + "ss/";
    host::fs::create_folders(folder);
    host::fs::replace_file(folder + "ss_0001.png", picture);
    // The same file as written above, now as the program path the upload is given, with
    // backslashes.
    path = host::fs::folder_program_path(host::fs::folder_t::write) + "ss\\ss_0001.png";
  }

  // Types a title, sets the spoiler box and presses Send.
  void Fill(const std::string& title, bool spoiler) {
    // Runs only when the dialog reaches this step, after Fill has returned, so the title and the
    // flag are captured by value.
    ui.step([title, spoiler](HWND hwnd) {
      SetDlgItemTextA(hwnd, kUploadTitleEdit, host::text::utf8_to_cp932(title).c_str());
      CheckDlgButton(hwnd, kUploadSpoilerCheck, spoiler ? BST_CHECKED : BST_UNCHECKED);
    });
    ui.press(1);
  }

  test_support::temp_roots_t roots;
  test_support::online_settings_t settings;
  dialogs_t ui;
  // Only the eight signature bytes are PNG; the rest is plain text. That is enough here, as the
  // test compares the posted bytes and decodes nothing.
  const std::string picture = std::string("\x89PNG\r\n\x1a\n", 8) + "pixels";
  std::string path;
};

TEST_F(ScreenshotUpload, PostsThePictureUnderItsBaseNameWithTheAccountInTheBody) {
  // One handler serves both requests: the rules page, whose leading star lets the dialog go on,
  // and the upload, whose 100 means accepted.
  https_server_t server([](const http_request_t& r) {
    http_answer_t a;
    a.body = r.target.find("ss_regulation.php") != std::string::npos ? "*Post only your own screenshots."
                                                                       : "100 Thank you\r\n";
    return a;
  });
  ASSERT_TRUE(server.ok());
  settings.set(true, "", server.url("/info/"), "player:secret");
  // Yes goes to the confirmation, OK to the closing message; the order must match the order of the
  // boxes.
  ui.answer({IDYES, IDOK});
  Fill("My title", true);
  ASSERT_TRUE(ShowScreenshotUpload(nullptr, path));

  EXPECT_EQ(ui.dialogs(), std::vector<int>{kUploadDialogId});
  EXPECT_EQ(ui.focus(), kUploadTitleEdit);
  EXPECT_EQ(ui.control(kUploadTitleEdit).text_limit, 140u);
  // Controls are recorded as the dialog ended, so the rules text has already given way to the
  // progress text and the title is locked.
  EXPECT_EQ(ui.text_of(kUploadRulesText), "\nデータをアップロード中です...");
  EXPECT_FALSE(ui.control(kUploadTitleEdit).enabled);
  ASSERT_EQ(ui.boxes().size(), 2u);
  EXPECT_EQ(ui.boxes()[0].text, "My title\r\nネタバレ属性：あり\r\nこの内容でアップロードしてもよろしいですか？");
  EXPECT_EQ(ui.boxes()[1].text, "Thank you");
  EXPECT_EQ(ui.boxes()[1].caption, "お知らせ");

  ASSERT_EQ(server.requests().size(), 2u);
  const http_request_t rules = server.requests()[0];
  // The pages sit beside the product's folder of the service.
  EXPECT_EQ(rules.target.rfind("/info/ss_regulation.php?product=solmarch_21&", 0), 0u) << rules.target;
  EXPECT_EQ(server.requests()[1].target.rfind("/info/ss_upload.php?product=solmarch_21&", 0), 0u);
  const http_request_t upload = server.requests()[1];
  // The boundary that separates the parts is taken from the content-type header. The parts come in
  // a fixed order: picture, title, spoiler flag, account.
  const auto parts = test_support::split_multipart(upload.header("content-type"), upload.body);
  ASSERT_EQ(parts.size(), 4u);
  EXPECT_NE(parts[0].head.find("name=\"ss\"; filename=\"ss_0001.png\""), std::string::npos);
  EXPECT_EQ(parts[0].content, picture);
  EXPECT_EQ(parts[1].content, "My title");
  EXPECT_EQ(parts[2].content, "1");
  EXPECT_NE(parts[3].head.find("name=\"account\""), std::string::npos);
  // 13 is the length of "player:secret". In a multipart body the Base64 text stands as it is,
  // without URL encoding.
  EXPECT_EQ(parts[3].content, EncodeBase64("player:secret", 13, false));
  for (const http_request_t& r : server.requests()) EXPECT_EQ(r.target.find("account"), std::string::npos);
  // The local folder must not leave the machine; only the base name does.
  EXPECT_EQ(upload.body.find(roots.base()), std::string::npos);
}

TEST_F(ScreenshotUpload, AnswersDecideTheClosingMessage) {
  std::string upload_answer;
  // The handler captures by reference, so each case below changes the answer without a new server.
  https_server_t server([&](const http_request_t& r) {
    http_answer_t a;
    a.body = r.target.find("ss_regulation.php") != std::string::npos ? "*rules" : upload_answer;
    return a;
  });
  ASSERT_TRUE(server.ok());
  settings.set(true, "", server.url("/info/"), "player");
  const std::string connection =
      "サーバーとの接続に失敗しました。\nネットワーク接続に異常がなければ\nしばらく間を空けてから試してみてください。";
  // 100 shows the message as a notice and 200 as an error, first line only. Another status drops
  // the service's message for the connection text, while an empty answer shows "Error".
  const struct {
    std::string answer;
    std::string text;
    std::string caption;
  } cases[] = {
      {"100 OK", "OK", "お知らせ"},
      {"200 Title refused\nmore", "Title refused", "エラー"},
      {"50 odd", connection, "エラー"},
      {"", "Error", "エラー"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.answer);
    upload_answer = c.answer;
    // Clears the record of the previous case; without it the count of two boxes would fail from
    // the second case on.
    ui.forget();
    ui.answer({IDYES, IDOK});
    Fill("t", false);
    ASSERT_TRUE(ShowScreenshotUpload(nullptr, path));
    ASSERT_EQ(ui.boxes().size(), 2u);
    EXPECT_EQ(ui.boxes()[1].text, c.text);
    EXPECT_EQ(ui.boxes()[1].caption, c.caption);
  }
}

TEST_F(ScreenshotUpload, RefusalsBeforeAnyUpload) {
  std::string rules = "no star";
  https_server_t server([&](const http_request_t&) {
    http_answer_t a;
    a.body = rules;
    return a;
  });
  ASSERT_TRUE(server.ok());

  // Not offered without consent or without an account.
  settings.set(false, "", server.url("/info/"), "player");
  // False means the dialog was never opened. Once it has run the function returns true, even when
  // nothing was uploaded, as the cases below show.
  EXPECT_FALSE(ShowScreenshotUpload(nullptr, path));
  settings.set(true, "", server.url("/info/"), "");
  EXPECT_FALSE(ShowScreenshotUpload(nullptr, path));
  EXPECT_TRUE(ui.dialogs().empty());

  // A rules answer without its star is shown as the service's refusal.
  settings.set(true, "", server.url("/info/"), "player");
  ASSERT_TRUE(ShowScreenshotUpload(nullptr, path));
  EXPECT_EQ(ui.result(), -1);
  ASSERT_EQ(ui.boxes().size(), 1u);
  EXPECT_EQ(ui.boxes()[0].text, "no star");

  // An empty title is refused and the dialog stays until Cancel; No to the
  // question keeps it open too.
  rules = "*rules";
  ui.forget();
  // OK closes the warning about the empty title, No declines the question asked for the second
  // title. Cancel then ends the dialog, so the result is -1.
  ui.answer({IDOK, IDNO});
  Fill("", false);
  Fill("title", false);
  ui.press(IDCANCEL);
  ASSERT_TRUE(ShowScreenshotUpload(nullptr, path));
  EXPECT_EQ(ui.result(), -1);
  ASSERT_EQ(ui.boxes().size(), 2u);
  EXPECT_EQ(ui.boxes()[0].text, "タイトルを入力してください。");
  EXPECT_EQ(ui.boxes()[1].caption, "確認");
  EXPECT_EQ(server.requests().size(), 2u);  // the two rules requests, no upload

  // Without a service address the connection message closes the dialog.
  settings.set(true, "", "", "player");
  ui.forget();
  ASSERT_TRUE(ShowScreenshotUpload(nullptr, path));
  ASSERT_EQ(ui.boxes().size(), 1u);
  EXPECT_EQ(ui.boxes()[0].caption, "エラー");
}

}  // namespace
