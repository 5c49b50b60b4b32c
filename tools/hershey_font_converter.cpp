// Converts Hershey fonts (.jhf) into the graphics facility's stroked font format and writes them
// as C++ byte arrays.
//
// Usage: hershey_font_converter OUTPUT.cpp HEADER NAME SYMBOL FONT.jhf [NAME SYMBOL FONT.jhf ...]
// Each font becomes `const std::span<const uint8_t> SYMBOL` in namespace skorv::title, declared in
// HEADER. Glyphs keep the file's order from the space (code 32) on. The baseline and the cap line
// are where most capitals end below and above; the descent is where most of g, j, p, q, y end.
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "platform/graphics/graphics_font.h"

namespace {

struct Point {
  int x = 0;
  int y = 0;
  bool penUp = false;
};

struct HersheyGlyph {
  int left = 0;
  int right = 0;
  std::vector<Point> points;
};

int coordinate(char c) {
  return c - 'R';
}

// One glyph record from `text` (its lines already joined): 5 columns of glyph number, 3 of vertex
// count, then that many character pairs, the first the left and right extent.
std::optional<HersheyGlyph> parseGlyph(const std::string& text) {
  if (text.size() < 10) return std::nullopt;
  const int count = std::stoi(text.substr(5, 3));
  if (count < 1 || text.size() < 8 + 2 * static_cast<size_t>(count)) return std::nullopt;
  HersheyGlyph glyph;
  glyph.left = coordinate(text[8]);
  glyph.right = coordinate(text[9]);
  for (int i = 1; i < count; ++i) {
    const char x = text[8 + 2 * static_cast<size_t>(i)];
    const char y = text[9 + 2 * static_cast<size_t>(i)];
    if (x == ' ' && y == 'R') {
      glyph.points.push_back({0, 0, true});
    } else {
      glyph.points.push_back({coordinate(x), coordinate(y), false});
    }
  }
  return glyph;
}

size_t recordLength(const std::string& line) {
  if (line.size() < 8) return line.size();
  return 8 + 2 * static_cast<size_t>(std::stoi(line.substr(5, 3)));
}

// Reads every glyph of a .jhf file; a record longer than its line goes on in the next lines.
std::optional<std::vector<HersheyGlyph>> readJhf(const char* path) {
  std::ifstream in(path);
  if (!in) return std::nullopt;
  std::vector<HersheyGlyph> glyphs;
  std::string line;
  while (std::getline(in, line)) {
    while (!line.empty() && (line.back() == '\r' || line.back() == '\n')) line.pop_back();
    if (line.empty()) continue;
    std::string next;
    while (line.size() < recordLength(line) && std::getline(in, next)) {
      while (!next.empty() && next.back() == '\r') next.pop_back();
      line += next;
    }
    std::optional<HersheyGlyph> glyph = parseGlyph(line);
    if (!glyph) return std::nullopt;
    glyphs.push_back(*glyph);
  }
  return glyphs;
}

// The value most glyphs of `codes` give for `measure` (the lowest on a tie).
template <typename Measure>
std::optional<int> mostCommon(const std::vector<HersheyGlyph>& glyphs, std::string_view codes,
                              Measure measure) {
  std::map<int, int> votes;
  for (char c : codes) {
    const size_t index = static_cast<size_t>(c - ' ');
    if (index >= glyphs.size()) continue;
    if (std::optional<int> value = measure(glyphs[index])) ++votes[*value];
  }
  std::optional<int> best;
  int bestVotes = 0;
  for (auto [value, n] : votes) {
    if (n > bestVotes) best = value, bestVotes = n;
  }
  return best;
}

std::optional<int> lowestPoint(const HersheyGlyph& g) {
  std::optional<int> y;
  for (const Point& p : g.points) {
    if (!p.penUp && (!y || p.y > *y)) y = p.y;
  }
  return y;
}

std::optional<int> highestPoint(const HersheyGlyph& g) {
  std::optional<int> y;
  for (const Point& p : g.points) {
    if (!p.penUp && (!y || p.y < *y)) y = p.y;
  }
  return y;
}

void put16(std::vector<uint8_t>& out, size_t value) {
  out.push_back(static_cast<uint8_t>(value & 0xFF));
  out.push_back(static_cast<uint8_t>((value >> 8) & 0xFF));
}

bool fitsPoint(int v) {
  return v > -128 && v < 128;
}

// The font in the facility's format, or an empty vector with a message when it does not fit.
std::vector<uint8_t> encodeFont(const std::string& name, const std::vector<HersheyGlyph>& glyphs) {
  constexpr std::string_view kCapitals = "ABCDEFGHIJKLMNOPQRSTUVWXYZ";
  const std::optional<int> baseline = mostCommon(glyphs, kCapitals, lowestPoint);
  const std::optional<int> capLine = mostCommon(glyphs, kCapitals, highestPoint);
  const std::optional<int> descender = mostCommon(glyphs, "gjpqy", lowestPoint);
  if (!baseline || !capLine || !descender || glyphs.size() > 255 || name.size() != 4) {
    std::fprintf(stderr, "font %s: no capitals or descenders to measure\n", name.c_str());
    return {};
  }
  std::vector<uint8_t> table;
  std::vector<uint8_t> strokes;
  for (const HersheyGlyph& g : glyphs) {
    put16(table, strokes.size() / 2);
    put16(table, g.points.size());
    table.push_back(static_cast<uint8_t>(g.right - g.left));
    for (const Point& p : g.points) {
      const int x = p.penUp ? skorv::gfx::kPenUp : p.x - g.left;
      const int y = p.penUp ? skorv::gfx::kPenUp : p.y - *baseline;
      if (!p.penUp && (!fitsPoint(x) || !fitsPoint(y))) return {};
      strokes.push_back(static_cast<uint8_t>(x));
      strokes.push_back(static_cast<uint8_t>(y));
    }
  }
  std::vector<uint8_t> out(skorv::gfx::kFontSignature.begin(), skorv::gfx::kFontSignature.end());
  out.insert(out.end(), name.begin(), name.end());
  out.push_back(' ');  // the first glyph is the space
  out.push_back(static_cast<uint8_t>(glyphs.size()));
  out.push_back(static_cast<uint8_t>(*baseline - *capLine));
  out.push_back(static_cast<uint8_t>(*descender - *baseline));
  put16(out, strokes.size());
  out.insert(out.end(), table.begin(), table.end());
  out.insert(out.end(), strokes.begin(), strokes.end());
  return out;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 6 || (argc - 3) % 3 != 0) {
    std::fprintf(stderr, "usage: %s OUTPUT.cpp HEADER NAME SYMBOL FONT.jhf ...\n", argv[0]);
    return 2;
  }
  std::string source =
      "// Generated by hershey_font_converter from the Hershey fonts. Do not edit.\n";
  source += "#include \"" + std::string(argv[2]) + "\"\n\nnamespace skorv::title {\n";
  for (int i = 3; i < argc; i += 3) {
    const std::string name = argv[i];
    const std::string symbol = argv[i + 1];
    const std::optional<std::vector<HersheyGlyph>> glyphs = readJhf(argv[i + 2]);
    if (!glyphs) {
      std::fprintf(stderr, "%s: cannot read the Hershey font\n", argv[i + 2]);
      return 1;
    }
    const std::vector<uint8_t> font = encodeFont(name, *glyphs);
    if (font.empty()) {
      std::fprintf(stderr, "%s: does not fit the stroked font format\n", argv[i + 2]);
      return 1;
    }
    source += "namespace {\nconstexpr uint8_t " + symbol + "Bytes[] = {";
    for (size_t b = 0; b < font.size(); ++b) {
      if (b % 16 == 0) source.append("\n   ");
      source.append(" ").append(std::to_string(font[b])).append(",");
    }
    source += "\n};\n}  // namespace\nconst std::span<const uint8_t> " + symbol + "{" + symbol +
              "Bytes};\n\n";
  }
  source += "}  // namespace skorv::title\n";
  std::FILE* out = std::fopen(argv[1], "wb");
  if (!out) {
    std::fprintf(stderr, "%s: cannot create\n", argv[1]);
    return 1;
  }
  const bool written = std::fwrite(source.data(), 1, source.size(), out) == source.size();
  return std::fclose(out) == 0 && written ? 0 : 1;
}
