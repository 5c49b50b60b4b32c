/*
 * Encodes palette pictures as PNG files in memory and writes bytes to disk. encodePng checks the
 * picture, compresses its rows and then joins the signature and four chunks through putChunk. An
 * empty result means failure at each stage, which works because neither a zlib stream nor a
 * finished PNG is ever empty.
 */
#include "tools/screen_picture_png.h"

#include <zlib.h>

#include <cstdio>
#include <string_view>

namespace skorv {
namespace {

using Bytes = std::vector<uint8_t>;

void put32(Bytes& out, uint32_t v) {
  // Highest byte first, as PNG requires: 640 gives 00 00 02 80.
  for (int shift = 24; shift >= 0; shift -= 8) out.push_back(static_cast<uint8_t>(v >> shift));
}

// Length, type, data and the CRC of type and data.
void putChunk(Bytes& png, std::string_view type, const Bytes& data) {
  put32(png, static_cast<uint32_t>(data.size()));
  // Taken after the length is written, so that the CRC starts at the type.
  const size_t start = png.size();
  png.insert(png.end(), type.begin(), type.end());
  png.insert(png.end(), data.begin(), data.end());
  const uLong crc =
      crc32(crc32(0L, Z_NULL, 0), png.data() + start, static_cast<uInt>(png.size() - start));
  put32(png, static_cast<uint32_t>(crc));
}

bool consistent(const PalettePicture& p) {
  // Rules out negative sizes before the casts to size_t, which would turn them into huge numbers.
  if (p.width <= 0 || p.height <= 0 || p.palette.empty() || p.palette.size() > 256) return false;
  if (p.pixels.size() != static_cast<size_t>(p.width) * static_cast<size_t>(p.height)) return false;
  for (uint8_t index : p.pixels) {
    if (index >= p.palette.size()) return false;
  }
  return true;
}

// The scanlines, each behind its filter byte (0: none), compressed as one zlib stream.
Bytes compressedScanlines(const PalettePicture& p) {
  const auto width = static_cast<size_t>(p.width);
  Bytes raw;
  // One extra byte a row for the filter: 640x400 takes 641 * 400 = 256400 bytes.
  raw.reserve((width + 1) * static_cast<size_t>(p.height));
  for (size_t row = 0; row < static_cast<size_t>(p.height); ++row) {
    raw.push_back(0);
    const auto begin = p.pixels.begin() + static_cast<std::ptrdiff_t>(row * width);
    raw.insert(raw.end(), begin, begin + static_cast<std::ptrdiff_t>(width));
  }
  // compressBound gives the worst case; compress2 then sets `size` to the length really used, to
  // which the buffer is cut below.
  uLongf size = compressBound(static_cast<uLong>(raw.size()));
  Bytes out(size);
  if (compress2(out.data(), &size, raw.data(), static_cast<uLong>(raw.size()), 9) != Z_OK) {
    return {};
  }
  out.resize(size);
  return out;
}

}  // namespace

std::vector<uint8_t> encodePng(const PalettePicture& picture) {
  if (!consistent(picture)) return {};
  const Bytes idat = compressedScanlines(picture);
  if (idat.empty()) return {};
  Bytes header;
  put32(header, static_cast<uint32_t>(picture.width));
  put32(header, static_cast<uint32_t>(picture.height));
  header.insert(header.end(),
                {8, 3, 0, 0, 0});  // 8 bits, palette, deflate, no filter, no interlace
  Bytes palette;
  for (const gfx::Rgb& c : picture.palette) palette.insert(palette.end(), {c.r, c.g, c.b});
  // The chunk order matters: IHDR comes first, PLTE before IDAT, and IEND last.
  Bytes png = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  putChunk(png, "IHDR", header);
  putChunk(png, "PLTE", palette);
  putChunk(png, "IDAT", idat);
  putChunk(png, "IEND", {});
  return png;
}

std::array<gfx::Rgb, 16> framebufferPalette(uint8_t background) {
  std::array<gfx::Rgb, 16> palette = gfx::kPalette;
  // Only the low four bits count, so 0x1F picks colour 15.
  palette[0] = gfx::kPalette[background & 0x0F];
  return palette;
}

bool writeFileBytes(const std::string& path, std::span<const uint8_t> bytes) {
  std::FILE* file = std::fopen(path.c_str(), "wb");
  if (file == nullptr) return false;
  const bool written = std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
  // fclose flushes what is still buffered, so it can fail after a full fwrite. It stands before
  // `written` so that the file is closed after a short write too.
  return std::fclose(file) == 0 && written;
}

}  // namespace skorv
