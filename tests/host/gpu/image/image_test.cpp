// Picture decoders and writers, and the D3DX-shaped loaders on the null device.
#include "host/gpu/image/image.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include <png.h>
#include <zlib.h>

#include "host/gpu/gpu.h"
#include "host/gpu/image/d3dx_image.h"
#include "tests/host/gpu/gpu_test_device.h"

namespace {

using bytes_t = std::vector<std::uint8_t>;
using host::image::picture_t;

void put16(bytes_t& b, unsigned v) {
  b.push_back(static_cast<std::uint8_t>(v));
  b.push_back(static_cast<std::uint8_t>(v >> 8));
}
void put32(bytes_t& b, unsigned v) {
  put16(b, v & 0xFFFF);
  put16(b, v >> 16);
}

// 2 x 2: red, green / blue, half-transparent white.
picture_t sample() {
  picture_t p;
  p.width = 2;
  p.height = 2;
  const DWORD texels[4] = {0xFFFF0000, 0xFF00FF00, 0xFF0000FF, 0x80FFFFFF};
  p.bgra.resize(16);
  std::memcpy(p.bgra.data(), texels, 16);
  return p;
}

// 24-bit, bottom-up rows padded to 4 bytes.
bytes_t bmp24() {
  bytes_t b = {'B', 'M'};
  put32(b, 54 + 16);
  put32(b, 0);
  put32(b, 54);
  put32(b, 40);
  put32(b, 2);
  put32(b, 2);
  put16(b, 1);
  put16(b, 24);
  for (int i = 0; i < 6; ++i) put32(b, 0);
  const std::uint8_t rows[16] = {0xFF, 0, 0, 0xFF, 0xFF, 0xFF, 0, 0,   // bottom: blue, white
                                 0, 0, 0xFF, 0, 0xFF, 0, 0, 0};       // top: red, green
  b.insert(b.end(), rows, rows + 16);
  return b;
}

// The same picture stored top-down: a negative height, the top row first.
bytes_t bmp24_top_down() {
  bytes_t b = bmp24();
  b[22] = 0xFE;  // the height, -2
  b[23] = b[24] = b[25] = 0xFF;
  std::swap_ranges(b.begin() + 54, b.begin() + 62, b.begin() + 62);
  return b;
}

// Uncompressed 32-bit true colour, top-down (descriptor bit 5).
bytes_t tga32() {
  bytes_t b = {0, 0, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0};
  put16(b, 2);
  put16(b, 2);
  b.push_back(32);
  b.push_back(0x28);
  const std::uint8_t texels[16] = {0, 0, 0xFF, 0xFF, 0, 0xFF, 0, 0xFF, 0xFF, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF, 0x80};
  b.insert(b.end(), texels, texels + 16);
  return b;
}

bytes_t dds_header(unsigned width, unsigned height, unsigned levels, unsigned pfFlags, unsigned fourcc,
                   unsigned bits, const unsigned masks[4], unsigned caps2) {
  bytes_t b = {'D', 'D', 'S', ' '};
  put32(b, 124);
  put32(b, 0x1007 | (levels > 1 ? 0x20000 : 0));
  put32(b, height);
  put32(b, width);
  put32(b, 0);
  put32(b, 0);
  put32(b, levels);
  for (int i = 0; i < 11; ++i) put32(b, 0);
  put32(b, 32);
  put32(b, pfFlags);
  put32(b, fourcc);
  put32(b, bits);
  for (int i = 0; i < 4; ++i) put32(b, masks ? masks[i] : 0);
  put32(b, 0x1000);
  put32(b, caps2);
  for (int i = 0; i < 3; ++i) put32(b, 0);
  return b;
}

const unsigned argb_masks[4] = {0x00FF0000, 0x0000FF00, 0x000000FF, 0xFF000000};

// A8R8G8B8 2 x 2 with its 1 x 1 mip level.
bytes_t dds_argb() {
  bytes_t b = dds_header(2, 2, 2, 0x41, 0, 32, argb_masks, 0);
  const picture_t p = sample();
  b.insert(b.end(), p.bgra.begin(), p.bgra.end());
  put32(b, 0xFF123456);
  return b;
}

// One 4 x 4 DXT1 block: colour 0 red, colour 1 blue; rows use indices 0, 1, 2, 3.
bytes_t dds_dxt1() {
  bytes_t b = dds_header(4, 4, 1, 0x4, D3DFMT_DXT1, 0, nullptr, 0);
  put16(b, 0xF800);
  put16(b, 0x001F);
  put32(b, 0xE4E4E4E4);  // each row: 0, 1, 2, 3
  return b;
}

// One DXT5 block: alpha 255 .. 0 interpolated, colour all white.
bytes_t dds_dxt5() {
  bytes_t b = dds_header(4, 4, 1, 0x4, D3DFMT_DXT5, 0, nullptr, 0);
  b.push_back(255);
  b.push_back(0);
  for (int i = 0; i < 6; ++i) b.push_back(0x49);
  put16(b, 0xFFFF);
  put16(b, 0xFFFF);
  put32(b, 0);
  return b;
}

// A 1 x 1 cube map, face i of colour 0xFF000000 + i.
bytes_t dds_cube() {
  bytes_t b = dds_header(1, 1, 1, 0x41, 0, 32, argb_masks, 0xFE00);
  for (unsigned i = 0; i < 6; ++i) put32(b, 0xFF000000 + i);
  return b;
}

bytes_t png_of(const picture_t& p) {
  bytes_t out;
  std::string why;
  EXPECT_TRUE(host::image::write_png(p, true, out, &why)) << why;
  return out;
}

bytes_t deflated(const bytes_t& raw) {
  uLongf packed_size = compressBound(static_cast<uLong>(raw.size()));
  bytes_t packed(packed_size);
  EXPECT_EQ(Z_OK, compress2(packed.data(), &packed_size, raw.data(), static_cast<uLong>(raw.size()), 6));
  packed.resize(packed_size);
  return packed;
}

void put_be32(bytes_t& out, std::uint32_t v) {
  for (int shift = 24; shift >= 0; shift -= 8) out.push_back(static_cast<std::uint8_t>(v >> shift));
}

bytes_t png_header(std::uint32_t width, std::uint32_t height, int depth, int colour_type) {
  bytes_t header;
  put_be32(header, width);
  put_be32(header, height);
  for (const int v : {depth, colour_type, 0, 0, 0}) header.push_back(static_cast<std::uint8_t>(v));
  return header;
}

// The signature and the chunks, each with its length and check sum.
bytes_t png_file(const std::vector<std::pair<const char*, bytes_t>>& chunks) {
  bytes_t out = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  for (const auto& [kind, body] : chunks) {
    put_be32(out, static_cast<std::uint32_t>(body.size()));
    const std::size_t start = out.size();
    out.insert(out.end(), kind, kind + 4);
    out.insert(out.end(), body.begin(), body.end());
    put_be32(out, static_cast<std::uint32_t>(crc32(0, &out[start], static_cast<uInt>(out.size() - start))));
  }
  return out;
}

// A PNG file put together chunk by chunk: 8-bit RGB or RGBA rows, row y
// filtered with filter y % 5 (every filter PNG has), the data split into
// `parts` chunks, and a text chunk before the end when asked.
bytes_t hand_made_png(const picture_t& p, bool alpha, int parts, bool text, int bad_filter_row = -1) {
  const std::size_t channels = alpha ? 4 : 3, row_bytes = p.width * channels;
  std::vector<bytes_t> raw(p.height);
  for (UINT y = 0; y < p.height; ++y)
    for (UINT x = 0; x < p.width; ++x) {
      const std::uint8_t* t = &p.bgra[(y * p.width + x) * 4];
      for (std::uint8_t c : {t[2], t[1], t[0], t[3]})
        if (raw[y].size() < (x + 1) * channels) raw[y].push_back(c);
    }
  bytes_t filtered;
  for (UINT y = 0; y < p.height; ++y) {
    const int filter = static_cast<int>(y % 5);
    filtered.push_back(static_cast<std::uint8_t>(static_cast<int>(y) == bad_filter_row ? 5 : filter));
    for (std::size_t i = 0; i < row_bytes; ++i) {
      const int a = i >= channels ? raw[y][i - channels] : 0, b = y > 0 ? raw[y - 1][i] : 0;
      const int c = i >= channels && y > 0 ? raw[y - 1][i - channels] : 0;
      const int pa = std::abs(b - c), pb = std::abs(a - c), pc = std::abs(a + b - 2 * c);
      const int predictor[5] = {0, a, b, (a + b) / 2, pa <= pb && pa <= pc ? a : (pb <= pc ? b : c)};
      filtered.push_back(static_cast<std::uint8_t>(raw[y][i] - predictor[filter]));
    }
  }
  const bytes_t packed = deflated(filtered);
  bytes_t header = png_header(p.width, p.height, 8, alpha ? 6 : 2);
  std::vector<std::pair<const char*, bytes_t>> chunks = {{"IHDR", header}};
  const std::size_t step = packed.size() / static_cast<std::size_t>(parts) + 1;
  for (std::size_t at = 0; at < packed.size(); at += step)
    chunks.emplace_back("IDAT", bytes_t(packed.begin() + static_cast<long>(at),
                                        packed.begin() + static_cast<long>(std::min(packed.size(), at + step))));
  if (text) chunks.emplace_back("tEXt", bytes_t{'a', 0, 'b'});
  chunks.emplace_back("IEND", bytes_t{});
  return png_file(chunks);
}

// A grey PNG of one row, 8 or 16 bits a sample, with the chunks `before`
// between its header and its data.
bytes_t grey_png(int depth, const std::vector<std::uint16_t>& samples,
                 const std::vector<std::pair<const char*, bytes_t>>& before = {}) {
  bytes_t row = {0};
  for (const std::uint16_t v : samples) {
    if (depth == 16) row.push_back(static_cast<std::uint8_t>(v >> 8));
    row.push_back(static_cast<std::uint8_t>(v));
  }
  std::vector<std::pair<const char*, bytes_t>> chunks = {
      {"IHDR", png_header(static_cast<std::uint32_t>(samples.size()), 1, depth, 0)}};
  chunks.insert(chunks.end(), before.begin(), before.end());
  chunks.emplace_back("IDAT", deflated(row));
  chunks.emplace_back("IEND", bytes_t{});
  return png_file(chunks);
}

}  // namespace

// The game's own plain PNG files take a quicker way than other files: both
// ways give the same texels, and damage found on the quicker way still fails.
TEST(ImageDecode, PlainPngFilesReadAsEveryOtherPngDoes) {
  picture_t p;
  p.width = 7;
  p.height = 11;
  for (unsigned i = 0; i < p.width * p.height * 4; ++i) p.bgra.push_back(static_cast<std::uint8_t>(i * 73 + i / 5));
  picture_t opaque = p;
  for (std::size_t i = 3; i < opaque.bgra.size(); i += 4) opaque.bgra[i] = 0xFF;
  const struct {
    const char* name;
    bool alpha;
    int parts;
    bool text;
  } cases[] = {{"rgba, one data chunk", true, 1, false}, {"rgba, three data chunks", true, 3, false},
               {"rgba with a text chunk", true, 1, true},  {"rgb, one data chunk", false, 1, false},
               {"rgb, two data chunks", false, 2, false},  {"rgb with a text chunk", false, 2, true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const bytes_t file = hand_made_png(p, c.alpha, c.parts, c.text);
    picture_t got;
    std::string why;
    ASSERT_TRUE(host::image::decode(file.data(), file.size(), got, &why)) << why;
    EXPECT_EQ(got.width, p.width);
    EXPECT_EQ(got.height, p.height);
    EXPECT_EQ(got.bgra, c.alpha ? p.bgra : opaque.bgra);

    bytes_t bad_sum = file;  // the last byte of the data's checksum
    bad_sum[bad_sum.size() - 12 - (c.text ? 15 : 0) - 5] ^= 0x01;
    const bytes_t bad_filter = hand_made_png(p, c.alpha, c.parts, c.text, 6);
    for (const bytes_t& damaged : {bad_sum, bad_filter}) {
      picture_t none;
      EXPECT_FALSE(host::image::decode(damaged.data(), damaged.size(), none, &why));
      EXPECT_TRUE(none.bgra.empty());
    }
  }
}

// The image cache's form of a picture (decode_to_bmp) is the BMP write_bmp
// makes of the decoded picture, alpha mask and all, whichever way the file
// takes to it; a file that does not decode fails.
TEST(ImageDecode, CachedFormIsTheBmpOfTheDecodedPicture) {
  picture_t p;
  p.width = 7;
  p.height = 11;
  for (unsigned i = 0; i < p.width * p.height * 4; ++i) p.bgra.push_back(static_cast<std::uint8_t>(i * 59 + i / 3));
  const struct {
    const char* name;
    bytes_t file;
    bool alpha;  // the file has an alpha channel
  } cases[] = {{"plain rgba png", hand_made_png(p, true, 1, false), true},
               {"plain rgba png in three chunks", hand_made_png(p, true, 3, false), true},
               {"plain rgb png", hand_made_png(p, false, 2, false), false},
               {"png with a text chunk", hand_made_png(p, true, 1, true), true},
               {"32-bit tga", tga32(), true},
               {"24-bit bmp", bmp24(), false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    picture_t decoded;
    std::string why;
    ASSERT_TRUE(host::image::decode(c.file.data(), c.file.size(), decoded, &why)) << why;
    bytes_t want;
    ASSERT_TRUE(host::image::write_bmp(decoded, want, c.alpha));
    host::image::byte_buffer_t got;
    ASSERT_TRUE(host::image::decode_to_bmp(c.file.data(), c.file.size(), got, &why)) << why;
    EXPECT_EQ(want, bytes_t(got.begin(), got.end()));
  }
  const bytes_t bad_filter = hand_made_png(p, true, 1, false, 6);
  host::image::byte_buffer_t none;
  std::string why;
  EXPECT_FALSE(host::image::decode_to_bmp(bad_filter.data(), bad_filter.size(), none, &why));
  EXPECT_FALSE(why.empty());
}

TEST(ImageDecode, EachFormatGivesItsTexels) {
  struct case_t {
    const char* name;
    bytes_t bytes;
    host::image::file_kind_t kind;
    D3DFORMAT format;
    std::vector<DWORD> texels;
    int tolerance;
  };
  const std::vector<DWORD> rgbw = {0xFFFF0000, 0xFF00FF00, 0xFF0000FF, 0x80FFFFFF};
  const std::vector<DWORD> rgbw_opaque = {0xFFFF0000, 0xFF00FF00, 0xFF0000FF, 0xFFFFFFFF};
  picture_t flat;
  flat.width = 16;
  flat.height = 16;
  flat.bgra.assign(16 * 16 * 4, 0);
  for (std::size_t i = 0; i < flat.bgra.size(); i += 4) {
    flat.bgra[i + 1] = 0x80;  // 0xFF008000: a flat green compresses without ringing
    flat.bgra[i + 3] = 0xFF;
  }
  bytes_t jpeg;
  std::string why;
  ASSERT_TRUE(host::image::write_jpeg(flat, 95, jpeg, &why)) << why;
  const case_t cases[] = {
      {"png", png_of(sample()), host::image::file_kind_t::png, D3DFMT_A8R8G8B8, rgbw, 0},
      {"bmp", bmp24(), host::image::file_kind_t::bmp, D3DFMT_X8R8G8B8, rgbw_opaque, 0},
      {"bmp top-down", bmp24_top_down(), host::image::file_kind_t::bmp, D3DFMT_X8R8G8B8, rgbw_opaque, 0},
      {"tga", tga32(), host::image::file_kind_t::tga, D3DFMT_A8R8G8B8, rgbw, 0},
      {"jpeg", jpeg, host::image::file_kind_t::jpeg, D3DFMT_X8R8G8B8, {0xFF008000, 0xFF008000}, 3},
      {"dds argb", dds_argb(), host::image::file_kind_t::dds, D3DFMT_A8R8G8B8, rgbw, 0},
      {"dds dxt1", dds_dxt1(), host::image::file_kind_t::dds, D3DFMT_A8R8G8B8,
       {0xFFFF0000, 0xFF0000FF, 0xFFAA0055, 0xFF5500AA}, 1},
  };
  for (const case_t& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(c.kind, host::image::sniff(c.bytes.data(), c.bytes.size()));
    host::image::picture_info_t info;
    ASSERT_TRUE(host::image::read_info(c.bytes.data(), c.bytes.size(), info, &why)) << why;
    EXPECT_EQ(c.format, info.format);
    picture_t p;
    ASSERT_TRUE(host::image::decode(c.bytes.data(), c.bytes.size(), p, &why)) << why;
    EXPECT_EQ(info.width, p.width);
    EXPECT_EQ(info.height, p.height);
    for (std::size_t i = 0; i < c.texels.size(); ++i) {
      const UINT x = static_cast<UINT>(i % p.width), y = static_cast<UINT>(i / p.width);
      EXPECT_TRUE(host::gpu::test::color_near(p.texel(x, y), c.texels[i], c.tolerance)) << "texel " << i;
    }
  }
}

TEST(ImageDecode, DdsAlphaLevelsAndCubeFaces) {
  std::string why;
  host::image::dds_t dds;
  bytes_t b = dds_dxt5();
  ASSERT_TRUE(host::image::decode_dds(b.data(), b.size(), dds, &why)) << why;
  // Index bits of 0x49 bytes: texel 0 takes index 1 (alpha 0), texel 3 index 4 (4/7 of 255).
  EXPECT_EQ(0x00FFFFFFu, dds.surfaces[0].texel(0, 0));
  EXPECT_EQ(0x91FFFFFFu, dds.surfaces[0].texel(3, 0));

  b = dds_argb();
  ASSERT_TRUE(host::image::decode_dds(b.data(), b.size(), dds, &why)) << why;
  ASSERT_EQ(2u, dds.surfaces.size());
  EXPECT_EQ(0xFF123456u, dds.surfaces[1].texel(0, 0));

  b = dds_cube();
  ASSERT_TRUE(host::image::decode_dds(b.data(), b.size(), dds, &why)) << why;
  EXPECT_TRUE(dds.info.cube);
  ASSERT_EQ(6u, dds.surfaces.size());
  for (unsigned i = 0; i < 6; ++i) EXPECT_EQ(0xFF000000u + i, dds.surfaces[i].texel(0, 0));
}

TEST(ImageDecode, BadInputFailsWithAReason) {
  bytes_t png = png_of(sample());
  bytes_t png_half(png.begin(), png.begin() + static_cast<long>(png.size() / 2));
  bytes_t png_bad_body = png;
  for (std::size_t i = 40; i < png_bad_body.size() - 12; ++i) png_bad_body[i] ^= 0x5A;
  bytes_t bmp_head = bmp24();
  bmp_head.resize(30);
  bytes_t bmp_short = bmp24();
  bmp_short.resize(bmp_short.size() - 4);
  bytes_t bmp_claims = bmp24();
  bmp_claims[18] = 0x40;  // 8000 x 8000 texels said, 16 bytes given
  bmp_claims[19] = 0x1F;
  bmp_claims[22] = 0x40;
  bmp_claims[23] = 0x1F;
  bytes_t bmp_odd_compression = bmp_claims;  // read as raw rows all the same
  bmp_odd_compression[30] = 0xFC;
  bmp_odd_compression[31] = bmp_odd_compression[32] = bmp_odd_compression[33] = 0xFF;
  bytes_t tga_short = tga32();
  tga_short.resize(tga_short.size() - 4);
  bytes_t dds_short = dds_argb();
  dds_short.resize(dds_short.size() - 5);
  bytes_t dds_zero = dds_header(0, 4, 1, 0x41, 0, 32, argb_masks, 0);
  bytes_t dds_huge = dds_header(0x40000000, 0x40000000, 1, 0x41, 0, 32, argb_masks, 0);
  bytes_t dds_mips = dds_header(4, 4, 9, 0x41, 0, 32, argb_masks, 0);
  dds_mips.resize(dds_mips.size() + 4096);
  bytes_t dds_fourcc = dds_header(4, 4, 1, 0x4, MAKEFOURCC('A', 'T', 'I', '2'), 0, nullptr, 0);
  dds_fourcc.resize(dds_fourcc.size() + 64);
  bytes_t dds_half_cube = dds_header(1, 1, 1, 0x41, 0, 32, argb_masks, 0x0600);
  dds_half_cube.resize(dds_half_cube.size() + 24);
  // A JPEG whose header is whole: libjpeg only warns about what follows.
  picture_t stripes;
  stripes.width = stripes.height = 32;
  for (unsigned i = 0; i < 32 * 32; ++i)
    for (std::uint8_t c : {std::uint8_t(i * 7), std::uint8_t(i % 32 * 8), std::uint8_t(i / 32 * 8), std::uint8_t(255)})
      stripes.bgra.push_back(c);
  bytes_t jpeg;
  std::string jpeg_why;
  ASSERT_TRUE(host::image::write_jpeg(stripes, 90, jpeg, &jpeg_why)) << jpeg_why;
  std::size_t scan = 0;  // the first byte after the start-of-scan segment
  for (std::size_t i = 0; i + 3 < jpeg.size() && !scan; ++i)
    if (jpeg[i] == 0xFF && jpeg[i + 1] == 0xDA) scan = i + 2 + (jpeg[i + 2] << 8 | jpeg[i + 3]);
  ASSERT_GT(scan, 0u);
  bytes_t jpeg_cut(jpeg.begin(), jpeg.begin() + static_cast<long>(scan + (jpeg.size() - scan) / 3));
  bytes_t jpeg_marker = jpeg;  // a marker in the middle of the coded data
  jpeg_marker[scan + (jpeg.size() - scan) / 3] = 0xFF;
  jpeg_marker[scan + (jpeg.size() - scan) / 3 + 1] = 0xD9;
  const struct {
    const char* name;
    bytes_t bytes;
  } cases[] = {
      {"empty", {}},
      {"noise", {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12}},
      {"png truncated", png_half},
      {"png damaged", png_bad_body},
      {"bmp header only", bmp_head},
      {"bmp truncated", bmp_short},
      {"bmp size without texels", bmp_claims},
      {"bmp size without texels, odd compression", bmp_odd_compression},
      {"tga truncated", tga_short},
      {"dds truncated", dds_short},
      {"dds zero width", dds_zero},
      {"dds impossible size", dds_huge},
      {"dds too many levels", dds_mips},
      {"dds unknown fourcc", dds_fourcc},
      {"dds cube lacks faces", dds_half_cube},
      {"jpeg truncated", jpeg_cut},
      {"jpeg data damaged", jpeg_marker},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    picture_t p;
    std::string why;
    EXPECT_FALSE(host::image::decode(c.bytes.data(), c.bytes.size(), p, &why));
    EXPECT_FALSE(why.empty());
    EXPECT_TRUE(p.bgra.empty());
  }
}

TEST(ImageWrite, BmpPngJpegRoundTrip) {
  const picture_t p = sample();
  bytes_t bytes;
  std::string why;
  picture_t back;
  ASSERT_TRUE(host::image::write_bmp(p, bytes));
  ASSERT_TRUE(host::image::decode(bytes.data(), bytes.size(), back, &why)) << why;
  EXPECT_EQ(p.bgra, back.bgra);  // alpha survives: the image cache relies on it
  ASSERT_TRUE(host::image::write_png(p, false, bytes, &why)) << why;
  ASSERT_TRUE(host::image::decode(bytes.data(), bytes.size(), back, &why)) << why;
  EXPECT_EQ(0xFFFFFFFFu, back.texel(1, 1));
  ASSERT_TRUE(host::image::write_jpeg(p, 90, bytes, &why)) << why;
  EXPECT_EQ(host::image::file_kind_t::jpeg, host::image::sniff(bytes.data(), bytes.size()));
}

// A written PNG reads back, through the PNG library as through our own
// reader, as the texels it was written from: every channel of every texel
// counts, each row's filter starts again at its left edge, and rows fetched
// one at a time (a screenshot's) come out as rows in place do.
TEST(ImageWrite, PngReadsBackAsItsTexels) {
  picture_t p;
  p.width = 37;  // no multiple of any vector width
  p.height = 5;
  for (std::uint32_t i = 0; i < p.width * p.height * 4; ++i)
    p.bgra.push_back(static_cast<std::uint8_t>(i * 97 + (i >> 7) * 31 + 5));
  for (const bool alpha : {true, false}) {
    for (const bool fetched : {false, true}) {
      SCOPED_TRACE(std::string(alpha ? "alpha" : "opaque") + (fetched ? ", rows fetched" : ", rows in place"));
      host::image::bgra_rows_t rows = host::image::rows_of(p);
      if (fetched) {
        rows.top = nullptr;
        rows.fetch = [&p](UINT y) { return p.bgra.data() + std::size_t{y} * p.width * 4; };
      }
      rows.opaque = !alpha;
      bytes_t bytes;
      std::string why;
      ASSERT_TRUE(host::image::write_png(rows, alpha, bytes, &why)) << why;
      picture_t want = p;
      if (!alpha)
        for (std::size_t i = 3; i < want.bgra.size(); i += 4) want.bgra[i] = 0xFF;

      picture_t ours;
      ASSERT_TRUE(host::image::decode(bytes.data(), bytes.size(), ours, &why)) << why;
      EXPECT_EQ(want.bgra, ours.bgra);

      png_image image{};
      image.version = PNG_IMAGE_VERSION;
      ASSERT_TRUE(png_image_begin_read_from_memory(&image, bytes.data(), bytes.size())) << image.message;
      image.format = PNG_FORMAT_BGRA;
      std::vector<std::uint8_t> theirs(PNG_IMAGE_SIZE(image));
      ASSERT_TRUE(png_image_finish_read(&image, nullptr, theirs.data(), 0, nullptr)) << image.message;
      EXPECT_EQ(p.width, image.width);
      EXPECT_EQ(p.height, image.height);
      EXPECT_EQ(want.bgra, theirs);
    }
  }
  bytes_t bytes{1, 2, 3};
  std::string why;
  picture_t empty;
  EXPECT_FALSE(host::image::write_png(empty, true, bytes, &why));
  EXPECT_TRUE(bytes.empty());
  EXPECT_FALSE(why.empty());
}

// The image cache's BMPs are read back by copying their rows; what comes out
// must be what the general reader makes of the same texels under a version 5
// header (which only it reads), alpha included: a picture clear everywhere
// stays clear, a picture stored without alpha reads as opaque.
TEST(ImageDecode, OwnBmpReadsAsTheGeneralReaderDoes) {
  picture_t clear = sample();
  for (std::size_t i = 3; i < clear.bgra.size(); i += 4) clear.bgra[i] = 0;
  picture_t wide;
  wide.width = 3;
  wide.height = 5;
  for (std::uint8_t i = 0; i < 60; ++i) wide.bgra.push_back(static_cast<std::uint8_t>(i * 37 + 11));
  const struct {
    const char* name;
    picture_t picture;
    bool alpha;
  } cases[] = {{"alpha", sample(), true}, {"opaque", sample(), false}, {"all clear", clear, true},
               {"odd size", wide, true}, {"odd size opaque", wide, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    bytes_t own;
    ASSERT_TRUE(host::image::write_bmp(c.picture, own, c.alpha));
    // The same file under a version 5 header: 16 bytes more before the texels.
    bytes_t v5 = own;
    v5.insert(v5.begin() + 122, 16, 0);
    const std::uint32_t fields[][2] = {{2, static_cast<std::uint32_t>(v5.size())}, {10, 138}, {14, 124}};
    for (const auto& [at, value] : fields) std::memcpy(&v5[at], &value, 4);
    picture_t fast, general;
    std::string why;
    ASSERT_TRUE(host::image::decode(own.data(), own.size(), fast, &why)) << why;
    ASSERT_TRUE(host::image::decode(v5.data(), v5.size(), general, &why)) << why;
    EXPECT_EQ(general.width, fast.width);
    EXPECT_EQ(general.height, fast.height);
    EXPECT_EQ(general.bgra, fast.bgra);
  }
  // A cut body is refused, not read past its end.
  bytes_t own;
  ASSERT_TRUE(host::image::write_bmp(sample(), own));
  own.resize(own.size() - 1);
  picture_t p;
  std::string why;
  EXPECT_FALSE(host::image::decode(own.data(), own.size(), p, &why));
}

// An 8-bit paletted BMP, 4 x 1, with the indices 0, 1, 200 and 255 and a
// palette of `entries` colours (entry i is red i, green 255 - i, blue 7), under
// an OS/2 (12-byte) or a Windows (40-byte) header.
bytes_t paletted_bmp(unsigned header, unsigned entries) {
  const unsigned entry = header == 12 ? 3 : 4;
  const unsigned offset = 14 + header + entries * entry;
  bytes_t b = {'B', 'M'};
  put32(b, offset + 4);
  put32(b, 0);
  put32(b, offset);
  put32(b, header);
  if (header == 12) {
    put16(b, 4);
    put16(b, 1);
  } else {
    put32(b, 4);
    put32(b, 1);
  }
  put16(b, 1);
  put16(b, 8);
  if (header == 40) {
    for (const unsigned v : {0u, 4u, 0u, 0u, entries, 0u}) put32(b, v);
  }
  for (unsigned i = 0; i < entries; ++i) {
    for (const unsigned v : {7u, 255 - i, i}) b.push_back(static_cast<std::uint8_t>(v));
    if (entry == 4) b.push_back(0);
  }
  for (const std::uint8_t index : {0, 1, 200, 255}) b.push_back(index);
  return b;
}

// A 16-bit file without a gamma (gAMA or sRGB) is sRGB as an 8-bit one is,
// whatever other colour chunks it has: it reads as its 8-bit twin does; one
// tagged as linear light reads brighter.
TEST(ImageDecode, SixteenBitGreyReadsAsItsEightBitTwin) {
  const std::vector<std::uint16_t> eight = {0, 1, 64, 128, 187, 254, 255};
  std::vector<std::uint16_t> sixteen;
  for (const std::uint16_t v : eight) sixteen.push_back(static_cast<std::uint16_t>(v * 257));
  const auto read = [](const bytes_t& file) {
    picture_t p;
    std::string why;
    EXPECT_TRUE(host::image::decode(file.data(), file.size(), p, &why)) << why;
    return p.bgra;
  };
  const bytes_t twin = read(grey_png(8, eight));
  ASSERT_EQ(twin.size(), eight.size() * 4);
  EXPECT_EQ(twin[2 * 4], 64);
  EXPECT_EQ(read(grey_png(16, sixteen)), twin);
  EXPECT_EQ(read(grey_png(16, sixteen, {{"tEXt", bytes_t{'a', 0, 'b'}}})), twin);
  // Editors write 16-bit files with a profile or primaries but no gamma:
  // neither says the light is linear.
  bytes_t primaries;
  for (const std::uint32_t v : {31270u, 32900u, 64000u, 33000u, 30000u, 60000u, 15000u, 6000u}) put_be32(primaries, v);
  EXPECT_EQ(read(grey_png(16, sixteen, {{"cHRM", primaries}})), twin) << "primaries";
  // The smallest grey display profile: its header and no tags.
  bytes_t profile;
  for (const std::uint32_t v : {132u, 0u, 0x02100000u, 0x6D6E7472u /* mntr */, 0x47524159u /* GRAY */,
                                0x58595A20u /* XYZ */, 0u, 0u, 0u, 0x61637370u /* acsp */, 0u, 0u, 0u, 0u, 0u, 0u,
                                0u, 0x0000F6D6u, 0x00010000u, 0x0000D32Du /* D50 */})
    put_be32(profile, v);
  profile.resize(132, 0);
  bytes_t icc = {'g', 'r', 'e', 'y', 0, 0};
  const bytes_t packed = deflated(profile);
  icc.insert(icc.end(), packed.begin(), packed.end());
  EXPECT_EQ(read(grey_png(16, sixteen, {{"iCCP", icc}})), twin) << "a profile";
  EXPECT_EQ(read(grey_png(16, sixteen, {{"iCCP", icc}, {"cHRM", primaries}})), twin) << "both";
  const bytes_t linear = read(grey_png(16, sixteen, {{"gAMA", bytes_t{0, 1, 0x86, 0xA0}}}));
  ASSERT_EQ(linear.size(), twin.size());
  EXPECT_GT(linear[3 * 4], twin[3 * 4] + 40) << "a mid-tone tagged as linear light";
  EXPECT_EQ(read(grey_png(16, sixteen, {{"cHRM", primaries}, {"gAMA", bytes_t{0, 1, 0x86, 0xA0}}})), linear)
      << "primaries and a linear gamma";
}

// Indices past a short palette read black, the same on every load; a full
// palette is read whole, its last entries too.
TEST(ImageDecode, IndicesPastAShortPaletteReadBlack) {
  const struct {
    unsigned header, entries;
  } cases[] = {{40, 256}, {12, 2}, {40, 2}, {12, 256}, {12, 201}, {40, 201}};
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.header << "-byte header, " << c.entries << " entries");
    const bytes_t file = paletted_bmp(c.header, c.entries);
    bytes_t expected;
    for (const unsigned index : {0u, 1u, 200u, 255u}) {
      if (index < c.entries) expected.insert(expected.end(), {7, static_cast<std::uint8_t>(255 - index), static_cast<std::uint8_t>(index), 255});
      else expected.insert(expected.end(), {0, 0, 0, 255});
    }
    for (int load = 0; load < 2; ++load) {
      picture_t p;
      std::string why;
      ASSERT_TRUE(host::image::decode(file.data(), file.size(), p, &why)) << why;
      EXPECT_EQ(p.width, 4u);
      EXPECT_EQ(p.bgra, expected) << "load " << load;
    }
  }
  // A palette that starts inside the headers is refused with a reason.
  bytes_t inside = paletted_bmp(40, 2);
  inside[10] = 40;
  picture_t p;
  std::string why;
  EXPECT_FALSE(host::image::decode(inside.data(), inside.size(), p, &why));
  EXPECT_FALSE(why.empty());
}

class D3DXImage : public ::testing::Test {
 protected:
  host::gpu::test::device_fixture_t f{"null", 16, 16, false};
};

TEST_F(D3DXImage, TextureGetsEveryLevelAndTheColorKey) {
  ASSERT_NE(nullptr, f.device);
  picture_t p;
  p.width = 4;
  p.height = 2;
  p.bgra.assign(32, 0xFF);
  std::memcpy(p.bgra.data(), "\x00\x00\xFF\xFF", 4);  // texel 0 red: the colour key
  const bytes_t png = png_of(p);
  IDirect3DTexture9* t = nullptr;
  D3DXIMAGE_INFO info{};
  ASSERT_EQ(D3D_OK, D3DXCreateTextureFromFileInMemoryEx(f.device, png.data(), static_cast<UINT>(png.size()),
                                                        D3DX_DEFAULT, D3DX_DEFAULT, D3DX_DEFAULT, 0,
                                                        D3DFMT_UNKNOWN, D3DPOOL_MANAGED, D3DX_FILTER_NONE,
                                                        D3DX_DEFAULT, 0xFFFF0000, &info, nullptr, &t));
  EXPECT_EQ(4u, info.Width);
  EXPECT_EQ(D3DXIFF_PNG, info.ImageFileFormat);
  EXPECT_EQ(3u, t->GetLevelCount());
  D3DLOCKED_RECT lr{};
  ASSERT_EQ(D3D_OK, t->LockRect(0, &lr, nullptr, D3DLOCK_READONLY));
  EXPECT_EQ(0u, static_cast<const DWORD*>(lr.pBits)[0]);
  EXPECT_EQ(0xFFFFFFFFu, static_cast<const DWORD*>(lr.pBits)[1]);
  t->UnlockRect(0);
  EXPECT_EQ(0u, t->Release());

  const bytes_t noise = {'B', 'M', 1, 2, 3};
  t = reinterpret_cast<IDirect3DTexture9*>(1);
  EXPECT_TRUE(FAILED(D3DXCreateTextureFromFileInMemoryEx(f.device, noise.data(), 5, 0, 0, 1, 0, D3DFMT_UNKNOWN,
                                                         D3DPOOL_MANAGED, 1, 1, 0, nullptr, nullptr, &t)));
  EXPECT_EQ(nullptr, t);
}

// The image cache's own BMP files go straight into a one-level texture; the
// texture is the one decoding the file first makes (a colour key that
// matches no texel takes that way).
TEST_F(D3DXImage, ACachedPictureMakesTheTextureItsDecodingMakes) {
  ASSERT_NE(nullptr, f.device);
  picture_t p;
  p.width = 3;
  p.height = 5;
  for (std::uint8_t i = 0; i < 60; ++i) p.bgra.push_back(static_cast<std::uint8_t>(i * 37 + 11));
  for (bool alpha : {true, false}) {
    SCOPED_TRACE(alpha ? "alpha" : "opaque");
    bytes_t bmp;
    ASSERT_TRUE(host::image::write_bmp(p, bmp, alpha));
    std::vector<DWORD> texels[2];
    for (int way = 0; way < 2; ++way) {
      IDirect3DTexture9* t = nullptr;
      D3DXIMAGE_INFO info{};
      ASSERT_EQ(D3D_OK, D3DXCreateTextureFromFileInMemoryEx(f.device, bmp.data(), static_cast<UINT>(bmp.size()), 0,
                                                            0, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED,
                                                            D3DX_FILTER_NONE, D3DX_DEFAULT, way ? 0x01020304 : 0,
                                                            &info, nullptr, &t));
      EXPECT_EQ(3u, info.Width);
      EXPECT_EQ(5u, info.Height);
      EXPECT_EQ(D3DXIFF_BMP, info.ImageFileFormat);
      D3DLOCKED_RECT lr{};
      ASSERT_EQ(D3D_OK, t->LockRect(0, &lr, nullptr, D3DLOCK_READONLY));
      for (UINT y = 0; y < 5; ++y)
        for (UINT x = 0; x < 3; ++x)
          texels[way].push_back(reinterpret_cast<const DWORD*>(static_cast<const BYTE*>(lr.pBits) + y * lr.Pitch)[x]);
      t->UnlockRect(0);
      EXPECT_EQ(0u, t->Release());
    }
    EXPECT_EQ(texels[0], texels[1]);
    EXPECT_EQ(texels[0][0], alpha ? 0x7A55300Bu : 0xFF55300Bu);
  }
}

TEST_F(D3DXImage, CubeFacesAndSurfaceSaveRoundTrip) {
  ASSERT_NE(nullptr, f.device);
  const bytes_t cube = dds_cube();
  IDirect3DCubeTexture9* c = nullptr;
  ASSERT_EQ(D3D_OK, D3DXCreateCubeTextureFromFileInMemoryEx(f.device, cube.data(), static_cast<UINT>(cube.size()),
                                                            D3DX_DEFAULT, 1, 0, D3DFMT_UNKNOWN, D3DPOOL_MANAGED,
                                                            1, 1, 0, nullptr, nullptr, &c));
  D3DLOCKED_RECT lr{};
  ASSERT_EQ(D3D_OK, c->LockRect(D3DCUBEMAP_FACE_NEGATIVE_Z, 0, &lr, nullptr, D3DLOCK_READONLY));
  EXPECT_EQ(0xFF000005u, *static_cast<const DWORD*>(lr.pBits));
  c->UnlockRect(D3DCUBEMAP_FACE_NEGATIVE_Z, 0);
  c->Release();

  IDirect3DSurface9* s = nullptr;
  ASSERT_EQ(D3D_OK, f.device->CreateOffscreenPlainSurface(4, 4, D3DFMT_X8R8G8B8, D3DPOOL_SYSTEMMEM, &s, nullptr));
  const bytes_t png = png_of(sample());
  const RECT dest{2, 2, 4, 4};
  ASSERT_EQ(D3D_OK, D3DXLoadSurfaceFromFileInMemory(s, nullptr, &dest, png.data(), static_cast<UINT>(png.size()),
                                                    nullptr, D3DX_FILTER_NONE, 0, nullptr));
  for (D3DXIMAGE_FILEFORMAT format : {D3DXIFF_BMP, D3DXIFF_PNG}) {
    SCOPED_TRACE(format);
    bytes_t out;
    ASSERT_EQ(D3D_OK, D3DXSaveSurfaceToFileInMemory(out, format, s, nullptr, &dest));
    picture_t back;
    std::string why;
    ASSERT_TRUE(host::image::decode(out.data(), out.size(), back, &why)) << why;
    ASSERT_EQ(2u, back.width);
    EXPECT_EQ(0xFFFF0000u, back.texel(0, 0));
    EXPECT_EQ(0xFFFFFFFFu, back.texel(1, 1));  // X8R8G8B8 keeps no alpha
  }
  bytes_t out;
  EXPECT_EQ(D3DERR_INVALIDCALL, D3DXSaveSurfaceToFileInMemory(out, D3DXIFF_HDR, s, nullptr, nullptr));
  s->Release();
}

// A 32-bit surface is written from its locked rows in place: the file of a
// part of it is, byte for byte, the file of a picture of that part's texels,
// the unused byte of an X8 texel written as opaque.
TEST_F(D3DXImage, A32BitSurfaceSavesAsThePictureOfItsTexels) {
  ASSERT_NE(nullptr, f.device);
  const RECT part{1, 1, 4, 3};
  for (D3DFORMAT surface_format : {D3DFMT_A8R8G8B8, D3DFMT_X8R8G8B8}) {
    const bool alpha = surface_format == D3DFMT_A8R8G8B8;
    IDirect3DSurface9* s = nullptr;
    ASSERT_EQ(D3D_OK, f.device->CreateOffscreenPlainSurface(5, 4, surface_format, D3DPOOL_SYSTEMMEM, &s, nullptr));
    D3DLOCKED_RECT lr{};
    ASSERT_EQ(D3D_OK, s->LockRect(&lr, nullptr, 0));
    for (UINT y = 0; y < 4; ++y)
      for (UINT x = 0; x < 20; ++x)
        static_cast<BYTE*>(lr.pBits)[y * lr.Pitch + x] = static_cast<BYTE>(y * 61 + x * 13 + 7);
    picture_t expected;
    expected.width = 3;
    expected.height = 2;
    for (UINT y = 1; y < 3; ++y)
      for (UINT x = 4; x < 16; ++x)
        expected.bgra.push_back(!alpha && x % 4 == 3 ? 0xFF : static_cast<BYTE>(y * 61 + x * 13 + 7));
    s->UnlockRect();
    for (D3DXIMAGE_FILEFORMAT format : {D3DXIFF_BMP, D3DXIFF_PNG, D3DXIFF_JPG}) {
      SCOPED_TRACE(testing::Message() << "surface format " << surface_format << ", file format " << format);
      bytes_t want;
      std::string why;
      if (format == D3DXIFF_BMP) {
        ASSERT_TRUE(host::image::write_bmp(expected, want));
      }
      if (format == D3DXIFF_PNG) {
        ASSERT_TRUE(host::image::write_png(expected, alpha, want, &why)) << why;
      }
      if (format == D3DXIFF_JPG) {
        ASSERT_TRUE(host::image::write_jpeg(expected, 90, want, &why)) << why;
      }
      bytes_t out;
      ASSERT_EQ(D3D_OK, D3DXSaveSurfaceToFileInMemory(out, format, s, nullptr, &part));
      EXPECT_EQ(want, out);
    }
    // The surface is unlocked again after each save.
    ASSERT_EQ(D3D_OK, s->LockRect(&lr, nullptr, D3DLOCK_READONLY));
    s->UnlockRect();
    s->Release();
  }
}

TEST_F(D3DXImage, AnUnfilteredLoadCopiesTexelsOneToOne) {
  ASSERT_NE(nullptr, f.device);
  const bytes_t png = png_of(sample());
  // Texel (x, y) of a 4 x 4 surface after loading the 2 x 2 sample into it
  // (whole surface or one texel) with the filter; the surface starts white.
  const auto load = [&](DWORD filter, const RECT* dest, UINT x, UINT y) {
    IDirect3DSurface9* s = nullptr;
    EXPECT_EQ(D3D_OK, f.device->CreateOffscreenPlainSurface(4, 4, D3DFMT_A8R8G8B8, D3DPOOL_SYSTEMMEM, &s, nullptr));
    if (!s) return DWORD{0xdeadbeef};
    D3DLOCKED_RECT lr{};
    s->LockRect(&lr, nullptr, 0);
    for (int row = 0; row < 4; ++row) std::memset(static_cast<BYTE*>(lr.pBits) + row * lr.Pitch, 0xFF, 16);
    s->UnlockRect();
    EXPECT_EQ(D3D_OK, D3DXLoadSurfaceFromFileInMemory(s, nullptr, dest, png.data(), static_cast<UINT>(png.size()),
                                                      nullptr, filter, 0, nullptr));
    s->LockRect(&lr, nullptr, D3DLOCK_READONLY);
    DWORD value = 0;
    std::memcpy(&value, static_cast<const BYTE*>(lr.pBits) + y * lr.Pitch + x * 4, 4);
    s->UnlockRect();
    s->Release();
    return value;
  };
  const RECT one{1, 1, 2, 2};
  const struct {
    const char* name;
    DWORD filter;
    const RECT* dest;
    UINT x, y;
    DWORD expected;
  } cases[] = {
      {"picture where it lands", D3DX_FILTER_NONE, nullptr, 1, 1, 0x80FFFFFF},
      {"transparent black beside it", D3DX_FILTER_NONE, nullptr, 2, 0, 0},
      {"transparent black below it", D3DX_FILTER_NONE, nullptr, 3, 3, 0},
      {"cut to a smaller rectangle", D3DX_FILTER_NONE, &one, 1, 1, 0xFFFF0000},
      {"outside the rectangle untouched", D3DX_FILTER_NONE, &one, 2, 2, 0xFFFFFFFF},
      {"a filter stretches", D3DX_FILTER_POINT, nullptr, 3, 3, 0x80FFFFFF},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(c.expected, load(c.filter, c.dest, c.x, c.y));
  }

  // A texture larger than its picture keeps the picture at its own size too.
  IDirect3DTexture9* t = nullptr;
  ASSERT_EQ(D3D_OK, D3DXCreateTextureFromFileInMemoryEx(f.device, png.data(), static_cast<UINT>(png.size()), 4, 4, 1,
                                                        0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, D3DX_FILTER_NONE,
                                                        D3DX_DEFAULT, 0, nullptr, nullptr, &t));
  D3DLOCKED_RECT lr{};
  ASSERT_EQ(D3D_OK, t->LockRect(0, &lr, nullptr, D3DLOCK_READONLY));
  EXPECT_EQ(0xFF00FF00u, static_cast<const DWORD*>(lr.pBits)[1]);
  EXPECT_EQ(0u, static_cast<const DWORD*>(lr.pBits)[3]);
  t->UnlockRect(0);
  t->Release();
}
