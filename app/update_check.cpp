/*
 * Asks the update service whether a newer version exists and, if the user agrees, downloads its
 * files behind a progress dialog. The answer is parsed into key/value entries, from which the
 * question and the list of addresses are made. A worker thread then fetches the files, while the
 * dialog polls the shared job on a timer. Texts and the file list pass between the two under the
 * job's mutex; the state tells the dialog when the worker is done, and the cancel flag tells the
 * worker to stop. The job lives on the caller's stack, so the thread must be joined before the
 * check returns.
 */
#include "app/update_check.h"

#include <chrono>
#include <filesystem>

#include "app/online_services.h"
#include "app/online_ui.h"
#include "base/log_print.h"
#include "base/registry_store.h"
#include "base/sys_helpers.h"
#include "host/fs/fs.h"
#include "host/text/text.h"
#include "host/ui/ui.h"
#include "host/win/win.h"
#include "host/win/win_types.h"

namespace {

using online_ui::Format;
using online_ui::Text;

// Indexed by key number, so the order must be that of the update_key_t values.
constexpr const char* kUpdateKeyNames[kUpdateKeyCount] = {"name", "major", "minor", "revision", "file", "exec"};
// Answers of 4,096 bytes or more are no answer of the service.
constexpr std::size_t kMaxUpdateAnswer = 4095;
constexpr UINT_PTR kProgressTimer = 1;
constexpr UINT kProgressTimerMs = 100;
constexpr int kFinishPauseMs = 1000;
// A download may take long, but not for ever.
constexpr long kDownloadTimeoutMs = 60L * 60 * 1000;

bool IsDigits(std::string_view text) {
  // Nine digits at most keep the value below 1000000000, so the later conversion can't overflow.
  if (text.empty() || text.size() > 9) return false;
  for (char c : text)
    if (c < '0' || c > '9') return false;
  return true;
}

bool HasControlCharacters(std::string_view text) {
  for (char c : text)
    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) return true;
  return false;
}

void LogConnectFailed(const HttpClient& client, std::string_view url) {
  print_log("Connect failed(%ld) : %s (%s)", client.Status(), LoggableUrl(url).c_str(), client.LastError().c_str());
}

// The local name of a downloaded file: the address's last path element with
// only plain characters kept, so no address can name a folder, a hidden file
// or a path outside the downloads folder.
std::string DownloadName(std::string_view url) {
  // Query and fragment go first, since a slash inside them would otherwise pass for a path
  // separator: "dir/a b.zip?x=/y" gives "a b.zip" and then "a_b.zip".
  url = url.substr(0, url.find_first_of("?#"));
  std::string name = FileNamePart(url);
  for (char& c : name) {
    const bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.' ||
                       c == '-' || c == '_' || c == '+';
    if (!plain) c = '_';
  }
  while (!name.empty() && name[0] == '.') name.erase(0, 1);
  // A name that is empty, or was made of dots only, gets a fixed one.
  return name.empty() ? std::string("update.bin") : name;
}

// A name in the folder that does not exist yet: "name", "name (1).ext", ...
std::string FreePath(const std::string& folder, const std::string& name) {
  // Only the last dot splits off the extension: "game.tar.gz" becomes "game.tar (1).gz". A name
  // whose only dot is its first character counts as all stem.
  const std::size_t dot = name.rfind('.');
  const std::string stem = dot == std::string::npos || dot == 0 ? name : name.substr(0, dot);
  const std::string ext = dot == std::string::npos || dot == 0 ? std::string() : name.substr(dot);
  std::string path = folder + name;
  // A name is also taken while its ".part" file exists, because the download is written under that
  // name first.
  for (int n = 1; host::fs::exists(path) || host::fs::exists(path + ".part"); ++n)
    path = folder + stem + " (" + std::to_string(n) + ")" + ext;
  return path;
}

void SetProgress(update_download_t* job, const std::string& file, std::uint64_t file_done, std::uint64_t file_size,
                 std::uint64_t all_done, std::uint64_t total) {
  // Counted over all files in tenths of a percent: 1536 of 2048 bytes gives 750, shown as "75.0%".
  // A total of 0 shows as 0 instead of dividing by it.
  const int per_thousand = total ? static_cast<int>(all_done * 1000 / total) : 0;
  const std::string text =
      Format(Text("%s をダウンロードしています(%s/%s)\n%d.%01d%% 完了しました。").c_str(), file.c_str(),
             FormatByteSizeText(static_cast<std::int64_t>(file_done)),
             FormatByteSizeText(static_cast<std::int64_t>(file_size)), per_thousand / 10, per_thousand % 10);
  std::lock_guard lock(job->mutex);
  // The flag is raised only for a different text, so the dialog doesn't set the same text again on
  // each tick.
  if (text != job->progress_text) {
    job->progress_text = text;
    job->text_changed = true;
  }
  job->per_thousand = per_thousand;
}

// Ends the job as failed: what the dialog shows, and the files this job made.
void FailJob(update_download_t* job, std::string message, const std::vector<std::string>& made) {
  for (const std::string& path : made) host::fs::remove_file(path);
  {
    std::lock_guard lock(job->mutex);
    job->error_message = std::move(message);
    job->written.clear();
  }
  // The state comes last: once it leaves kRunning, FinishDialog reads the message and closes the
  // dialog.
  job->state = update_download_t::kFailed;
}

}  // namespace

void update_answer_t::clear() {
  entries.clear();
  for (std::string& slot : update_slots) slot.clear();
}

std::string update_answer_t::first(update_key_t key) const {
  auto it = entries.find(key);
  return it == entries.end() ? std::string() : it->second;
}

// Gathers every value of a key that may repeat, such as the files; the list is empty if the answer
// has none.
std::vector<std::string> update_answer_t::all(update_key_t key) const {
  std::vector<std::string> values;
  for (auto [it, end] = entries.equal_range(key); it != end; ++it) values.push_back(it->second);
  return values;
}

int update_answer_t::number(update_key_t key) const {
  const std::string& text = update_slots[key];
  // Reads the slot, which holds the last value given for the key. A missing or non-numeric value
  // counts as 0, and the mask keeps 16 bits, so 65537 becomes 1.
  if (!IsDigits(text)) return 0;
  return static_cast<int>(std::stoul(text) & 0xFFFF);
}

// Expects the status 101 on the first line that isn't blank, then "key=value" lines. Another
// status, or blank text, returns false with the answer empty. True means only that the status was
// right; the caller must still check for the entries it needs.
bool ParseUpdateAnswer(std::string_view text, update_answer_t& answer) {
  answer.clear();
  const std::size_t start = text.find_first_not_of(" \r\n");
  if (start == std::string_view::npos) return false;
  // Text that ends right after the status has no separator, so npos is brought down to the text's
  // length.
  const std::size_t end = std::min(text.find_first_of(" \r\n", start), text.size());
  const std::string_view status = text.substr(start, end - start);
  if (status != "101") return false;

  std::string_view rest = text.substr(end);
  // The status token's own line holds nothing else.
  const std::size_t first_break = rest.find('\n');
  rest = first_break == std::string_view::npos ? std::string_view() : rest.substr(first_break + 1);
  while (!rest.empty()) {
    const std::size_t line_end = rest.find('\n');
    std::string_view line = rest.substr(0, line_end);
    // The last line may lack its line break; the rest then becomes empty and the loop ends.
    rest = line_end == std::string_view::npos ? std::string_view() : rest.substr(line_end + 1);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    for (int key = 0; key < kUpdateKeyCount; ++key) {
      const std::string_view name = kUpdateKeyNames[key];
      // Key names match without regard to case and only as a prefix; the "=" test below completes
      // the match. "filename=x" begins with "file" but continues with "n", so the line is dropped.
      if (line.size() < name.size() || !host::text::equal_no_case(line.substr(0, name.size()), name)) continue;
      if (line.size() > name.size() && line[name.size()] == '=') {
        const std::string_view value = line.substr(name.size() + 1);
        // A value with control characters is left out alone; the other lines still count.
        if (!HasControlCharacters(value)) {
          answer.entries.emplace(key, value);
          // The entries collect repeated keys, while the slot is overwritten: after "minor=1" and
          // "minor=2", number() gives 2.
          answer.update_slots[key] = value;
        }
      }
      break;  // the first key that begins the line decides
    }
  }
  return true;
}

bool CheckForUpdate(HttpClient& client, update_answer_t& answer) {
  answer.clear();
  const std::string endpoint = UpdateServiceAddress();
  if (endpoint.empty()) return false;
  const VS_FIXEDFILEINFO* version = GetProgramVersion();
  // Each version part is a 16-bit half of a DWORD: a product version MS of 0x00010005 is major 1,
  // minor 5.
  const std::string url =
      Format("%s?product=%s&type=%s&major=%d&minor=%d&revision=%d", endpoint.c_str(), kServiceProduct,
             GetBuildWord(), static_cast<int>(version->dwProductVersionMS >> 16),
             static_cast<int>(version->dwProductVersionMS & 0xFFFF),
             static_cast<int>(version->dwProductVersionLS >> 16));
  std::string text;
  if (!client.OpenUrl(url) || !client.Read(text, kMaxUpdateAnswer)) {
    // Logged before Close, while the client still holds this request's status and error. The
    // endpoint is passed without the query.
    LogConnectFailed(client, endpoint);
    client.Close();
    return false;
  }
  client.Close();
  return ParseUpdateAnswer(text, answer);
}

// Runs on the job's own thread and reaches the dialog only through the job. Either all files end
// up in the downloads folder or, after an error or a cancel, the ones this job made are removed
// again, finished ones included.
void UpdateDownloadThread(update_download_t* job) {
  HttpClient client;
  client.SetTimeouts(0, kDownloadTimeoutMs);
  const std::string folder = host::fs::folder(host::fs::folder_t::downloads);

  // Every size first, so the progress covers all files.
  std::vector<std::uint64_t> sizes;
  std::uint64_t total = 0;
  for (const std::string& url : job->urls) {
    std::uint64_t size = 0;
    if (!client.QueryContentLength(url, size)) {
      LogConnectFailed(client, url);
      // The message is empty, so the dialog closes without an error box; the log holds the reason.
      FailJob(job, {}, {});
      return;
    }
    sizes.push_back(size);
    total += size;
  }

  if (!host::fs::create_folders(folder)) {
    print_log("UpdateDownloadThread: %s \"%s\"", "no downloads folder", folder.c_str());
    FailJob(job, Format(Text("%s の作成に失敗しました。\nアップデートを中断します。").c_str(), folder.c_str()), {});
    return;
  }
  std::vector<std::string> made;  // every file of this job, finished or not
  std::uint64_t all_done = 0;
  for (std::size_t i = 0; i < job->urls.size() && !job->update_cancel; ++i) {
    const std::string& url = job->urls[i];
    const std::string name = DownloadName(url);
    const std::string target = FreePath(folder, name);
    // Data goes to the ".part" name, so the final name appears only once the file is complete.
    const std::string partial = target + ".part";
    const std::string shown_name = host::fs::file_name(target);
    const std::string creation_error =
        Format(Text("%s の作成に失敗しました。\nアップデートを中断します。").c_str(),
               host::fs::to_program_path(target).c_str());
    host::fs::file_t file;
    // Exclusive creation fails if the file has appeared since FreePath looked, so another
    // program's file isn't overwritten.
    if (!file.open(partial, host::fs::open_mode::write | host::fs::open_mode::create | host::fs::open_mode::exclusive,
                   0644)) {
      print_log("UpdateDownloadThread: %s \"%s\"", "cannot create", partial.c_str());
      FailJob(job, creation_error, made);
      return;
    }
    // Noted only after the creation succeeded: earlier, the clean-up could delete a file that
    // isn't this job's; later, it could miss this one.
    made.push_back(partial);
    std::uint64_t file_done = 0;
    bool write_failed = false;
    SetProgress(job, shown_name, 0, sizes[i], all_done, total);
    const bool fetched = client.Download(
        url,
        [&](const char* data, std::size_t size) {
          std::size_t written = 0;
          if (!file.write_all(data, size, written)) {
            // Tells a disk error from a network error, since Download fails in both cases but the
            // user gets a different message.
            write_failed = true;
            return false;
          }
          file_done += size;
          return !job->update_cancel;
        },
        [&](std::uint64_t, std::uint64_t) {
          SetProgress(job, shown_name, file_done, sizes[i], all_done + file_done, total);
          return !job->update_cancel;
        });
    // Syncing before the rename brings late write errors to light while the file still has its
    // partial name.
    const bool closed = file.sync() && file.close();
    // Tested before the errors, because a cancel also makes Download fail and would otherwise be
    // shown as a fault.
    if (job->update_cancel) break;
    if (write_failed || !closed) {
      print_log("UpdateDownloadThread: %s \"%s\"", "cannot write", partial.c_str());
      FailJob(job, creation_error, made);
      return;
    }
    // A transfer that ends without an error can still be short: 900 bytes of an announced 1000
    // fail the job.
    if (!fetched || file_done != sizes[i]) {
      if (!fetched) LogConnectFailed(client, url);
      else print_log("UpdateDownloadThread: %s \"%s\"", "size differs from the announced one", LoggableUrl(url).c_str());
      FailJob(job,
              Format(Text("%s のダウンロードでエラーが発生しました。\nアップデートを中断します。").c_str(),
                     LoggableUrl(url).c_str()),
              made);
      return;
    }
    std::error_code error;
    std::filesystem::rename(partial, target, error);
    if (error) {
      print_log("UpdateDownloadThread: %s \"%s\"", "cannot rename", partial.c_str());
      FailJob(job, creation_error, made);
      return;
    }
    // The file now has its final name, so a failure in a later file must remove it under that one.
    made.back() = target;
    all_done += file_done;
    SetProgress(job, shown_name, file_done, sizes[i], all_done, total);
    // SetProgress takes this same mutex, so it has to be called before the lock. The lock ends
    // with the loop's pass.
    std::lock_guard lock(job->mutex);
    job->written.push_back(target);
  }

  if (job->update_cancel) {
    for (const std::string& path : made) host::fs::remove_file(path);
    std::lock_guard lock(job->mutex);
    job->written.clear();
    job->state = update_download_t::kCancelled;
    return;
  }
  // A moment at 100% before the dialog closes.
  for (int waited = 0; waited < kFinishPauseMs && !job->update_cancel; waited += 50)
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  // A cancel during the pause only shortens it; the files stay and the job counts as complete.
  job->state = update_download_t::kComplete;
}

namespace {

std::mutex g_dialog_jobs_mutex;
// Links a dialog to its job from WM_INITDIALOG to WM_DESTROY. Outside that span JobOf returns
// null, and the handlers must allow for it.
std::map<HWND, update_download_t*> g_dialog_jobs;

update_download_t* JobOf(HWND hwnd) {
  std::lock_guard lock(g_dialog_jobs_mutex);
  auto it = g_dialog_jobs.find(hwnd);
  return it == g_dialog_jobs.end() ? nullptr : it->second;
}

void RefreshProgress(HWND hwnd, update_download_t* job) {
  std::string text;
  int per_thousand = 0;
  bool changed = false;
  {
    // The values are copied under the lock and sent to the controls after it, so the worker never
    // waits for window calls.
    std::lock_guard lock(job->mutex);
    changed = job->text_changed;
    job->text_changed = false;
    text = job->progress_text;
    per_thousand = job->per_thousand;
  }
  if (changed) SetDlgItemTextA(hwnd, kUpdateProgressText, text.c_str());
  SendDlgItemMessageA(hwnd, kUpdateProgressBar, PBM_SETPOS, static_cast<WPARAM>(per_thousand), 0);
}

void FinishDialog(HWND hwnd, update_download_t* job) {
  if (job->ended) return;
  const int state = job->state;
  if (state == update_download_t::kRunning) return;
  // Set before the message box, whose own message loop can deliver further calls here; they return
  // at the first test.
  job->ended = true;
  ::KillTimer(hwnd, kProgressTimer);
  RefreshProgress(hwnd, job);
  std::string message;
  {
    std::lock_guard lock(job->mutex);
    message = job->error_message;
  }
  if (state == update_download_t::kFailed && !message.empty()) {
    print_log_s(message.c_str());
    MessageBoxA(hwnd, message.c_str(), Text("エラー").c_str(), MB_ICONERROR);
  }
  // RunUpdateCheck takes 1 as success; a failed or cancelled job ends with 3.
  EndDialog(hwnd, state == update_download_t::kComplete ? 1 : 3);
}

void AskCancel(HWND hwnd, update_download_t* job) {
  // The download goes on while the question is open. A yes only sets the flag; the dialog closes
  // on a later timer tick, once the worker has cleaned up and changed the state.
  if (job->ended || job->update_cancel) return;
  if (MessageBoxA(hwnd, Text("アップデートを中断しますか？").c_str(), Text("確認").c_str(),
                 MB_YESNO | MB_ICONQUESTION | MB_DEFBUTTON2) != IDYES)
    return;
  MessageBoxA(hwnd, Text("環境設定でアップデートのチェックを行わないようにすることが出来ます。").c_str(),
              Text("お知らせ").c_str(), MB_ICONINFORMATION);
  job->update_cancel = true;
}

}  // namespace

INT_PTR UpdateProgressDlgProc(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) {
  switch (message) {
    case WM_INITDIALOG: {
      auto* job = reinterpret_cast<update_download_t*>(lparam);
      if (!job) {
        EndDialog(hwnd, 3);
        return 1;
      }
      {
        std::lock_guard lock(g_dialog_jobs_mutex);
        // Entered before the thread and the timer start, so the first tick already finds its job.
        g_dialog_jobs[hwnd] = job;
      }
      SetWindowTextA(hwnd, job->title.c_str());
      // The high word is the upper limit, 1000, which matches the per-thousand positions sent
      // later.
      SendDlgItemMessageA(hwnd, kUpdateProgressBar, PBM_SETRANGE, 0, static_cast<LPARAM>(1000) << 16);
      SendDlgItemMessageA(hwnd, kUpdateProgressBar, PBM_SETSTEP, 1, 0);
      job->update_cancel = false;
      // Flag and state are reset before the thread starts; done afterwards, this could wipe out
      // its result.
      job->state = update_download_t::kRunning;
      job->thread = std::thread(&UpdateDownloadThread, job);
      ::SetTimer(hwnd, kProgressTimer, kProgressTimerMs, nullptr);
      return 1;
    }
    case WM_TIMER:
      if (update_download_t* job = JobOf(hwnd); job && wparam == kProgressTimer) {
        RefreshProgress(hwnd, job);
        FinishDialog(hwnd, job);
      }
      return 0;
    case WM_COMMAND:
      if (update_download_t* job = JobOf(hwnd)) {
        const int command = static_cast<int>(wparam & 0xFFFF);
        if (command == IDCANCEL) AskCancel(hwnd, job);
      }
      return 1;
    case WM_CLOSE:
      if (update_download_t* job = JobOf(hwnd)) AskCancel(hwnd, job);
      return 1;
    case WM_DESTROY:
      if (update_download_t* job = JobOf(hwnd)) {
        // The thread stops at its next read or file; it is joined, never left.
        if (job->state == update_download_t::kRunning) job->update_cancel = true;
        // Joined before the entry goes, and before the lock below is taken. The window's thread
        // waits here until the worker has stopped.
        if (job->thread.joinable()) job->thread.join();
        std::lock_guard lock(g_dialog_jobs_mutex);
        g_dialog_jobs.erase(hwnd);
      }
      return 0;
    default:
      return 0;
  }
}

// Returns 1 only after all files were downloaded and their folder was shown. No update, a refusal,
// an error and a cancel all give 0.
int RunUpdateCheck(HWND owner) {
  HttpClient client;
  update_answer_t answer;
  if (!CheckForUpdate(client, answer)) return 0;

  const int major = answer.number(kUpdateMajor);
  const int minor = answer.number(kUpdateMinor);
  const int revision = answer.number(kUpdateRevision);
  // The revision is shown as a letter, 1 as "a" and 2 as "b", with a blank for 0: version 1, 5, 2
  // reads "ver.1.05b".
  const char letter = revision == 0 ? ' ' : static_cast<char>(revision + 96);
  const std::string name = answer.first(kUpdateName);
  const std::string question = Format(Text("%s ver.%d.%02d%c が見つかりました。\nアップデートを行いますか？").c_str(),
                                      name.c_str(), major, minor, letter);
  if (MessageBoxA(owner, question.c_str(), Text("確認").c_str(), MB_YESNO | MB_ICONQUESTION) != IDYES) {
    MessageBoxA(owner, Text("環境設定でアップデートのチェックを行わないようにすることが出来ます。").c_str(),
                Text("お知らせ").c_str(), MB_ICONINFORMATION);
    return 0;
  }
  update_download_t job;
  job.urls = answer.all(kUpdateFile);
  // The service can answer 101 without a file line; then no dialog is opened.
  if (job.urls.empty()) {
    print_log("RunUpdateCheck: %s", "the answer names no file");
    return 0;
  }
  job.title = Format(Text("%s ver.%d.%02d%c をダウンロードしています...").c_str(), name.c_str(), major, minor, letter);
  const INT_PTR result = DialogBoxParamA(nullptr, MAKEINTRESOURCEA(kUpdateDialogId), owner, &UpdateProgressDlgProc,
                                         reinterpret_cast<LPARAM>(&job));
  // A dialog that never ran its procedure's end still has a thread to join.
  job.update_cancel = true;
  if (job.thread.joinable()) job.thread.join();
  // Both must agree: the dialog's result alone doesn't prove that the worker finished.
  if (result != 1 || job.state != update_download_t::kComplete) return 0;
  host::win::show_folder(host::fs::folder(host::fs::folder_t::downloads));
  return 1;
}
