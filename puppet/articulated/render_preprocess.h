// The render preprocess: an object a caller builds for one draw of an
// articulated figure. It captures the device state it will change and puts
// it back when it goes, fixes the vertex format and a few states, carries
// the camera and the alpha reference, and filters repeated state changes
// through caches. The 3D form also owns the stencil reference and the clip
// rectangle with which a figure is drawn as one layer over what lies in
// front of it.
#pragma once

#include <array>
#include <cstdint>

#include "base/smart_ptr.h"
#include "host/gpu/d3d9.h"
#include "puppet/articulated/articulated.h"

namespace articulated {

namespace detail {

// The device states a preprocess captures: the texture of stage 0, the index
// buffer, the vertex declaration and FVF, and a list of render, sampler-0
// and stage states. What cannot be read is not captured and not restored.
class CRenderStateBackup {
 public:
  struct SState {
    DWORD index = 0;  // the stage of a stage state
    DWORD state = 0;
    DWORD value = 0;
    bool captured = false;
  };

  void Capture(IDirect3DDevice9* device);
  // Stage, sampler and render states back, then the vertex format, the
  // index buffer and the texture.
  void Restore();
  // The state set to its captured value, or to the fallback when it was not captured.
  void Apply(D3DRENDERSTATETYPE state, DWORD fallback);
  // The captured value of a render state, false when it was not captured.
  bool Captured(D3DRENDERSTATETYPE state, DWORD& value) const;

  bool enabled = false;

 private:
  IDirect3DDevice9* device_ = nullptr;
  com_ptr<IDirect3DBaseTexture9> texture_;
  bool textureCaptured_ = false;
  com_ptr<IDirect3DIndexBuffer9> indices_;
  bool indicesCaptured_ = false;
  com_ptr<IDirect3DVertexDeclaration9> declaration_;
  bool declarationCaptured_ = false;
  DWORD fvf_ = 0;
  bool fvfCaptured_ = false;
  std::array<SState, 25> render_{};
  std::array<SState, 5> sampler_{};
  std::array<SState, 10> stage_{};
};

// A clip rectangle in back-buffer pixels.
struct SClipRect {
  std::int32_t left = 0, top = 0, right = 0, bottom = 0;
  bool valid = false;
};
// The figure's bounds widened by 2 pixels and kept on the screen.
SClipRect MakeClipRect(const SBounds& bounds);

struct SColorF {
  float r = 0.0f, g = 0.0f, b = 0.0f, a = 0.0f;
};
// The colour of a blend entry over the base colour by the blend type, its
// alpha times the opacity.
SColorF BlendColor(std::uint32_t base, const SColorBlend::Entry& entry, std::int32_t blendType, float opacity);

// The program-wide view-change serial (never 0 once a preprocess was made).
std::int32_t ViewSerial();

}  // namespace detail

class CRenderPreprocess {
 public:
  // Unknown cache entries.
  static constexpr std::int32_t kUnknown = -1;

  CRenderPreprocess(const CCameraSnapshot* camera, std::int32_t alphaRef);
  CRenderPreprocess(const CRenderPreprocess&) = delete;
  CRenderPreprocess& operator=(const CRenderPreprocess&) = delete;
  // Restores the captured device state.
  virtual ~CRenderPreprocess();
  virtual void Begin() {}

  IDirect3DDevice9* device() const { return device_; }
  virtual const detail::SClipRect* ClipRect() const { return nullptr; }

  DWORD stage0ResultArg = D3DTA_CURRENT;
  DWORD magFilter = D3DTEXF_POINT;
  DWORD minFilter = D3DTEXF_POINT;
  DWORD mipFilter = D3DTEXF_NONE;
  bool pointFiltering = false;
  bool stencilMode = true;
  std::int32_t alphaRef = 0;
  const CCameraSnapshot* camera = nullptr;
  detail::CRenderStateBackup backup;
  // What it set last.
  std::int32_t cachedBlend = 5;
  std::int32_t cachedMul = kUnknown;
  std::int32_t cachedAddress = kUnknown;
  DWORD cachedMagFilter = D3DTEXF_POINT;
  DWORD cachedMinFilter = D3DTEXF_POINT;

 private:
  IDirect3DDevice9* device_ = nullptr;
};

namespace detail {

class CRenderPreprocess3D : public CRenderPreprocess {
 public:
  CRenderPreprocess3D(const CCameraSnapshot* camera, std::int32_t alphaRef, const SBounds& bounds);
  // Stencil on; the next reference, or 1 with the stencil cleared inside the
  // clip rectangle at the first use and whenever the counter comes round.
  void Begin() override;
  const SClipRect* ClipRect() const override { return &clip; }

  SClipRect clip;
  bool begun = false;
  std::uint32_t stencilRef = 0;
};

}  // namespace detail

// The form the puppets build.
class CExternalTransformRenderPreprocess3D : public detail::CRenderPreprocess3D {
 public:
  using CRenderPreprocess3D::CRenderPreprocess3D;
};

}  // namespace articulated
