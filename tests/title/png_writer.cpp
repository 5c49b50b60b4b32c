/*
 * Builds a complete PNG in memory and writes it to disk in one call. writePng turns the
 * framebuffer into RGB scanlines, zlibStored wraps them in uncompressed blocks, and putChunk
 * frames each part with its length and CRC. A chunk's data must be complete before it is framed,
 * because the length goes out first.
 */
#include "tests/title/png_writer.h"

#include <array>
#include <cstdio>
#include <string_view>
#include <vector>

namespace skorv::gfx {
namespace {

using Bytes = std::vector<uint8_t>;

uint32_t crc32(const Bytes& bytes, size_t from) {
  uint32_t crc = 0xFFFFFFFFu;
  for (size_t i = from; i < bytes.size(); ++i) {
    crc ^= bytes[i];
    // 0u - (crc & 1u) is all ones when the low bit is set and zero otherwise, so the polynomial is
    // applied without a branch.
    for (int bit = 0; bit < 8; ++bit) crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
  }
  return ~crc;
}

uint32_t adler32(const Bytes& bytes) {
  uint32_t a = 1;
  uint32_t b = 0;
  for (uint8_t byte : bytes) {
    a = (a + byte) % 65521u;
    b = (b + a) % 65521u;
  }
  return (b << 16) | a;
}

void put32(Bytes& out, uint32_t v) {
  for (int shift = 24; shift >= 0; shift -= 8) out.push_back(static_cast<uint8_t>(v >> shift));
}

void putChunk(Bytes& png, std::string_view type, const Bytes& data) {
  put32(png, static_cast<uint32_t>(data.size()));
  // Taken after the length is written, because a chunk's CRC covers its type and data but not its
  // length.
  const size_t start = png.size();
  for (char c : type) png.push_back(static_cast<uint8_t>(c));
  png.insert(png.end(), data.begin(), data.end());
  put32(png, crc32(png, start));
}

// A zlib stream of stored (uncompressed) deflate blocks.
Bytes zlibStored(const Bytes& raw) {
  Bytes out = {0x78, 0x01};
  constexpr size_t kBlock = 65535;
  size_t at = 0;
  // Runs at least once, so empty input still gives one final block of length 0. A 640x480 picture
  // is 480 * (1 + 640 * 3) = 922080 bytes and takes 15 blocks.
  do {
    const size_t n = std::min(kBlock, raw.size() - at);
    out.push_back(at + n == raw.size() ? 1 : 0);
    out.push_back(static_cast<uint8_t>(n & 0xFF));
    out.push_back(static_cast<uint8_t>(n >> 8));
    out.push_back(static_cast<uint8_t>(~n & 0xFF));
    out.push_back(static_cast<uint8_t>((~n >> 8) & 0xFF));
    out.insert(out.end(), raw.begin() + static_cast<std::ptrdiff_t>(at),
               raw.begin() + static_cast<std::ptrdiff_t>(at + n));
    at += n;
  } while (at < raw.size());
  put32(out, adler32(raw));
  return out;
}

}  // namespace

bool writePng(const std::string& path, const Framebuffer& fb, uint8_t background) {
  Bytes raw;
  for (int y = 0; y < fb.height; ++y) {
    raw.push_back(0);  // no filter
    for (int x = 0; x < fb.width; ++x) {
      const Rgb c = shownColor(fb.at(x, y), background);
      raw.insert(raw.end(), {c.r, c.g, c.b});
    }
  }
  Bytes header;
  put32(header, static_cast<uint32_t>(fb.width));
  put32(header, static_cast<uint32_t>(fb.height));
  header.insert(header.end(), {8, 2, 0, 0, 0});  // 8-bit RGB, deflate, no filter, no interlace
  Bytes png = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  putChunk(png, "IHDR", header);
  putChunk(png, "IDAT", zlibStored(raw));
  putChunk(png, "IEND", {});
  std::FILE* file = std::fopen(path.c_str(), "wb");
  if (file == nullptr) return false;
  const bool written = std::fwrite(png.data(), 1, png.size(), file) == png.size();
  // fclose comes first so that the file is closed even after a short write; its own failure also
  // makes the result false.
  return std::fclose(file) == 0 && written;
}

}  // namespace skorv::gfx
