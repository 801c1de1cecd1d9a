/*
 * Offers, confirms and posts one screenshot. ShowScreenshotUpload runs the modal dialog with the
 * path as its creation parameter; UploadDlgProc keeps that path in g_upload_path and closes at
 * once when the posting rules cannot be had. OK runs Send, which reads and confirms the title,
 * posts through PostToInfoService and picks the closing message box from what ReadUploadAnswer
 * makes of the reply. The shared path serves one dialog at a time.
 */
#include "app/screenshot_upload.h"

#include "app/information_page.h"
#include "app/online_services.h"
#include "app/online_ui.h"
#include "base/log_print.h"
#include "host/text/text.h"
#include "host/ui/ui.h"
#include "host/win/win_types.h"
#include "platform/net/http_client.h"

namespace {

using online_ui::Format;
using online_ui::Text;

constexpr std::size_t kMaxUploadAnswer = 4095;
constexpr std::size_t kMaxTitleBytes = 4096;

// The screenshot of the open dialog.
std::string g_upload_path;

std::string ConnectionMessage() {
  return Text("サーバーとの接続に失敗しました。\nネットワーク接続に異常がなければ\nしばらく間を空けてから試してみてください。");
}

// The title as typed, at most 140 characters even where the edit control
// does not stop the typing there.
std::string ReadTitle(HWND hwnd) {
  char text[kMaxTitleBytes] = {};
  const UINT length = GetDlgItemTextA(hwnd, kUploadTitleEdit, text, sizeof text);
  std::string title(text, length);
  title.resize(host::text::cut_at_boundary(title, kMaxTitleBytes));
  std::size_t end = 0;
  // Steps over whole characters, since the limit counts characters and not bytes: 140 two-byte
  // characters keep 280 bytes.
  for (int n = 0; n < kUploadMaxTitle && end < title.size(); ++n) end += host::text::char_length(title, end);
  title.resize(end);
  return title;
}

void Send(HWND hwnd) {
  std::string title = ReadTitle(hwnd);
  if (title.empty()) {
    MessageBoxA(hwnd, Text("タイトルを入力してください。").c_str(), Text("お知らせ").c_str(), MB_OK);
    return;
  }
  const bool spoiler = IsDlgButtonChecked(hwnd, kUploadSpoilerCheck) == BST_CHECKED;
  const std::string question =
      Format("%s\r\n%s\r\n%s", title.c_str(), Text(spoiler ? "ネタバレ属性：あり" : "ネタバレ属性：なし").c_str(),
             Text("この内容でアップロードしてもよろしいですか？").c_str());
  // No is the default button, so a stray Enter does not post; the dialog then stays open with its
  // title.
  if (MessageBoxA(hwnd, question.c_str(), Text("確認").c_str(), MB_YESNO | MB_ICONQUESTION | MB_DEFBUTTON2) != IDYES) return;

  EnableWindow(GetDlgItem(hwnd, kUploadTitleLabel), FALSE);
  EnableWindow(GetDlgItem(hwnd, kUploadTitleEdit), FALSE);
  SetDlgItemTextA(hwnd, kUploadRulesText, Text("\nデータをアップロード中です...").c_str());
  title = ReadTitle(hwnd);

  HttpForm form;
  form.AddFile("ss", g_upload_path);
  form.AddField("comment", title);
  form.AddField("secret", spoiler ? "1" : "0");
  std::string answer;
  const bool sent = PostToInfoService(form, answer);
  int status = 0;
  std::string message;
  // EndDialog only marks the dialog for closing, so hwnd can still own the boxes below until the
  // procedure returns. The result is 1 even when the post failed.
  EndDialog(hwnd, 1);
  // 100 is success and anything above it an error, both with the service's own text; a status
  // below 100, including the 0 of a reply without a number, gets the connection message.
  if (!sent) {
    MessageBoxA(hwnd, ConnectionMessage().c_str(), Text("エラー").c_str(), MB_OK);
  } else if (!ReadUploadAnswer(answer, status, message)) {
    MessageBoxA(hwnd, "Error", Text("エラー").c_str(), MB_OK);
  } else if (status == 100) {
    MessageBoxA(hwnd, message.c_str(), Text("お知らせ").c_str(), MB_OK);
  } else if (status > 100) {
    MessageBoxA(hwnd, message.c_str(), Text("エラー").c_str(), MB_OK);
  } else {
    MessageBoxA(hwnd, ConnectionMessage().c_str(), Text("エラー").c_str(), MB_OK);
  }
}

}  // namespace

// "100 Done\r\nmore" gives status 100 and the message "Done"; an empty or all-blank answer returns
// false with both outputs reset.
bool ReadUploadAnswer(std::string_view answer, int& status, std::string& message) {
  status = 0;
  message.clear();
  const std::size_t start = answer.find_first_not_of(' ');
  if (start == std::string_view::npos) return false;
  const std::size_t end = std::min(answer.find(' ', start), answer.size());
  const std::string_view token = answer.substr(start, end - start);
  // The number's leading digits, as the C library reads them; no digits is 0.
  long value = 0;
  // The bound on value ends the loop at six significant digits, so a long run of digits cannot
  // overflow.
  for (std::size_t i = 0; i < token.size() && token[i] >= '0' && token[i] <= '9' && value < 100000; ++i)
    value = value * 10 + (token[i] - '0');
  status = static_cast<int>(value);
  // With no blank after the token, end + 1 lies past the end; the clamp gives an empty message
  // where substr would throw.
  std::string_view rest = answer.substr(std::min(end + 1, answer.size()));
  rest = rest.substr(0, rest.find_first_of("\r\n"));
  message.assign(rest);
  return true;
}

bool PostToInfoService(HttpForm& form, std::string& answer) {
  return PostToInfoPage("../ss_upload.php", nullptr, form, answer, kMaxUploadAnswer);
}

INT_PTR UploadDlgProc(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) {
  switch (message) {
    case WM_INITDIALOG: {
      const char* path = reinterpret_cast<const char*>(lparam);
      g_upload_path = path ? path : "";
      std::string rules;
      if (!InfoServiceRequest("../ss_regulation.php", nullptr, rules)) {
        EndDialog(hwnd, -1);
        MessageBoxA(hwnd, ConnectionMessage().c_str(), Text("エラー").c_str(), MB_OK);
        return 1;
      }
      // A leading '*' marks real rules; any other text is shown as the error, and the dialog ends
      // before it becomes visible.
      if (rules.empty() || rules[0] != '*') {
        EndDialog(hwnd, -1);
        MessageBoxA(hwnd, rules.c_str(), Text("エラー").c_str(), MB_OK);
        return 1;
      }
      SetDlgItemTextA(hwnd, kUploadRulesText, rules.c_str());
      SendDlgItemMessageA(hwnd, kUploadTitleEdit, EM_LIMITTEXT, kUploadMaxTitle, 0);
      SetFocus(GetDlgItem(hwnd, kUploadTitleEdit));
      return 1;
    }
    case WM_COMMAND:
      switch (static_cast<int>(wparam & 0xFFFF)) {
        case IDOK:
          Send(hwnd);
          return 1;
        case IDCANCEL:
          EndDialog(hwnd, -1);
          return 1;
        default:
          return 0;
      }
    case WM_CLOSE:
      EndDialog(hwnd, -1);
      return 1;
    default:
      return 0;
  }
}

bool ShowScreenshotUpload(HWND owner, const std::string& path) {
  // True means only that the dialog was offered: a cancelled or failed upload also returns true.
  if (!IsNetworkAllowed() || ReadUserAccount().empty()) return false;
  DialogBoxParamA(nullptr, MAKEINTRESOURCEA(kUploadDialogId), owner, &UploadDlgProc,
                  reinterpret_cast<LPARAM>(path.c_str()));
  g_upload_path.clear();
  return true;
}
