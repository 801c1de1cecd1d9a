// Scene processes and the program-wide list the frame steps and draws.
#pragma once

#include <vector>

#include "host/base/win_types.h"

// The base of every polymorphic object that is deleted through a base pointer.
struct CVirtual {
  virtual ~CVirtual() = default;
};

// Objects that own a place in a list by address must not be copied.
class CNonCopyable {
 public:
  CNonCopyable() = default;
  CNonCopyable(const CNonCopyable&) = delete;
  CNonCopyable& operator=(const CNonCopyable&) = delete;
};

// One scene of the game. A process joins ProcessVector (as the new top) when it
// is constructed and leaves it when it is destroyed; the list never owns it.
class CProcess : public CVirtual, public CNonCopyable {
 public:
  explicit CProcess(const char* name);
  ~CProcess() override;

  // One step of the scene by dt seconds; only the "SystemMenu" result is read.
  virtual int Update(double dt);
  virtual int Draw();
  // 0 consumes the message; non-zero lets the window procedure go on.
  virtual int WindowMessage(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam);
  virtual void Hook();

  bool is_named(const char* text) const;
  const char* GetName() const { return name; }

  char* name;
  int refcount;
  bool active;
  bool visible;
};

using ProcessList = std::vector<CProcess*>;
extern ProcessList ProcessVector;

// Position just after the match nearest the top, or ProcessVector.begin() when
// there is none; the match is *(result - 1).
ProcessList::iterator FindProcess(const char* name);
// The process named name nearest the top, or null: FindProcess for callers
// that only want the object.
CProcess* FindProcessByName(const char* name);
CProcess* GetTopProcess();
CProcess* MoveProcessToTop(CProcess* process);
bool IsTopProcess(const char* name);

// Drops one reference; the last one deletes the process (which leaves the list).
void ReleaseProcess(CProcess* process);
