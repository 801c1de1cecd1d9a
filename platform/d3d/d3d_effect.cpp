/*
 * Loads shader effects from files, finds them again by path, and keeps at most one current effect
 * between Begin and End. Create builds a record and fills it through Load; Begin and End then move
 * g_CurrentEffect under g_TextureLock. Around a device reset, LostAll has to run before it and
 * RestoreAll after it, both walking the shared list. ReleaseAll strips every record at teardown.
 */
#include "platform/d3d/d3d_effect.h"

#include <algorithm>
#include <cstring>
#include <mutex>
#include <new>

#include "base/log_print.h"
#include "base/smart_ptr.h"
#include "host/text/text.h"
#include "platform/d3d/d3d_application.h"
#include "platform/d3d/d3d_plane.h"
#include "platform/d3d/d3d_texture.h"
#include "platform/files/file_access.h"
#include "platform/files/local_memory.h"

D3DEffect* g_CurrentEffect = nullptr;

namespace {

using lock_t = std::lock_guard<std::recursive_mutex>;

// ASCII letters compared without case; CP932 trail bytes compared as they are.
bool same_path(const char* a, const char* b) {
  // Steps by whole characters, so a trail byte that looks like a letter is not folded: the
  // two-byte characters 83 41 and 83 61 stay different, though 41 and 61 alone are A and a.
  while (*a && *b) {
    const char* na = host::text::next_char(a);
    const char* nb = host::text::next_char(b);
    if (na - a != nb - b) return false;
    if (na - a == 1) {
      auto fold = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
      if (fold(*a) != fold(*b)) return false;
    } else if (std::memcmp(a, b, static_cast<std::size_t>(na - a)) != 0) {
      return false;
    }
    a = na;
    b = nb;
  }
  // True only when both strings end together; a path that is merely a prefix of the other does not
  // match.
  return *a == *b;
}

const char* display_name(const D3DEffect* e) { return e && !e->name.empty() ? e->name.c_str() : "(no name)"; }

}  // namespace

D3DEffect::~D3DEffect() {
  lock_t lock(g_TextureLock);
  if (g_CurrentEffect == this) {
    print_log("%s: %s", "D3DEffect::destructor", display_name(this));
    // Must come before the reset below, since End calls into the effect object. It takes the same
    // lock again, which works because the mutex is recursive.
    End();
  }
  effect.reset();
}

HRESULT D3DEffect::Create(D3DEffect** out, const char* file) {
  if (!out) return E_INVALIDARG;
  *out = nullptr;
  auto e = com_ptr<D3DEffect>::attach(new (std::nothrow) D3DEffect());
  if (!e) return E_OUTOFMEMORY;
  const HRESULT hr = e->Load(file);
  if (FAILED(hr)) return hr;
  *out = e.detach();
  return hr;
}

D3DEffect* D3DEffect::Find(const char* file) {
  if (!file) return nullptr;
  lock_t lock(g_TextureLock);
  for (D3DEffect* e : List())
    if (!e->path.empty() && same_path(e->path.c_str(), file)) return e;
  return nullptr;
}

HRESULT D3DEffect::Load(const char* file) {
  if (released) return E_FAIL;
  // The old effect goes first, so a failed reload leaves the record without one, while path and
  // name keep their earlier values.
  effect.reset();
  DWORD size = 0;
  void* bytes = file ? LoadFileA(file, &size, 0) : nullptr;
  if (!bytes) return E_OUTOFMEMORY;  // the file layer has logged it
  IDirect3DDevice9* device = g_D3DApplication ? g_D3DApplication->device : nullptr;
  com_ptr<ID3DXBuffer> errors;
  HRESULT hr = device ? D3DXCreateEffect(device, bytes, size, nullptr, nullptr,
                                         D3DXSHADER_SKIPVALIDATION | D3DXFX_NOT_CLONEABLE, nullptr, &effect, &errors)
                      : E_FAIL;
  // Printed whatever the result, because a successful compile can still leave warnings here.
  if (errors) print_log("%s", static_cast<const char*>(errors->GetBufferPointer()));
  errors.reset();
  LocalFree(bytes);
  if (FAILED(hr)) return log_fail_path(hr, "D3DEffect::Load", file);
  path = file;
  if (name.empty()) name = D3DPathFileName(file);
  return S_OK;
}

HRESULT D3DEffect::Begin() {
  lock_t lock(g_TextureLock);
  if (released) return E_FAIL;
  if (g_CurrentEffect) {
    print_log("%s: %s", "D3DEffect::Begin", display_name(g_CurrentEffect));
    // Also taken when this effect is itself the current one, so a second Begin restarts it.
    g_CurrentEffect->End();
  }
  g_CurrentEffect = this;
  return effect ? effect->Begin(nullptr, 0) : E_FAIL;
}

HRESULT D3DEffect::End() {
  lock_t lock(g_TextureLock);
  if (g_CurrentEffect == this) g_CurrentEffect = nullptr;
  return effect ? effect->End() : E_FAIL;
}

void D3DEffect::LostAll() {
  lock_t lock(g_TextureLock);
  for (D3DEffect* e : List())
    if (e->effect) e->effect->OnLostDevice();
}

HRESULT D3DEffect::RestoreAll() {
  lock_t lock(g_TextureLock);
  HRESULT result = S_OK;
  // A failure does not stop the loop: the remaining effects still get their reset.
  for (D3DEffect* e : List())
    if (e->effect && FAILED(e->effect->OnResetDevice())) result = E_FAIL;
  return result;
}

void D3DEffect::ReleaseAll() {
  lock_t lock(g_TextureLock);
  // Iterates over a copy because Unlist removes records from the list itself.
  const std::vector<D3DEffect*> effects = List();
  for (D3DEffect* e : effects) {
    if (g_CurrentEffect == e) e->End();
    e->effect.reset();
    e->Unlist();
  }
}
