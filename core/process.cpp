/*
 * Keeps the scene processes as raw pointers in one shared vector whose back is the top.
 * Construction appends and destruction erases, while lookups search from the back, so the newest
 * of several equal names wins.
 */
#include "core/process.h"

#include <algorithm>
#include <cstring>

ProcessList ProcessVector;

CProcess::CProcess(const char* text) : name(nullptr), refcount(1), active(true), visible(true) {
  const std::size_t length = std::strlen(text);
  name = new char[length + 1];
  std::memcpy(name, text, length + 1);
  // The destructor does not run when a constructor throws, so the name is freed here.
  try {
    ProcessVector.push_back(this);
  } catch (...) {
    delete[] name;
    throw;
  }
}

CProcess::~CProcess() {
  auto it = std::find(ProcessVector.begin(), ProcessVector.end(), this);
  if (it != ProcessVector.end()) ProcessVector.erase(it);
  delete[] name;
}

int CProcess::Update(double) { return 1; }
int CProcess::Draw() { return 1; }
int CProcess::WindowMessage(HWND, UINT, WPARAM, LPARAM) { return 1; }
void CProcess::Hook() {}

bool CProcess::is_named(const char* text) const { return std::strcmp(name, text) == 0; }

ProcessList::iterator FindProcess(const char* name) {
  // In A, B, A a search for A gives end() and one for B begin() + 2; no match yields begin().
  for (auto it = ProcessVector.end(); it != ProcessVector.begin(); --it) {
    if ((*(it - 1))->is_named(name)) return it;
  }
  return ProcessVector.begin();
}

CProcess* FindProcessByName(const char* name) {
  auto it = FindProcess(name);
  return it == ProcessVector.begin() ? nullptr : *(it - 1);
}

CProcess* GetTopProcess() { return ProcessVector.empty() ? nullptr : ProcessVector.back(); }

CProcess* MoveProcessToTop(CProcess* process) {
  if (!process) return nullptr;
  auto found = std::find(ProcessVector.rbegin(), ProcessVector.rend(), process);
  if (found == ProcessVector.rend()) return nullptr;
  auto it = std::prev(found.base());
  // Later entries move down one in unchanged order: raising A in A, B, C gives B, C, A.
  std::rotate(it, it + 1, ProcessVector.end());
  return ProcessVector.back();
}

bool IsTopProcess(const char* name) {
  return !ProcessVector.empty() && ProcessVector.back()->is_named(name);
}

void ReleaseProcess(CProcess* process) {
  // The count starts at 1, so one release without an added reference deletes.
  if (process && --process->refcount == 0) delete process;
}
