// The update check against the loopback server: the strict answer parser,
// the question, downloads into the downloads folder with progress, and the
// cancelled and failed downloads that remove only their own files.
#include "app/update_check.h"

#include <gtest/gtest.h>

#include <atomic>

#include "base/registry_store.h"
#include "base/sys_helpers.h"
#include "host/fs/fs.h"
#include "host/ui/answerer.h"
#include "host/win/win.h"
#include "host/win/headless/headless_win.h"
#include "tests/app/online_dialogs.h"
#include "tests/support/https_server.h"
#include "tests/support/log_capture.h"
#include "tests/support/online_settings.h"
#include "tests/support/temp_roots.h"

namespace {

using online_test::dialogs_t;
using test_support::http_answer_t;
using test_support::http_request_t;
using test_support::https_server_t;

// The first token has to be exactly 101: blanks and line breaks around it are accepted, while
// "1010" and "101abc" rule out a prefix match and "0101" a comparison by number.
TEST(UpdateAnswer, OnlyStatus101WithItsKeyLines) {
  const struct {
    const char* text;
    bool update;
  } statuses[] = {{"101", true},   {"\r\n 101\n", true}, {"100\nname=X\n", false}, {"", false},
                  {"1010", false}, {"101abc", false},    {"0101", false},          {"x 101", false}};
  update_answer_t answer;
  for (const auto& c : statuses) {
    SCOPED_TRACE(c.text);
    // One answer object serves every row, so each starts with a stale entry; without it the check
    // that the parser clears the entries, even for a refused answer, would prove nothing.
    answer.entries.emplace(kUpdateName, "stale");
    EXPECT_EQ(ParseUpdateAnswer(c.text, answer), c.update);
    EXPECT_TRUE(answer.entries.empty());  // cleared, whatever the answer
  }

  // One answer with the odd cases together: a key on the status line is ignored, MAJOR matches in
  // upper case, filex is not taken for file, and the file address with a control character and the
  // line without an equals sign add nothing.
  ASSERT_TRUE(ParseUpdateAnswer("101 name=Ignored\nname=X\r\nMAJOR=1\nminor=2\nrevision=1\nfile=https://h/a.bin\n"
                                "filex=https://h/b.bin\nfile=https://h/c.bin\nexec=setup.bin\nname=Y\n"
                                "file=https://h/\x01.bin\nnoise\n",
                                answer));
  // A repeated key keeps its values in order: first() gives the earlier X, while update_slots
  // holds the later Y.
  EXPECT_EQ(answer.first(kUpdateName), "X");
  EXPECT_EQ(answer.update_slots[kUpdateName], "Y");
  EXPECT_EQ(answer.number(kUpdateMajor), 1);
  EXPECT_EQ(answer.number(kUpdateMinor), 2);
  EXPECT_EQ(answer.number(kUpdateRevision), 1);
  EXPECT_EQ(answer.all(kUpdateFile), (std::vector<std::string>{"https://h/a.bin", "https://h/c.bin"}));
  EXPECT_EQ(answer.first(kUpdateExec), "setup.bin");

  // The same object is parsed again, so nothing of the first answer may remain. A number that does
  // not start with a digit reads as 0, and a large one keeps its low 16 bits: 70000 - 65536 =
  // 4464.
  ASSERT_TRUE(ParseUpdateAnswer("101\nmajor=x1\nminor=70000\n", answer));
  EXPECT_EQ(answer.number(kUpdateMajor), 0);
  EXPECT_EQ(answer.number(kUpdateMinor), 70000 & 0xFFFF);
}

// Runs the check against temporary folders, settings and scripted dialogs. The server's address is
// known only once it has started, so the handlers read base_ and file_ at each request, and a test
// sets them after creating the server but before RunUpdateCheck.
class UpdateCheck : public ::testing::Test {
 protected:
  // The list of opened addresses lives outside the fixture, so a folder shown by one test would
  // otherwise be seen by the next.
  void SetUp() override { host::win::headless::clear_opened_urls(); }
  std::string Downloads() const { return roots.root(host::fs::folder_t::downloads); }
  // The names stay in the order list_folder gives them, and the tests compare that order too.
  std::vector<std::string> DownloadedNames() const {
    std::vector<host::fs::entry_t> entries;
    host::fs::list_folder(Downloads(), entries);
    std::vector<std::string> names;
    for (const auto& e : entries) names.push_back(e.name);
    return names;
  }
  std::string Read(const std::string& name) const {
    std::string data;
    host::fs::read_file(Downloads() + name, data);
    return data;
  }

  // Addresses below the test's server, for the answers its handler gives.
  std::string server_url(const std::string& path) const { return base_ + path; }

  test_support::temp_roots_t roots;
  test_support::online_settings_t settings;
  dialogs_t ui;
  std::string base_;
  std::string file_;
};

TEST_F(UpdateCheck, NoAddressNoUpdateOrANoSendNothingFurther) {
  int requests = 0;
  std::string status = "100";
  // The handler captures status by reference, so the second half of the test turns the same
  // server's answer from no update into an update by changing the string.
  https_server_t server([&](const http_request_t&) {
    ++requests;
    http_answer_t a;
    a.body = status + "\nname=Solmarch\nmajor=1\nminor=2\nrevision=1\nfile=https://127.0.0.1:1/x.bin\n";
    return a;
  });
  ASSERT_TRUE(server.ok());

  // With an empty address the check ends before any request is made.
  settings.set(true, "", "", "");
  EXPECT_EQ(RunUpdateCheck(nullptr), 0);
  EXPECT_EQ(requests, 0);

  settings.set(true, server.url("/update/"), "", "");
  EXPECT_EQ(RunUpdateCheck(nullptr), 0);
  EXPECT_TRUE(ui.boxes().empty());
  ASSERT_EQ(server.requests().size(), 1u);
  const VS_FIXEDFILEINFO* v = GetProgramVersion();
  // The version is packed in 16-bit halves: a dwProductVersionMS of 0x00020001 is sent as major=2
  // and minor=1, and the revision is the high half of dwProductVersionLS.
  EXPECT_EQ(server.requests()[0].target,
            "/update/?product=solmarch_21&type=" + std::string(GetBuildWord()) +
                "&major=" + std::to_string(v->dwProductVersionMS >> 16) +
                "&minor=" + std::to_string(v->dwProductVersionMS & 0xFFFF) +
                "&revision=" + std::to_string(v->dwProductVersionLS >> 16));

  status = "101";
  ui.answer({IDNO});
  EXPECT_EQ(RunUpdateCheck(nullptr), 0);
  ASSERT_EQ(ui.boxes().size(), 2u);
  // The minor number is padded to two digits and the revision becomes a letter, so 1, 2, 1 reads
  // 1.02a. A revision of 0 leaves a space in the letter's place, hence the two spaces after 2.00
  // in the next test.
  EXPECT_EQ(ui.boxes()[0].text, "Solmarch ver.1.02a が見つかりました。\nアップデートを行いますか？");
  EXPECT_EQ(ui.boxes()[0].caption, "確認");
  EXPECT_EQ(ui.boxes()[0].type, MB_YESNO | MB_ICONQUESTION);
  EXPECT_EQ(ui.boxes()[1].caption, "お知らせ");
  EXPECT_TRUE(ui.dialogs().empty());
  // One request for each run that had an address; refusing the update adds none.
  EXPECT_EQ(requests, 2);
}

TEST_F(UpdateCheck, YesDownloadsEveryFileInOrderAndShowsTheFolder) {
  https_server_t server([&](const http_request_t& r) {
    http_answer_t a;
    if (r.target.rfind("/update", 0) == 0)
      a.body = "101\nname=Solmarch\nmajor=2\nminor=0\nrevision=0\nfile=" + server_url("/files/setup.bin?token=1") +
               "\nfile=" + server_url("/files/data.pak") + "\nexec=setup.bin\n";
    else if (r.target.rfind("/files/setup.bin", 0) == 0)
      a.body = std::string(3000, 's');
    else
      a.body = std::string(1000, 'd');
    return a;
  });
  ASSERT_TRUE(server.ok());
  base_ = server.url("");
  settings.set(true, server.url("/update"), "", "");
  // A file of the same name is already there, which forces the download to pick another name
  // instead of writing over it.
  ASSERT_TRUE(host::fs::replace_file(Downloads() + "setup.bin", "the user's own file"));

  ui.answer({IDYES});
  EXPECT_EQ(RunUpdateCheck(nullptr), 1);
  EXPECT_EQ(ui.dialogs(), std::vector<int>{kUpdateDialogId});
  EXPECT_EQ(ui.result(), 1);
  EXPECT_EQ(ui.title(), "Solmarch ver.2.00  をダウンロードしています...");
  // The user's file stays; the new one takes a free name.
  EXPECT_EQ(DownloadedNames(), (std::vector<std::string>{"data.pak", "setup (1).bin", "setup.bin"}));
  EXPECT_EQ(Read("setup.bin"), "the user's own file");
  EXPECT_EQ(Read("setup (1).bin"), std::string(3000, 's'));
  EXPECT_EQ(Read("data.pak"), std::string(1000, 'd'));
  // The progress counts the current file and not the whole update: 1000 of 1000 is data.pak alone,
  // though 4000 bytes were fetched in all.
  EXPECT_EQ(ui.text_of(kUpdateProgressText), "data.pak をダウンロードしています(1000byte/1000byte)\n100.0% 完了しました。");
  EXPECT_EQ(ui.control(kUpdateProgressBar).progress_max, 1000);
  EXPECT_EQ(ui.control(kUpdateProgressBar).progress_pos, 1000);
  // Sizes first, then the files in answer order.
  std::vector<std::string> order;
  for (const http_request_t& r : server.requests()) order.push_back(r.method + " " + r.target);
  // The first entry is compared with itself, because the update question has its own test; what
  // counts here is that exactly these four requests follow it.
  EXPECT_EQ(order, (std::vector<std::string>{order[0], "HEAD /files/setup.bin?token=1", "HEAD /files/data.pak",
                                             "GET /files/setup.bin?token=1", "GET /files/data.pak"}));
  EXPECT_EQ(host::win::headless::opened_urls(), std::vector<std::string>{"file://" + Downloads()});
}

TEST_F(UpdateCheck, CancellingRemovesOnlyTheFilesOfThisDownload) {
  // Atomic because the handler sets it while the dialog step below is waiting in a loop for it, on
  // another thread.
  std::atomic<bool> asked{false};
  https_server_t server([&](const http_request_t& r) {
    http_answer_t a;
    if (r.target.rfind("/update", 0) == 0) {
      // The files come in answer order, so one.bin is already fetched when two.bin hangs;
      // cancelling then has to remove a finished file as well as the one under way.
      a.body = "101\nname=S\nfile=" + server_url("/one.bin") + "\nfile=" + server_url("/two.bin") + "\n";
    } else if (r.target == "/two.bin" && r.method == "GET") {
      asked = true;
      a.hang = true;  // the second file never comes
    } else {
      a.body = std::string(500, 'x');
    }
    return a;
  });
  ASSERT_TRUE(server.ok());
  base_ = server.url("");
  settings.set(true, server.url("/update"), "", "");
  ASSERT_TRUE(host::fs::replace_file(Downloads() + "notes.txt", "keep"));

  // Yes to the update; once the second file hangs, Cancel, Yes to stopping.
  ui.answer({IDYES, IDYES, IDOK});
  ui.step([&](HWND hwnd) {
    while (!asked) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    // Calls the dialog procedure directly, as a press of Cancel would reach it.
    UpdateProgressDlgProc(hwnd, WM_COMMAND, IDCANCEL, 0);
  });
  EXPECT_EQ(RunUpdateCheck(nullptr), 0);
  EXPECT_EQ(ui.result(), 3);
  ASSERT_EQ(ui.boxes().size(), 3u);
  EXPECT_EQ(ui.boxes()[1].text, "アップデートを中断しますか？");
  // The second button, No, is the default, so an accidental Enter does not stop the download.
  EXPECT_EQ(ui.boxes()[1].type, MB_YESNO | MB_ICONQUESTION | MB_DEFBUTTON2);
  EXPECT_EQ(DownloadedNames(), std::vector<std::string>{"notes.txt"});
  EXPECT_TRUE(host::win::headless::opened_urls().empty());
}

TEST_F(UpdateCheck, FailedDownloadsSayWhyAndLeaveNothingBehind) {
  struct row_t {
    const char* name;
    std::string file;  // the file line's address, below the server
    const char* box;   // the error shown, or none
  };
  // A row without box text expects only the update question and a line in the log; a row with it
  // expects an error box as well.
  const row_t rows[] = {
      {"missing file", "/missing.bin", nullptr},
      {"shorter than announced", "/short.bin", "のダウンロードでエラーが発生しました。\nアップデートを中断します。"},
      {"plain address", "", nullptr},
  };
  https_server_t server([&](const http_request_t& r) {
    http_answer_t a;
    if (r.target.rfind("/update", 0) == 0) {
      a.body = "101\nname=S\nfile=" + file_ + "\n";
    } else if (r.target == "/missing.bin") {
      a.status = 404;
    } else {
      // HEAD announces 100 bytes and GET delivers 50 without a Content-Length, so the shortfall
      // shows only against the size learned earlier.
      a.body = std::string(r.method == "HEAD" ? 100 : 50, 'x');
      a.no_content_length = r.method == "GET";
    }
    return a;
  });
  ASSERT_TRUE(server.ok());
  settings.set(true, server.url("/update"), "", "");
  for (const row_t& row : rows) {
    SCOPED_TRACE(row.name);
    // The plain row speaks http to the port where the server expects https.
    file_ = row.file.empty() ? "http://127.0.0.1:" + std::to_string(server.port()) + "/plain.bin"
                             : server.url(row.file);
    // Drops what the previous row recorded, so the box counts below are those of one run.
    ui.forget();
    ui.answer({IDYES, IDOK});
    test_support::log_capture_t log;
    EXPECT_EQ(RunUpdateCheck(nullptr), 0);
    EXPECT_EQ(ui.result(), 3);
    if (row.box) {
      ASSERT_EQ(ui.boxes().size(), 2u);
      EXPECT_NE(ui.boxes()[1].text.find(row.box), std::string::npos) << ui.boxes()[1].text;
      EXPECT_EQ(ui.boxes()[1].caption, "エラー");
    } else {
      EXPECT_EQ(ui.boxes().size(), 1u);
      EXPECT_NE(log.text().find("Connect failed("), std::string::npos);
    }
    // This covers the short file too, whose 50 bytes had arrived before the error.
    EXPECT_TRUE(DownloadedNames().empty());
  }
}

// The same run through the window layer's dialogs, answered headless: the
// progress dialog's timer ends it once the download is done.
TEST(UpdateCheckDialogs, RunInTheWindowsDialogs) {
  test_support::temp_roots_t roots;
  test_support::online_settings_t settings;
  std::string base;
  https_server_t server([&](const http_request_t& r) {
    http_answer_t a;
    a.body = r.target.rfind("/update", 0) == 0 ? "101\nname=S\nmajor=1\nfile=" + base + "/f.bin\n" : "bytes";
    return a;
  });
  ASSERT_TRUE(server.ok());
  base = server.url("");
  settings.set(true, server.url("/update"), "", "");
  RegisterOnlineDialogs();
  host::ui::answerer().clear();
  host::ui::answerer().push_message_box(IDYES);
  host::ui::answerer().push_dialog_step([](HWND) { return false; });  // wait for the timer to end it
  EXPECT_EQ(RunUpdateCheck(nullptr), 1);
  const auto& asked = host::ui::answerer().asked();
  ASSERT_EQ(asked.size(), 2u);
  // The window layer records its texts in code page 932, so they are converted before the
  // comparison. The answer has no revision line, which reads as revision 0.
  EXPECT_EQ(host::text::cp932_to_utf8(asked[0].text), "S ver.1.00  が見つかりました。\nアップデートを行いますか？");
  EXPECT_EQ(asked[1].dialog_id, kUpdateDialogId);
  EXPECT_EQ(asked[1].answer, 1);
  std::string data;
  EXPECT_TRUE(host::fs::read_file(roots.root(host::fs::folder_t::downloads) + "f.bin", data));
  EXPECT_EQ(data, "bytes");
  // The answerer is shared by the whole process, so its records and leftover answers are cleared
  // for later tests.
  host::ui::answerer().clear();
  host::win::shutdown();
}

}  // namespace

