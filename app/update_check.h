// The update check: asks the update service whether a newer build exists, and
// on the user's Yes downloads its files with a progress dialog into the
// user's downloads folder and shows that folder. Nothing downloaded is ever
// run; the user installs it.
#pragma once

#include <atomic>
#include <cstdint>
#include <map>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "host/base/win_types.h"
#include "platform/net/http_client.h"

// The keys of the service's answer, in the order they are matched.
enum update_key_t { kUpdateName, kUpdateMajor, kUpdateMinor, kUpdateRevision, kUpdateFile, kUpdateExec };
inline constexpr int kUpdateKeyCount = 6;

// One answer of the update service: every key=value line by key ("file" may
// repeat, in answer order), and the last value of each key.
struct update_answer_t {
  std::multimap<int, std::string> entries;
  std::string update_slots[kUpdateKeyCount];

  void clear();
  // The first value of a key, empty when there is none.
  std::string first(update_key_t key) const;
  std::vector<std::string> all(update_key_t key) const;
  // A version number of the slots (0 when empty or not a number), as 16 bits.
  int number(update_key_t key) const;
};

// Parses an answer: true when its first token (blank, CR and LF delimit it)
// is exactly the number 101; then its following LF-separated lines fill the
// answer (cleared first). A key matches the start of a line without regard to
// case and must be followed by "="; a CR before the LF is no part of the
// value; lines with other keys, and values with control characters, are
// ignored.
bool ParseUpdateAnswer(std::string_view text, update_answer_t& answer);

// Asks the update service (the setting "UpdateServiceAddress"; nothing is
// sent without one) and parses its answer into `answer`, which is cleared
// first. True when the service reports an update.
bool CheckForUpdate(HttpClient& client, update_answer_t& answer);

// The whole check with its questions; `owner` owns the message boxes and the
// dialog. 1 when a new version was downloaded and its folder shown (the
// caller ends the program so that the user can install it), else 0.
int RunUpdateCheck(HWND owner);

// The progress dialog: resource 130 with the progress text 1301, the
// progress bar 1302 and the Cancel button. Its creation parameter is the
// update_download_t to run. Results: 1 complete, 3 failed or cancelled.
inline constexpr int kUpdateDialogId = 130;
inline constexpr int kUpdateProgressText = 1301;
inline constexpr int kUpdateProgressBar = 1302;
INT_PTR UpdateProgressDlgProc(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam);

// One download of an update's files, shared by the dialog and its worker
// thread: the worker writes the state and progress, the dialog reads them on
// its timer and sets the cancel flag.
struct update_download_t {
  enum state_t { kRunning, kComplete, kFailed, kCancelled };

  std::vector<std::string> urls;
  std::string title;  // the dialog's title (CP932)
  std::atomic<bool> update_cancel{false};
  std::atomic<int> state{kRunning};

  std::mutex mutex;
  std::string progress_text;  // CP932
  int per_thousand = 0;
  bool text_changed = false;
  std::string error_message;  // shown by the dialog when failed (CP932)
  std::vector<std::string> written;  // disk paths of the finished files

  std::thread thread;
  bool ended = false;  // the dialog has ended (main thread only)
};

// The worker's body: downloads every file of the job in order.
void UpdateDownloadThread(update_download_t* job);
