/*
 * Draws the collected shadow quads as a single indexed triangle list from the vectors that casters
 * fill. The stage 0 texture, the mip filter and the vertex format are saved first and put back
 * afterwards, so later drawing finds the device as it was. The batch is emptied even when nothing
 * is drawn, so casters must append again before each call.
 */
#include "core/round_shadow.h"

#include "platform/d3d/d3d_application.h"
#include "platform/d3d/d3d_texture.h"

namespace ostrel::core::ROUND_SHADOW {

void shadow_t::draw(std::uint32_t pass_id) {
  IDirect3DDevice9* device = g_D3DApplication ? g_D3DApplication->device : nullptr;
  if (!indices.empty() && pass_id != last_pass && device) {
    last_pass = pass_id;
    DWORD mip = 0, fvf = 0;
    // Each old value is written back only if its read succeeded; otherwise the zero set above
    // would overwrite the device's real state.
    const bool mip_read = SUCCEEDED(device->GetSamplerState(0, D3DSAMP_MIPFILTER, &mip));
    const bool fvf_read = SUCCEEDED(device->GetFVF(&fvf));
    com_ptr<IDirect3DBaseTexture9> old;
    const bool texture_read = SUCCEEDED(device->GetTexture(0, &old));
    device->SetSamplerState(0, D3DSAMP_MIPFILTER, D3DTEXF_NONE);
    device->SetFVF(kFvf);
    device->SetTexture(0, texture ? texture->texture.get() : nullptr);
    // Two triangles per quad: 6 indices give a primitive count of 2.
    device->DrawIndexedPrimitiveUP(D3DPT_TRIANGLELIST, 0, static_cast<UINT>(vertices.size()),
                                   static_cast<UINT>(indices.size() / 3), indices.data(), D3DFMT_INDEX16,
                                   vertices.data(), sizeof(vertex_t));
    if (texture_read) device->SetTexture(0, old);
    if (fvf_read) device->SetFVF(fvf);
    if (mip_read) device->SetSamplerState(0, D3DSAMP_MIPFILTER, mip);
  }
  vertices.clear();
  indices.clear();
  ++draw_count;
}

}  // namespace ostrel::core::ROUND_SHADOW
