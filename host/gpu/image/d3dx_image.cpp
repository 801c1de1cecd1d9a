// Picture files into device textures and surfaces, and surfaces out to files.
#include "host/gpu/image/d3dx_image.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "host/base/host_log.h"
#include "host/fs/fs.h"
#include "host/gpu/format.h"
#include "host/gpu/image/image.h"
#include "host/gpu/resources.h"

namespace {

using host::log_fail;
using host::image::picture_t;

// Any kind without a case of its own, BMP included, is reported as D3DXIFF_BMP.
D3DXIMAGE_FILEFORMAT file_format(host::image::file_kind_t kind) {
  switch (kind) {
    case host::image::file_kind_t::jpeg: return D3DXIFF_JPG;
    case host::image::file_kind_t::tga: return D3DXIFF_TGA;
    case host::image::file_kind_t::png: return D3DXIFF_PNG;
    case host::image::file_kind_t::dds: return D3DXIFF_DDS;
    default: return D3DXIFF_BMP;
  }
}

// A null `info` is accepted, so callers pass their optional pointer straight on. The values
// describe the file as it was read, not the texture made from it: a 300-wide picture scaled to 256
// still reports 300. Callers fill it once everything else has succeeded, so a failed call leaves
// it untouched.
void fill_info(const host::image::picture_info_t& p, D3DXIMAGE_INFO* info) {
  if (!info) return;
  info->Width = p.width;
  info->Height = p.height;
  info->Depth = 1;
  info->MipLevels = p.levels;
  info->Format = p.format;
  info->ResourceType = p.cube ? D3DRTYPE_CUBETEXTURE : D3DRTYPE_TEXTURE;
  info->ImageFileFormat = file_format(p.kind);
}

// Formats the device has no use for as a texture, chosen from a file.
D3DFORMAT texture_format(D3DFORMAT requested, D3DFORMAT file) {
  // D3DFMT_UNKNOWN means the caller leaves the choice to the file's own format.
  D3DFORMAT f = requested == D3DFMT_UNKNOWN ? file : requested;
  // Pictures are held here as 32-bit BGRA and `store` writes them pixel by pixel, which does not
  // suit block-compressed formats, so these become A8R8G8B8.
  if (f == D3DFMT_DXT1 || f == D3DFMT_DXT2 || f == D3DFMT_DXT3 || f == D3DFMT_DXT4 || f == D3DFMT_DXT5)
    return D3DFMT_A8R8G8B8;
  // A format the device cannot use as a texture falls back to a 32-bit one. X8R8G8B8 is kept for a
  // file that has that format, so a picture without alpha does not gain an alpha channel.
  if (!host::gpu::is_texture_format(f)) return file == D3DFMT_X8R8G8B8 ? D3DFMT_X8R8G8B8 : D3DFMT_A8R8G8B8;
  return f;
}

// Turns every pixel equal to the key into transparent black. A key of 0 switches this off. All
// four bytes must match, alpha included: the key 0xFF000000 clears opaque black but leaves black
// with alpha 0x80 alone.
void apply_color_key(picture_t& p, D3DCOLOR key) {
  if (!key) return;
  const std::size_t count = static_cast<std::size_t>(p.width) * p.height;
  for (std::size_t i = 0; i < count; ++i) {
    DWORD c;
    // The bytes B, G, R, A read as a little-endian DWORD give 0xAARRGGBB, the layout of a
    // D3DCOLOR, so the pixel compares directly with the key.
    std::memcpy(&c, &p.bgra[i * 4], 4);
    if (c == key) std::memset(&p.bgra[i * 4], 0, 4);
  }
}

// Counts the levels from w x h down to 1x1, both included. For 8x2 the sizes are 8x2, 4x1, 2x1 and
// 1x1, which gives 4.
UINT full_chain(UINT w, UINT h) {
  UINT n = 1;
  while (w > 1 || h > 1) {
    // Each side stops at 1, so the shorter one does not reach 0 while the longer is still being
    // halved.
    w = std::max(w / 2, 1u);
    h = std::max(h / 2, 1u);
    ++n;
  }
  return n;
}

// Zero and both D3DX defaults mean the picture's own size. Nothing is rounded to a power of two: a
// picture 300 wide stays 300 wide.
UINT requested_size(UINT requested, UINT image) {
  if (requested == 0 || requested == D3DX_DEFAULT || requested == D3DX_DEFAULT_NONPOW2) return image;
  return requested;
}

// The low byte holds the filter kind and the higher bits are option flags, so only the low byte is
// compared. D3DX_DEFAULT has 0xFF there and therefore counts as linear.
bool linear_filter(DWORD filter) {
  const DWORD kind = filter & 0xFF;
  return kind != D3DX_FILTER_NONE && kind != D3DX_FILTER_POINT;
}

// The picture at width x height. Without a filter nothing is scaled: the
// picture is copied 1:1 from the top-left corner, cut where it is larger,
// and transparent black where it is smaller.
picture_t fit(const picture_t& p, UINT width, UINT height, DWORD filter) {
  // Point filtering also goes through `resize`, with its linear argument false; only
  // D3DX_FILTER_NONE reaches the copy below.
  if ((filter & 0xFF) != D3DX_FILTER_NONE) return host::image::resize(p, width, height, linear_filter(filter));
  if (p.width == width && p.height == height) return p;
  picture_t out;
  out.width = width;
  out.height = height;
  out.bgra.assign(static_cast<std::size_t>(width) * height * 4, 0);
  // Only the area both sizes share is copied. A 64x64 picture put into 100x40 gives 40 rows of 64
  // pixels, and the 36 columns to the right keep the zeros assigned above.
  const UINT w = std::min(width, p.width), h = std::min(height, p.height);
  for (UINT y = 0; y < h; ++y)
    std::memcpy(&out.bgra[static_cast<std::size_t>(y) * width * 4], &p.bgra[static_cast<std::size_t>(y) * p.width * 4],
                static_cast<std::size_t>(w) * 4);
  return out;
}

// Writes the picture into the rectangle (null: whole) of the surface.
HRESULT store(IDirect3DSurface9* surface, const RECT* rect, const picture_t& p) {
  D3DSURFACE_DESC desc{};
  HRESULT hr = surface->GetDesc(&desc);
  if (FAILED(hr)) return hr;
  const UINT bpp = host::gpu::format_info(desc.Format).bytes_per_pixel;
  if (!bpp) return D3DERR_INVALIDCALL;
  // A picture that writes every byte of the whole surface leaves nothing of
  // what was there: a surface not yet filled is then not cleared first.
  const bool whole = !rect && p.width == desc.Width && p.height == desc.Height && bpp * desc.Width % 4 == 0;
  D3DLOCKED_RECT locked{};
  // Discarding is right only when no old byte has to survive. A 3-pixel row of a 16-bit format
  // takes 6 bytes, which is not a multiple of 4, so such a surface is locked without the flag even
  // when the picture covers it.
  hr = surface->LockRect(&locked, rect, whole ? D3DLOCK_DISCARD : 0);
  if (FAILED(hr)) return hr;
  auto* base = static_cast<std::uint8_t*>(locked.pBits);
  // The loop runs over the picture's size, not the rectangle's, so a caller that passes a
  // rectangle must first bring the picture to exactly that size, or rows and pixels land outside
  // the locked area.
  for (UINT y = 0; y < p.height; ++y) {
    // The surface's rows are `Pitch` bytes apart, which can be more than the pixels need, while
    // the picture's rows are packed without gaps.
    std::uint8_t* row = base + static_cast<std::size_t>(y) * locked.Pitch;
    const std::uint8_t* src = &p.bgra[static_cast<std::size_t>(y) * p.width * 4];
    // Only this format has the picture's exact layout. X8R8G8B8 goes through `encode_color` like
    // the other formats.
    if (desc.Format == D3DFMT_A8R8G8B8) {
      std::memcpy(row, src, static_cast<std::size_t>(p.width) * 4);
      continue;
    }
    for (UINT x = 0; x < p.width; ++x) {
      DWORD c;
      std::memcpy(&c, src + x * 4, 4);
      host::gpu::encode_color(desc.Format, c, row + static_cast<std::size_t>(x) * bpp);
    }
  }
  return surface->UnlockRect();
}

// A picture from the image cache (write_bmp's layout) going whole into a
// surface of its size and of the file's own format: its rows are copied from
// the file straight in, as decoding it and storing the picture would.
HRESULT store_own_bmp(IDirect3DSurface9* surface, const host::image::own_bmp_t& bmp) {
  D3DLOCKED_RECT locked{};
  HRESULT hr = surface->LockRect(&locked, nullptr, D3DLOCK_DISCARD);
  if (FAILED(hr)) return hr;
  host::image::copy_own_bmp(bmp, static_cast<std::uint8_t*>(locked.pBits), static_cast<std::size_t>(locked.Pitch));
  return surface->UnlockRect();
}

// The rectangle (null: whole) of a surface checked against its size.
HRESULT read_area(const D3DSURFACE_DESC& desc, const RECT* rect, RECT& r) {
  r = RECT{0, 0, static_cast<LONG>(desc.Width), static_cast<LONG>(desc.Height)};
  if (rect) r = *rect;
  // Empty and reversed rectangles are refused. The signed tests come first: once left and top are
  // known not to be negative and right and bottom lie beyond them, the casts to UINT cannot turn a
  // negative value into a huge one. Right and bottom are exclusive, so they may equal the
  // surface's size.
  if (r.left < 0 || r.top < 0 || r.right <= r.left || r.bottom <= r.top || static_cast<UINT>(r.right) > desc.Width ||
      static_cast<UINT>(r.bottom) > desc.Height)
    return D3DERR_INVALIDCALL;
  return D3D_OK;
}

// Locks the rectangle (null: whole) of a 32-bit BGRA surface for reading and
// sees its rows in place; the caller unlocks the surface.
HRESULT lock_rows(IDirect3DSurface9* surface, const D3DSURFACE_DESC& desc, const RECT* rect, D3DLOCKED_RECT& locked,
                  host::image::bgra_rows_t& rows) {
  RECT r{};
  HRESULT hr = read_area(desc, rect, r);
  if (SUCCEEDED(hr)) hr = surface->LockRect(&locked, &r, D3DLOCK_READONLY);
  // On failure no lock is held, so the caller must unlock only after a success.
  if (FAILED(hr)) return hr;
  // The rows point into the locked memory and are valid only until the surface is unlocked. The
  // pointer already stands at the rectangle's top-left corner, so no offset is added.
  rows.top = static_cast<const std::uint8_t*>(locked.pBits);
  rows.pitch = static_cast<std::size_t>(locked.Pitch);
  rows.width = static_cast<UINT>(r.right - r.left);
  rows.height = static_cast<UINT>(r.bottom - r.top);
  return D3D_OK;
}

// A render target's latest frame read from the back end a band of rows at
// a time as a writer asks for its rows: a screenshot is written without a
// copy of the whole frame in memory.
struct band_reader_t {
  // Rows held at once. For a frame 1920 wide the buffer is 1920 * 4 * 32 = 245760 bytes, whatever
  // the frame's height.
  static constexpr UINT kRows = 32;
  // Borrowed without a reference of its own: the caller keeps the surface alive while rows are
  // being read.
  host::gpu::surface_t* surface = nullptr;
  RECT area{};
  std::vector<std::uint8_t> texels;
  UINT first = 0;  // the row of the area the band starts at
  // A row request can only return a pointer, so a failed read is remembered here. It stays set,
  // and whoever runs the writer must check it afterwards.
  bool failed = false;

  // Reads the first band; false (nothing set) when the surface's latest
  // texels are not the back end's to give.
  bool start(IDirect3DSurface9* given, const D3DSURFACE_DESC& desc, const RECT* rect, host::image::bgra_rows_t& rows) {
    // A surface that is not this layer's own class gives null here, and the caller then falls back
    // to locking it.
    surface = dynamic_cast<host::gpu::surface_t*>(given);
    if (!surface || FAILED(read_area(desc, rect, area))) return false;
    const UINT width = static_cast<UINT>(area.right - area.left), height = static_cast<UINT>(area.bottom - area.top);
    texels.resize(static_cast<std::size_t>(width) * 4 * kRows);
    // Reading the first band now shows whether this way works at all while the caller can still
    // choose another; `rows` is not touched before that.
    if (!read(0, width, height)) return false;
    rows.width = width;
    rows.height = height;
    // The lambda holds `this`, so the reader must neither move nor be destroyed while the rows are
    // in use. A returned pointer lasts only until a row of another band is asked for, as all bands
    // share one buffer.
    rows.fetch = [this, width, height](UINT y) -> const std::uint8_t* {
      // Rounds down to the start of the band: row 70 lies in the band that starts at 64, as its
      // row 6. Going back to an earlier band simply reads it again.
      const UINT band = y - y % kRows;
      if (band != first && !read(band, width, height)) failed = true;
      return texels.data() + static_cast<std::size_t>(y - band) * width * 4;
    };
    return true;
  }

  bool read(UINT band, UINT width, UINT height) {
    // Set before the outcome is known, so a band that failed is not tried again for each of its
    // remaining rows; `failed` keeps the error.
    first = band;
    // Band rows count from the top of the area, hence the added offsets. The last band is cut
    // short: with a height of 100, the band at 96 reads 4 rows.
    return surface->read_latest_rows(static_cast<UINT>(area.left), static_cast<UINT>(area.top) + band, width,
                                     std::min(kRows, height - band), texels.data());
  }
};

// Reads the rectangle (null: whole) of a surface as BGRA texels.
HRESULT load(IDirect3DSurface9* surface, const RECT* rect, picture_t& p) {
  D3DSURFACE_DESC desc{};
  HRESULT hr = surface->GetDesc(&desc);
  if (FAILED(hr)) return hr;
  const UINT bpp = host::gpu::format_info(desc.Format).bytes_per_pixel;
  // Depth formats may have a pixel size, but their values are not colours that could be decoded to
  // BGRA.
  if (!bpp || host::gpu::is_depth_format(desc.Format)) return D3DERR_INVALIDCALL;
  RECT r{};
  hr = read_area(desc, rect, r);
  if (FAILED(hr)) return hr;
  D3DLOCKED_RECT locked{};
  hr = surface->LockRect(&locked, &r, D3DLOCK_READONLY);
  if (FAILED(hr)) return hr;
  p.width = static_cast<UINT>(r.right - r.left);
  p.height = static_cast<UINT>(r.bottom - r.top);
  p.bgra.resize(static_cast<std::size_t>(p.width) * p.height * 4);
  const auto* base = static_cast<const std::uint8_t*>(locked.pBits);
  // The 32-bit formats already hold BGRA texels: whole rows are copied (an
  // X8 texel's unused byte then reads as opaque).
  const bool whole_rows = desc.Format == D3DFMT_A8R8G8B8 || desc.Format == D3DFMT_X8R8G8B8;
  for (UINT y = 0; y < p.height; ++y) {
    const std::uint8_t* row = base + static_cast<std::size_t>(y) * locked.Pitch;
    if (whole_rows) {
      std::uint8_t* out = &p.bgra[static_cast<std::size_t>(y) * p.width * 4];
      std::memcpy(out, row, static_cast<std::size_t>(p.width) * 4);
      if (desc.Format == D3DFMT_X8R8G8B8)
        for (UINT x = 0; x < p.width; ++x) out[static_cast<std::size_t>(x) * 4 + 3] = 0xFF;
      continue;
    }
    for (UINT x = 0; x < p.width; ++x) {
      // A D3DCOLOR stored little-endian has its bytes in the order B, G, R, A, so the value can be
      // copied into the picture as it is.
      const D3DCOLOR c = host::gpu::decode_color(desc.Format, row + static_cast<std::size_t>(x) * bpp);
      std::memcpy(&p.bgra[(static_cast<std::size_t>(y) * p.width + x) * 4], &c, 4);
    }
  }
  return surface->UnlockRect();
}

// The levels of one face: the file's own where it has enough, the rest made
// by halving the previous level.
std::vector<picture_t> level_chain(std::vector<picture_t> given, UINT width, UINT height, UINT levels, DWORD filter) {
  // `given` must hold at least one picture, because level 0 is made from its front when the sizes
  // differ.
  const bool linear = linear_filter(filter);
  std::vector<picture_t> out;
  out.reserve(levels);
  for (UINT i = 0; i < levels; ++i) {
    const UINT w = std::max(width >> i, 1u), h = std::max(height >> i, 1u);
    // A level from the file is used only if it has exactly the size wanted at that index. With a
    // 256x256 file asked for at 128x128, level 0 is fitted from the 256 picture, and the file's
    // 128 level does not match the 64 wanted at level 1, so the lower levels are halved from the
    // fitted one. The final `resize` ensures each halved level has the exact size.
    if (i < given.size() && given[i].width == w && given[i].height == h) out.push_back(std::move(given[i]));
    else if (i == 0) out.push_back(fit(given.front(), w, h, filter));
    else out.push_back(host::image::resize(host::image::half_size(out.back()), w, h, linear));
  }
  return out;
}

// A picture file's contents, indexed by face and then by level. There are six faces for a cube DDS
// and one for anything else; files other than DDS give a single level.
struct decoded_t {
  host::image::picture_info_t info;
  std::vector<std::vector<picture_t>> faces;  // each face's levels from the file
};

// Decodes a file of any supported kind into `out`. On failure it returns false with the reason in
// `why`, which must not be null, and `out` may be partly filled.
bool decode_all(const void* data, UINT size, decoded_t& out, std::string* why) {
  if (!data || size == 0) {
    *why = "no picture data";
    return false;
  }
  if (host::image::sniff(data, size) == host::image::file_kind_t::dds) {
    host::image::dds_t dds;
    if (!host::image::decode_dds(data, size, dds, why)) return false;
    out.info = dds.info;
    const UINT faces = dds.info.cube ? 6 : 1;
    // The DDS decoder returns one flat list with all levels of a face together. With 4 levels per
    // face, level 1 of face 2 is surface 2 * 4 + 1 = 9.
    out.faces.resize(faces);
    for (UINT f = 0; f < faces; ++f)
      for (UINT l = 0; l < dds.info.levels; ++l) out.faces[f].push_back(std::move(dds.surfaces[f * dds.info.levels + l]));
    return true;
  }
  picture_t p;
  if (!host::image::read_info(data, size, out.info, why) || !host::image::decode(data, size, p, why)) return false;
  out.faces.resize(1);
  out.faces[0].push_back(std::move(p));
  return true;
}

}  // namespace

HRESULT D3DXGetImageInfoFromFileInMemory(const void* data, UINT size, D3DXIMAGE_INFO* info) {
  if (!data || size == 0) return D3DERR_INVALIDCALL;
  host::image::picture_info_t p;
  std::string why;
  if (!host::image::read_info(data, size, p, &why)) return log_fail(D3DXERR_INVALIDDATA, "D3DXGetImageInfoFromFileInMemory", why);
  fill_info(p, info);
  return D3D_OK;
}

// Makes a texture by one of two ways: a direct copy for a cached picture that needs no change, or
// decoding, colour key, level chain and storing level by level. `texture` is set to null first and
// receives the object only after every step has succeeded.
HRESULT D3DXCreateTextureFromFileInMemoryEx(IDirect3DDevice9* device, const void* data, UINT size, UINT width,
                                            UINT height, UINT mipLevels, DWORD usage, D3DFORMAT format,
                                            D3DPOOL pool, DWORD filter, DWORD mipFilter, D3DCOLOR colorKey,
                                            D3DXIMAGE_INFO* info, PALETTEENTRY* palette,
                                            IDirect3DTexture9** texture) {
  if (!device || !texture) return D3DERR_INVALIDCALL;
  *texture = nullptr;
  // A cached picture made into one level of its own size, unfiltered and
  // without a colour key, goes from the cache's file to the texture directly.
  host::image::own_bmp_t bmp;
  host::image::picture_info_t bmp_info;
  // Each condition rules out something that would change the pixels or need further levels: a
  // colour key, a filter, generated mipmaps, another size or another format. If one fails, the
  // general way below handles the file.
  if (!colorKey && (filter & 0xFF) == D3DX_FILTER_NONE && !(usage & D3DUSAGE_AUTOGENMIPMAP) &&
      host::image::view_own_bmp(data, size, bmp, bmp_info) &&
      requested_size(width, bmp.width) == bmp.width && requested_size(height, bmp.height) == bmp.height &&
      texture_format(format, bmp_info.format) == D3DFMT_A8R8G8B8) {
    UINT levels = mipLevels;
    if (levels == 0 || levels == D3DX_DEFAULT) levels = full_chain(bmp.width, bmp.height);
    // Zero or default levels mean a full chain, so a 64x64 picture then wants 7 levels and takes
    // the general way. It comes through here when one level is asked for; a 1x1 picture does so in
    // either case.
    if (std::min(levels, full_chain(bmp.width, bmp.height)) == 1) {
      IDirect3DTexture9* made = nullptr;
      HRESULT hr = device->CreateTexture(bmp.width, bmp.height, 1, usage, D3DFMT_A8R8G8B8, pool, &made, nullptr);
      if (FAILED(hr)) return hr;
      IDirect3DSurface9* level = nullptr;
      hr = made->GetSurfaceLevel(0, &level);
      if (SUCCEEDED(hr)) hr = store_own_bmp(level, bmp);
      // GetSurfaceLevel hands out a reference of its own, which must be given back on success and
      // failure alike, before the texture itself may be released.
      if (level) level->Release();
      if (FAILED(hr)) {
        made->Release();
        return hr;
      }
      fill_info(bmp_info, info);
      *texture = made;
      return D3D_OK;
    }
  }
  decoded_t d;
  std::string why;
  if (!decode_all(data, size, d, &why)) return log_fail(D3DXERR_INVALIDDATA, "D3DXCreateTextureFromFileInMemoryEx", why);
  const UINT w = requested_size(width, d.info.width), h = requested_size(height, d.info.height);
  // Checked on the final size, since the caller's own width and height can exceed the limit even
  // when the file does not, and before memory is taken for scaled pictures.
  if (w > host::image::max_dimension || h > host::image::max_dimension) return D3DERR_INVALIDCALL;
  UINT levels = mipLevels;
  if (levels == 0 || levels == D3DX_DEFAULT) levels = full_chain(w, h);
  // Only the top level is stored for such a texture; GenerateMipSubLevels makes the others further
  // down.
  if (usage & D3DUSAGE_AUTOGENMIPMAP) levels = 1;
  // More levels than the size allows are cut: 10 asked for at 256x64 become 9.
  levels = std::min(levels, full_chain(w, h));
  const D3DFORMAT f = texture_format(format, d.info.format);
  IDirect3DTexture9* made = nullptr;
  HRESULT hr = device->CreateTexture(w, h, levels, usage, f, pool, &made, nullptr);
  if (FAILED(hr)) return hr;
  // The key is applied before any scaling, because filtering would blend key-coloured pixels with
  // their neighbours and they would no longer match exactly. For a cube file only the first face
  // is used.
  for (auto& p : d.faces[0]) apply_color_key(p, colorKey);
  std::vector<picture_t> chain = level_chain(std::move(d.faces[0]), w, h, levels, filter);
  for (UINT i = 0; i < levels && SUCCEEDED(hr); ++i) {
    IDirect3DSurface9* level = nullptr;
    hr = made->GetSurfaceLevel(i, &level);
    if (SUCCEEDED(hr)) hr = store(level, nullptr, chain[i]);
    if (level) level->Release();
  }
  if (FAILED(hr)) {
    made->Release();
    return hr;
  }
  // This must follow the storing of level 0, from which the lower levels are made.
  if (usage & D3DUSAGE_AUTOGENMIPMAP) made->GenerateMipSubLevels();
  fill_info(d.info, info);
  *texture = made;
  return D3D_OK;
}

HRESULT D3DXCreateCubeTextureFromFileInMemoryEx(IDirect3DDevice9* device, const void* data, UINT size, UINT edge,
                                                UINT mipLevels, DWORD usage, D3DFORMAT format, D3DPOOL pool,
                                                DWORD filter, DWORD mipFilter, D3DCOLOR colorKey,
                                                D3DXIMAGE_INFO* info, PALETTEENTRY* palette,
                                                IDirect3DCubeTexture9** texture) {
  if (!device || !texture) return D3DERR_INVALIDCALL;
  *texture = nullptr;
  decoded_t d;
  std::string why;
  if (!decode_all(data, size, d, &why))
    return log_fail(D3DXERR_INVALIDDATA, "D3DXCreateCubeTextureFromFileInMemoryEx", why);
  // Cube faces are square, so the default edge is the picture's longer side: 128x64 gives an edge
  // of 128, and `level_chain` fits the picture to it.
  const UINT e = requested_size(edge, std::max(d.info.width, d.info.height));
  if (e > host::image::max_dimension) return D3DERR_INVALIDCALL;
  UINT levels = mipLevels;
  if (levels == 0 || levels == D3DX_DEFAULT) levels = full_chain(e, e);
  levels = std::min(levels, full_chain(e, e));
  IDirect3DCubeTexture9* made = nullptr;
  HRESULT hr = device->CreateCubeTexture(e, levels, usage, texture_format(format, d.info.format), pool, &made, nullptr);
  if (FAILED(hr)) return hr;
  for (UINT face = 0; face < 6 && SUCCEEDED(hr); ++face) {
    // A plain picture goes onto all six faces. The levels are copied, not moved, because face 0 is
    // then needed again on every pass.
    std::vector<picture_t> given = d.faces[d.faces.size() == 6 ? face : 0];
    for (auto& p : given) apply_color_key(p, colorKey);
    std::vector<picture_t> chain = level_chain(std::move(given), e, e, levels, filter);
    for (UINT i = 0; i < levels && SUCCEEDED(hr); ++i) {
      IDirect3DSurface9* level = nullptr;
      // The loop index serves directly as the D3DCUBEMAP_FACES value, where 0 is positive X, so
      // the decoded faces must be in that same order.
      hr = made->GetCubeMapSurface(static_cast<D3DCUBEMAP_FACES>(face), i, &level);
      if (SUCCEEDED(hr)) hr = store(level, nullptr, chain[i]);
      if (level) level->Release();
    }
  }
  if (FAILED(hr)) {
    made->Release();
    return hr;
  }
  fill_info(d.info, info);
  *texture = made;
  return D3D_OK;
}

HRESULT D3DXLoadSurfaceFromFileInMemory(IDirect3DSurface9* dest, const PALETTEENTRY* destPalette,
                                        const RECT* destRect, const void* data, UINT size, const RECT* srcRect,
                                        DWORD filter, D3DCOLOR colorKey, D3DXIMAGE_INFO* info) {
  if (!dest) return D3DERR_INVALIDCALL;
  decoded_t d;
  std::string why;
  if (!decode_all(data, size, d, &why)) return log_fail(D3DXERR_INVALIDDATA, "D3DXLoadSurfaceFromFileInMemory", why);
  // Only the first face's top level is used, even if the file holds more.
  picture_t picture = std::move(d.faces[0][0]);
  // The source rectangle is in the file's own pixels, so it is cut out before the colour key and
  // any scaling. One that is empty or reaches outside the picture is refused, not clipped.
  if (srcRect) {
    const RECT& r = *srcRect;
    if (r.left < 0 || r.top < 0 || r.right <= r.left || r.bottom <= r.top ||
        static_cast<UINT>(r.right) > picture.width || static_cast<UINT>(r.bottom) > picture.height)
      return D3DERR_INVALIDCALL;
    picture_t cut;
    cut.width = static_cast<UINT>(r.right - r.left);
    cut.height = static_cast<UINT>(r.bottom - r.top);
    cut.bgra.resize(static_cast<std::size_t>(cut.width) * cut.height * 4);
    for (UINT y = 0; y < cut.height; ++y)
      std::memcpy(&cut.bgra[static_cast<std::size_t>(y) * cut.width * 4],
                  &picture.bgra[(static_cast<std::size_t>(r.top + y) * picture.width + r.left) * 4],
                  static_cast<std::size_t>(cut.width) * 4);
    picture = std::move(cut);
  }
  D3DSURFACE_DESC desc{};
  HRESULT hr = dest->GetDesc(&desc);
  if (FAILED(hr)) return hr;
  RECT to{0, 0, static_cast<LONG>(desc.Width), static_cast<LONG>(desc.Height)};
  if (destRect) to = *destRect;
  if (to.left < 0 || to.top < 0 || to.right <= to.left || to.bottom <= to.top ||
      static_cast<UINT>(to.right) > desc.Width || static_cast<UINT>(to.bottom) > desc.Height)
    return D3DERR_INVALIDCALL;
  apply_color_key(picture, colorKey);
  // Fitting to the destination's size gives `store` a picture that matches its rectangle exactly.
  picture = fit(picture, static_cast<UINT>(to.right - to.left), static_cast<UINT>(to.bottom - to.top), filter);
  // The rectangle is passed even when it covers the whole surface, so `store` does not discard the
  // contents, and pixels outside the rectangle are kept.
  hr = store(dest, &to, picture);
  if (SUCCEEDED(hr)) fill_info(d.info, info);
  return hr;
}

HRESULT D3DXSaveSurfaceToFileInMemory(std::vector<std::uint8_t>& out, D3DXIMAGE_FILEFORMAT format,
                                      IDirect3DSurface9* surface, const PALETTEENTRY* palette, const RECT* rect) {
  out.clear();
  if (!surface) return D3DERR_INVALIDCALL;
  // D3DXIFF_DIB is accepted as well and written by the BMP branch below.
  if (format != D3DXIFF_BMP && format != D3DXIFF_JPG && format != D3DXIFF_PNG && format != D3DXIFF_DIB)
    return log_fail(D3DERR_INVALIDCALL, "D3DXSaveSurfaceToFile", "file format is not supported");
  D3DSURFACE_DESC desc{};
  surface->GetDesc(&desc);
  const bool alpha = host::gpu::format_info(desc.Format).alpha;
  // The 32-bit formats already hold BGRA texels: the file is written from
  // the locked rows themselves, so a screenshot holds the frame in memory
  // once (a render target's read-back), not twice. Other formats are
  // converted into a picture first.
  const bool in_place = desc.Format == D3DFMT_A8R8G8B8 || desc.Format == D3DFMT_X8R8G8B8;
  picture_t picture;
  host::image::bgra_rows_t rows;
  D3DLOCKED_RECT locked{};
  band_reader_t band;
  // Reading in bands is tried first for the 32-bit formats. If the surface cannot give its rows
  // that way, it is locked instead; other formats go through `load`.
  const bool banded = in_place && band.start(surface, desc, rect, rows);
  HRESULT hr = banded     ? D3D_OK
               : in_place ? lock_rows(surface, desc, rect, locked, rows)
                          : load(surface, rect, picture);
  if (FAILED(hr)) return log_fail(hr, "D3DXSaveSurfaceToFile", "surface cannot be read");
  // Only `lock_rows` leaves the surface locked. `load` has already unlocked it, and the band
  // reader never locks it.
  const bool locked_rows = in_place && !banded;
  // The rows view `picture` without holding a copy, so it must live until the writer is done.
  if (!in_place) rows = host::image::rows_of(picture);
  rows.opaque = !alpha;
  std::string why;
  bool ok = true;
  if (format == D3DXIFF_JPG) {
    ok = host::image::write_jpeg(rows, 90, out, &why);
  } else if (format == D3DXIFF_PNG) {
    ok = host::image::write_png(rows, alpha, out, &why);
  } else {
    ok = host::image::write_bmp(rows, out);
    if (!ok) why = "picture is too large for a BMP file";
  }
  // Unlocking has to wait until the writer has finished, because its rows lie in the locked
  // memory, and has to come before the returns below.
  if (locked_rows) surface->UnlockRect();
  // This is tested before `ok`: the writer cannot tell that a band failed and may report success
  // over texels that were never read.
  if (band.failed) return log_fail(E_FAIL, "D3DXSaveSurfaceToFile", "surface cannot be read");
  return ok ? D3D_OK : log_fail(E_FAIL, "D3DXSaveSurfaceToFile", why);
}

HRESULT D3DXSaveSurfaceToFileW(LPCWSTR file, D3DXIMAGE_FILEFORMAT format, IDirect3DSurface9* surface,
                               const PALETTEENTRY* palette, const RECT* rect) {
  if (!file) return D3DERR_INVALIDCALL;
  std::vector<std::uint8_t> bytes;
  // The whole file is built in memory first, so a failure to read or encode the surface returns
  // before the file on disk is touched.
  HRESULT hr = D3DXSaveSurfaceToFileInMemory(bytes, format, surface, palette, rect);
  if (FAILED(hr)) return hr;
  const std::string path = host::fs::to_disk_path(std::wstring_view(file));
  const std::string_view view(reinterpret_cast<const char*>(bytes.data()), bytes.size());
  return host::fs::replace_file(path, view) ? D3D_OK : E_FAIL;
}
