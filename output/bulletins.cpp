#include "output/bulletins.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>
#include <string_view>

#include "output/text_in_place.h"

namespace skorv {
namespace {

// The plain bulletin's header, line by line as it stands in the file.
constexpr std::array<std::string_view, 10> kPlainHeader = {
    "          |***********************************************************|",
    "          |                       SKORV BULLETIN                      |",
    "          |      THIS IS A LIST OF USERS THAT HAVE TEMPORARILY        |",
    "          |      LOST DOWNLOAD PRIVILEGES BECAUSE OF EXCESSIVE        |",
    "          |      DOWNLOADING.  THEIR NAMES WILL REMAIN ON THIS        |",
    "          |      LIST UNTIL THEIR UPLOAD/DOWNLOAD  RATIOS FALL        |",
    "          |      WITHIN THE GUIDELINES OF THIS BOARD.                 |",
    "          |***********************************************************|",
    "          |         Name                |   Uploads    |   Downloads  |",
    "          |***********************************************************|",
};

// The colour bulletin's framed text lines, between its top rule and its first divider, and its
// column headings, between the two dividers. Each starts on the red frame, moves 9 columns right
// (ESC [9C) to the double vertical (\xBA), writes blue on black (ESC [34;40m), with cursor moves
// for the blanks, and ends on the frame in yellow on red; the column separators are \xB3.
constexpr std::array<std::string_view, 6> kColourTextLines = {
    "\x1B[41m\x1B[9C\xBA\x1B[23C\x1B[34;40mSKORV BULLETIN\x1B[22C\x1B[33;41m\xBA\x1B[40m",
    "\x1B[41m\x1B[9C\xBA\x1B[6C\x1B[34;40mTHIS IS A LIST OF USERS THAT HAVE TEMPORARILY        "
    "\x1B[33;41m\xBA\x1B[40m",
    "\x1B[41m\x1B[9C\xBA\x1B[6C\x1B[34;40mLOST DOWNLOAD PRIVILEGES BECAUSE OF EXCESSIVE        "
    "\x1B[33;41m\xBA\x1B[40m",
    "\x1B[41m\x1B[9C\xBA\x1B[6C\x1B[34;40mDOWNLOADING.  THEIR NAMES WILL REMAIN ON THIS        "
    "\x1B[33;41m\xBA\x1B[40m",
    "\x1B[41m\x1B[9C\xBA\x1B[6C\x1B[34;40mLIST UNTIL THEIR UPLOAD/DOWNLOAD  RATIOS FALL        "
    "\x1B[33;41m\xBA\x1B[40m",
    "\x1B[41m\x1B[9C\xBA\x1B[6C\x1B[34;40mWITHIN THE GUIDELINES OF THIS BOARD.                 "
    "\x1B[33;41m\xBA\x1B[40m",
};
constexpr std::string_view kColourHeadings =
    "\x1B[41m\x1B[9C\xBA\x1B[9C\x1B[34;40mName\x1B[16C\x1B[33m\xB3   \x1B[34mUploads    "
    "\x1B[33m\xB3   \x1B[34mDownloads  \x1B[33;41m\xBA\x1B[40m";

constexpr size_t kIndent = 10;      // spaces before the plain frame
constexpr size_t kNameWidth = 27;   // a space and 26 characters of the name
constexpr size_t kNumberWidth = 4;  // an uploads or downloads column
constexpr size_t kShownNameLength = kNameWidth - 1;
static_assert(kShownNameLength <= std::tuple_size_v<decltype(UserRecord::userName)>);

// Code page 437 box characters of the colour file.
constexpr char kTopLeft = '\xC9';
constexpr char kDoubleHorizontal = '\xCD';
constexpr char kTopRight = '\xBB';
constexpr char kDoubleVertical = '\xBA';
constexpr char kDividerLeft = '\xCC';
constexpr char kDividerJoint = '\xD1';
constexpr char kDividerRight = '\xB9';
constexpr char kSeparator = '\xB3';
constexpr char kBottomLeft = '\xD3';
constexpr char kSingleHorizontal = '\xC4';
constexpr char kBottomJoint = '\xC1';
constexpr char kBottomRight = '\xBD';

// Control sequences of the colour file.
constexpr std::string_view kForward9 = "\x1B[9C";
constexpr std::string_view kFrameColours = "\x1B[0;1;33;41m";
constexpr std::string_view kRedBackground = "\x1B[41m";
constexpr std::string_view kBlackBackground = "\x1B[40m";
constexpr std::string_view kBlueOnBlack = "\x1B[34;40m";
constexpr std::string_view kYellow = "\x1B[33m";
constexpr std::string_view kReset = "\x1B[0m";

constexpr std::string_view kLineEnd = "\r\n";

// One output line, built in place without touching the heap. The longest line is a colour user
// line of about 100 bytes.
struct Line {
  std::array<char, 160> bytes{};
  size_t length = 0;
};

constexpr void add(Line& line, std::string_view text) {
  const size_t n = std::min(text.size(), line.bytes.size() - line.length);
  std::copy_n(text.begin(), n, line.bytes.begin() + static_cast<std::ptrdiff_t>(line.length));
  line.length += n;
}

constexpr void add(Line& line, char c, size_t count = 1) {
  const size_t n = std::min(count, line.bytes.size() - line.length);
  std::fill_n(line.bytes.begin() + static_cast<std::ptrdiff_t>(line.length), n, c);
  line.length += n;
}

constexpr std::string_view text(const Line& line) {
  return {line.bytes.data(), line.length};
}

// A column of four characters, held as one 32-bit word whose bytes are the characters in the
// order they are stored: made in a register and stored whole.
using NumberColumn = uint32_t;

// Where character `i` of a column lies in its word.
constexpr unsigned shiftOf(size_t i) {
  return static_cast<unsigned>(
      8 * (std::endian::native == std::endian::little ? i : kNumberWidth - 1 - i));
}

// The counter in decimal, spaces in front up to 4 characters, then its first 4 characters: the
// digits that fit beside the sign, put from the end of the column in place of its spaces.
NumberColumn numberColumn(int32_t value) {
  constexpr uint32_t kSpaces = 0x20202020;
  const bool negative = value < 0;
  uint32_t shown = negative ? 0U - static_cast<uint32_t>(value) : static_cast<uint32_t>(value);
  const uint32_t widest = negative ? 1000 : 10000;  // 3 digits after a minus, else 4
  while (shown >= widest) shown /= 10;
  NumberColumn column = kSpaces;
  size_t at = kNumberWidth;
  do {
    column ^= ((shown % 10 + '0') ^ ' ') << shiftOf(--at);
    shown /= 10;
  } while (shown != 0);
  if (negative) column ^= static_cast<uint32_t>('-' ^ ' ') << shiftOf(--at);
  return column;
}

// A space, then the first 26 bytes of the name as stored, NUL shown as a space, put at `out`.
void putNameColumn(char* out, StoredName name) {
  out[0] = ' ';
  for (size_t i = 0; i < kShownNameLength; ++i) {
    const uint8_t c = name[i];
    out[i + 1] = c == 0 ? ' ' : static_cast<char>(c);
  }
}

dos::FileFailure writeLineTo(dos::File& file, std::string_view line) {
  return dos::failureOf(dos::writeTextLine(file, line), "write", file);
}

dos::FileFailure writePlain(Bulletins& bulletins, const Line& line) {
  return writeLineTo(bulletins.plain.file, text(line));
}

dos::FileFailure writeColour(Bulletins& bulletins, const Line& line) {
  return writeLineTo(bulletins.colour.file, text(line));
}

// The plain frame's left edge: the indent and "|".
constexpr Line plainLineStart() {
  Line line;
  add(line, ' ', kIndent);
  add(line, '|');
  return line;
}

// A rule under the three columns, after its left end: the name column's width of `horizontal`,
// a `joint`, the uploads column's, a `joint`, the downloads column's, and the `right` end.
void addColumnRule(Line& line, char horizontal, char joint, char right) {
  add(line, horizontal, 29);
  add(line, joint);
  add(line, horizontal, 14);
  add(line, joint);
  add(line, horizontal, 14);
  add(line, right);
}

// The colour header's divider, above and below the column headings, with its two column joints.
Line colourDivider() {
  Line line;
  add(line, kRedBackground);
  add(line, kForward9);
  add(line, kDividerLeft);
  addColumnRule(line, kDoubleHorizontal, kDividerJoint, kDividerRight);
  add(line, kBlackBackground);
  return line;
}

// The left side of a framed colour line.
constexpr Line colourLineStart() {
  Line line;
  add(line, kRedBackground);
  add(line, kForward9);
  add(line, kDoubleVertical);
  return line;
}

// A user line made once, CR LF included, with blanks where the user's columns go: each listed
// user's line is a copy with the columns put in.
struct UserLineLayout {
  Line line;
  // Where the columns start in the line.
  size_t name = 0;
  size_t uploads = 0;
  size_t downloads = 0;
};

// Blanks for a column of `width` characters; returns where they start.
constexpr size_t addColumn(Line& line, size_t width) {
  const size_t start = line.length;
  add(line, ' ', width);
  return start;
}

constexpr UserLineLayout kPlainUserLine = [] {
  UserLineLayout layout{plainLineStart()};
  Line& line = layout.line;
  add(line, ' ', 2);
  layout.name = addColumn(line, kNameWidth);
  add(line, '|');
  add(line, ' ', 4);
  layout.uploads = addColumn(line, kNumberWidth);
  add(line, ' ', 6);
  add(line, '|');
  add(line, ' ', 6);
  layout.downloads = addColumn(line, kNumberWidth);
  add(line, ' ', 4);
  add(line, '|');
  add(line, kLineEnd);
  return layout;
}();

constexpr UserLineLayout kColourUserLine = [] {
  UserLineLayout layout{colourLineStart()};
  Line& line = layout.line;
  add(line, kBlackBackground);
  add(line, ' ');
  add(line, kBlueOnBlack);
  add(line, ' ');
  layout.name = addColumn(line, kNameWidth);
  add(line, kYellow);
  add(line, kSeparator);
  add(line, ' ', 4);
  layout.uploads = addColumn(line, kNumberWidth);
  add(line, ' ', 2);
  add(line, kYellow);
  add(line, ' ', 4);
  add(line, kSeparator);
  add(line, ' ', 6);
  layout.downloads = addColumn(line, kNumberWidth);
  add(line, ' ', 4);
  add(line, kRedBackground);
  add(line, kDoubleVertical);
  add(line, kBlackBackground);
  add(line, kLineEnd);
  return layout;
}();

constexpr size_t kLineLimit = std::tuple_size_v<decltype(Line::bytes)>;
// A line that reached the limit was cut short.
static_assert(kPlainUserLine.line.length < kLineLimit && kColourUserLine.line.length < kLineLimit);

// The columns of a listed user, the same in both files.
struct UserColumns {
  StoredName name;
  NumberColumn uploads;
  NumberColumn downloads;
};

// Appends the layout's line with the user's columns. A failed write: the failed-operation stop.
template <const UserLineLayout& kLayout>
dos::FileFailure writeUserLine(dos::File& file, const UserColumns& columns) {
  const dos::Error error = writeText<kLayout.line.length>(file, [&](char* line) {
    char* const end = put(line, text(kLayout.line));
    putNameColumn(line + kLayout.name, columns.name);
    std::memcpy(line + kLayout.uploads, &columns.uploads, kNumberWidth);
    std::memcpy(line + kLayout.downloads, &columns.downloads, kNumberWidth);
    return end;
  });
  return dos::failureOf(error, "write", file);
}

dos::FileFailure writePlainHeader(Bulletins& bulletins) {
  for (std::string_view line : kPlainHeader) {
    if (dos::FileFailure f = writeLineTo(bulletins.plain.file, line); f.failed()) return f;
  }
  return {};
}

dos::FileFailure writeColourHeader(Bulletins& bulletins) {
  Line top;
  add(top, kForward9);
  add(top, kFrameColours);
  add(top, kTopLeft);
  add(top, kDoubleHorizontal, 59);
  add(top, kTopRight);
  add(top, kBlackBackground);
  if (dos::FileFailure f = writeColour(bulletins, top); f.failed()) return f;
  for (std::string_view line : kColourTextLines) {
    if (dos::FileFailure f = writeLineTo(bulletins.colour.file, line); f.failed()) return f;
  }
  const Line divider = colourDivider();
  if (dos::FileFailure f = writeColour(bulletins, divider); f.failed()) return f;
  if (dos::FileFailure f = writeLineTo(bulletins.colour.file, kColourHeadings); f.failed()) {
    return f;
  }
  return writeColour(bulletins, divider);
}

dos::FileFailure createBulletinFile(dos::Replacement& bulletin, std::string_view name,
                                    std::string_view temporaryName,
                                    std::span<const dos::FileIdentity> guarded,
                                    std::string_view into) {
  return dos::beginFailure(dos::beginReplacement(bulletin, name, temporaryName, guarded, into),
                           name, temporaryName);
}

}  // namespace

dos::FileFailure openBulletins(Bulletins& bulletins, std::span<const dos::FileIdentity> guarded,
                               std::string_view into) {
  if (dos::FileFailure f = createBulletinFile(bulletins.plain, kPlainBulletinName,
                                              kTemporaryPlainBulletinName, guarded, into);
      f.failed()) {
    return f;
  }
  if (dos::FileFailure f = writePlainHeader(bulletins); f.failed()) return f;
  if (dos::FileFailure f = createBulletinFile(bulletins.colour, kColourBulletinName,
                                              kTemporaryColourBulletinName, guarded, into);
      f.failed()) {
    return f;
  }
  return writeColourHeader(bulletins);
}

dos::FileFailure writeBulletinLine(Bulletins& bulletins, StoredName name, int32_t uploads,
                                   int32_t downloads) {
  const UserColumns columns{
      .name = name,
      .uploads = numberColumn(uploads),
      .downloads = numberColumn(downloads),
  };
  if (dos::FileFailure f = writeUserLine<kPlainUserLine>(bulletins.plain.file, columns);
      f.failed()) {
    return f;
  }
  return writeUserLine<kColourUserLine>(bulletins.colour.file, columns);
}

dos::FileFailure closeBulletins(Bulletins& bulletins) {
  Line plain = plainLineStart();
  addColumnRule(plain, '*', '|', '|');
  if (dos::FileFailure f = writePlain(bulletins, plain); f.failed()) return f;
  // On the disk before it is closed: a full disk or a failing one is found before anything is
  // put in place.
  if (dos::FileFailure f = dos::finishWriting(bulletins.plain); f.failed()) return f;

  Line colour;
  add(colour, kRedBackground);
  add(colour, kForward9);
  add(colour, kBottomLeft);
  addColumnRule(colour, kSingleHorizontal, kBottomJoint, kBottomRight);
  add(colour, kReset);
  if (dos::FileFailure f = writeColour(bulletins, colour); f.failed()) return f;
  return dos::finishWriting(bulletins.colour);
}

}  // namespace skorv
