// A shader effect in a small reference-counted record kept in one
// program-wide list, so that a device reset reaches every effect and only
// one effect is between Begin and End at any time. Effects load by path (the
// shader folder's file of the effect's name; see host/gpu/effect/effect.h
// for the text form).
#pragma once

#include <string>
#include <vector>

#include "base/smart_ptr.h"
#include "host/base/win_types.h"
#include "host/gpu/effect/effect.h"
#include "platform/d3d/d3d_texture.h"

// Counted and listed like textures: Release (the last one destroys the
// record, ending it when it is still begun) and List() come from D3DListed.
struct D3DEffect : D3DListed<D3DEffect> {
  // A new record (count 1, in the list) loaded from the path; on failure the
  // record is released and *out stays null.
  static HRESULT Create(D3DEffect** out, const char* path);
  // The first record whose path equals this one ignoring case; no reference taken.
  static D3DEffect* Find(const char* path);
  // The effects' part in a device reset (every effect told it is lost
  // before, reset after: E_FAIL when one fails) and in the teardown (every
  // record ended, without its effect and out of the list; its memory goes
  // with its last reference, and a released record no longer loads or begins).
  static void LostAll();
  static HRESULT RestoreAll();
  static void ReleaseAll();

  HRESULT Load(const char* path);
  // Ends an effect still begun (logged) and begins this one.
  HRESULT Begin();
  HRESULT End();

  std::string path;  // the look-up key; empty until loaded
  std::string name;  // display name: the file-name part of the path
  com_ptr<ID3DXEffect> effect;

 private:
  D3DEffect() = default;
  ~D3DEffect();
  friend struct D3DListed<D3DEffect>;
};

// The effect between D3DEffect::Begin and D3DEffect::End, or null.
extern D3DEffect* g_CurrentEffect;
