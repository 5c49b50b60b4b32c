// A reader of the PNG files the picture tools write (8-bit palette, no interlace), for tests: it
// checks every chunk's CRC and inflates the image data with zlib.
#pragma once

#include <zlib.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/graphics/graphics_framebuffer.h"

namespace skorv {

// When `error` is set, the other fields hold only what had been read by then.
struct ReadPng {
  std::string error;  // empty when the file was read
  int width = 0;
  int height = 0;
  std::vector<gfx::Rgb> palette;
  std::vector<uint8_t> pixels;  // palette indices, row by row
};

inline ReadPng readPng(const std::vector<uint8_t>& png) {
  ReadPng out;
  // Each byte is widened before the shift, since a byte promoted to int could overflow when
  // shifted by 24.
  const auto be32 = [&png](size_t at) {
    return (uint32_t{png[at]} << 24) | (uint32_t{png[at + 1]} << 16) |
           (uint32_t{png[at + 2]} << 8) | uint32_t{png[at + 3]};
  };
  const std::vector<uint8_t> signature = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  if (png.size() < 8 || !std::equal(signature.begin(), signature.end(), png.begin())) {
    out.error = "no PNG signature";
    return out;
  }
  std::vector<uint8_t> idat;
  bool ended = false;
  for (size_t at = 8; !ended;) {
    // A chunk has 12 bytes besides its data: length, type and CRC, 4 each. They must be there
    // before the length can be read.
    if (at + 12 > png.size()) {
      out.error = "a chunk runs past the end";
      return out;
    }
    const uint32_t length = be32(at);
    if (at + 12 + length > png.size()) {
      out.error = "a chunk runs past the end";
      return out;
    }
    const std::string type(png.begin() + static_cast<long>(at) + 4,
                           png.begin() + static_cast<long>(at) + 8);
    const uint8_t* data = png.data() + at + 8;
    // The inner call gives zlib's starting value. The sum covers the type as well as the data,
    // hence length + 4.
    if (crc32(crc32(0L, Z_NULL, 0), png.data() + at + 4, length + 4) != be32(at + 8 + length)) {
      out.error = "bad CRC in " + type;
      return out;
    }
    if (type == "IHDR") {
      out.width = static_cast<int>(be32(at + 8));
      out.height = static_cast<int>(be32(at + 12));
      // These header bytes are the bit depth, the colour type, where 3 means palette, and the
      // interlace method.
      if (data[8] != 8 || data[9] != 3 || data[12] != 0) {
        out.error = "not an 8-bit palette image without interlace";
        return out;
      }
    } else if (type == "PLTE") {
      for (uint32_t i = 0; i + 2 < length; i += 3)
        out.palette.push_back({data[i], data[i + 1], data[i + 2]});
    } else if (type == "IDAT") {
      // Image data may be split over several chunks, which form one zlib stream only when joined
      // in file order.
      idat.insert(idat.end(), data, data + length);
    } else if (type == "IEND") {
      ended = true;
    }
    at += 12 + length;
  }
  const auto width = static_cast<size_t>(out.width);
  // Each row has a filter byte before its pixels, so a 3 x 2 picture must inflate to (3 + 1) * 2 =
  // 8 bytes.
  std::vector<uint8_t> raw((width + 1) * static_cast<size_t>(out.height));
  uLongf rawSize = static_cast<uLongf>(raw.size());
  // uncompress sets rawSize to the bytes it wrote, so data that is too short fails the size
  // comparison, and data that does not fit fails the call itself.
  if (uncompress(raw.data(), &rawSize, idat.data(), static_cast<uLong>(idat.size())) != Z_OK ||
      rawSize != raw.size()) {
    out.error = "the image data does not inflate to width x height";
    return out;
  }
  for (size_t row = 0; row < static_cast<size_t>(out.height); ++row) {
    const uint8_t* line = raw.data() + row * (width + 1);
    if (line[0] != 0) {
      out.error = "a scanline with a filter";  // the writers use none
      return out;
    }
    out.pixels.insert(out.pixels.end(), line + 1, line + 1 + width);
  }
  return out;
}

}  // namespace skorv
