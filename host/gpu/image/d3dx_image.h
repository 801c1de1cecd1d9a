// D3DX-shaped picture loading and saving: textures, cube textures and
// surfaces from picture files in memory, and surfaces saved to BMP, PNG or
// JPEG files. Game code calls these as it would call D3DX; a file that does
// not decode is a failed call with a logged line, never an empty texture.
#pragma once

#include <cstdint>
#include <vector>

#include "host/gpu/d3d9.h"
#include "host/gpu/x/d3dx_tex.h"

constexpr HRESULT D3DXERR_INVALIDDATA = static_cast<HRESULT>(0x88760B59);

// The file's size, levels and pixel format. Block-compressed DDS files report
// D3DFMT_A8R8G8B8: the device has no block formats, so their texels are
// expanded when a texture is made.
HRESULT D3DXGetImageInfoFromFileInMemory(const void* pSrcData, UINT SrcDataSize, D3DXIMAGE_INFO* pSrcInfo);

// Width, Height: 0, D3DX_DEFAULT or D3DX_DEFAULT_NONPOW2 keep the picture's
// size (the device takes any size); other values resample it. MipLevels: 0 or
// D3DX_DEFAULT make the whole chain (a DDS file's own levels are used when
// it has them). A non-zero ColorKey turns texels of that colour into
// transparent black. Format D3DFMT_UNKNOWN keeps the file's format.
HRESULT D3DXCreateTextureFromFileInMemoryEx(IDirect3DDevice9* pDevice, const void* pSrcData, UINT SrcDataSize,
                                            UINT Width, UINT Height, UINT MipLevels, DWORD Usage, D3DFORMAT Format,
                                            D3DPOOL Pool, DWORD Filter, DWORD MipFilter, D3DCOLOR ColorKey,
                                            D3DXIMAGE_INFO* pSrcInfo, PALETTEENTRY* pPalette,
                                            IDirect3DTexture9** ppTexture);
// A cube texture from a DDS cube map, or from a flat picture (each face the same).
HRESULT D3DXCreateCubeTextureFromFileInMemoryEx(IDirect3DDevice9* pDevice, const void* pSrcData, UINT SrcDataSize,
                                                UINT Size, UINT MipLevels, DWORD Usage, D3DFORMAT Format,
                                                D3DPOOL Pool, DWORD Filter, DWORD MipFilter, D3DCOLOR ColorKey,
                                                D3DXIMAGE_INFO* pSrcInfo, PALETTEENTRY* pPalette,
                                                IDirect3DCubeTexture9** ppCubeTexture);
// The source rectangle of the picture (null: all) into the destination
// rectangle of the surface (null: all), resampled when the sizes differ.
HRESULT D3DXLoadSurfaceFromFileInMemory(IDirect3DSurface9* pDestSurface, const PALETTEENTRY* pDestPalette,
                                        const RECT* pDestRect, const void* pSrcData, UINT SrcDataSize,
                                        const RECT* pSrcRect, DWORD Filter, D3DCOLOR ColorKey,
                                        D3DXIMAGE_INFO* pSrcInfo);

// The rectangle of the surface (null: all) as a BMP, JPEG or PNG file (other
// formats: D3DERR_INVALIDCALL). The file is replaced crash-safely.
HRESULT D3DXSaveSurfaceToFileW(LPCWSTR pDestFile, D3DXIMAGE_FILEFORMAT DestFormat, IDirect3DSurface9* pSrcSurface,
                               const PALETTEENTRY* pSrcPalette, const RECT* pSrcRect);
HRESULT D3DXSaveSurfaceToFileInMemory(std::vector<std::uint8_t>& out, D3DXIMAGE_FILEFORMAT DestFormat,
                                      IDirect3DSurface9* pSrcSurface, const PALETTEENTRY* pSrcPalette,
                                      const RECT* pSrcRect);
