// A shader effect in a small reference-counted record kept in one
// program-wide list, so that a device reset reaches every effect and only
// one effect is between Begin and End at any time. Effects load by path (the
// shader folder's file of the effect's name; see host/gpu/effect/effect.h
// for the text form).
#pragma once

#include <vector>

#include "host/gpu/effect/effect.h"

struct D3DEffect {
  // A new record (count 1, in the list) loaded from the path; on failure the
  // record is released and *out stays null.
  static HRESULT Create(D3DEffect** out, const char* path);
  // The first record whose path equals this one ignoring case; no reference taken.
  static D3DEffect* Find(const char* path);
  // Every record in creation order; callers hold g_TextureLock.
  static std::vector<D3DEffect*>& List();
  // Installs the effects' part in a device reset (lost before, reset after)
  // and in the teardown (every record dropped).
  static void InstallResetHooks();

  HRESULT Load(const char* path);
  // Ends an effect still begun (logged) and begins this one.
  HRESULT Begin();
  HRESULT End();
  LONG Release();

  LONG refCount = 1;
  char* path = nullptr;
  char* name = nullptr;
  ID3DXEffect* effect = nullptr;

 private:
  D3DEffect();
  ~D3DEffect();
};

// The effect between D3DEffect::Begin and D3DEffect::End, or null.
extern D3DEffect* g_CurrentEffect;
