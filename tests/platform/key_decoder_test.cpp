/*
 * Checks how decodeKeys turns terminal input into PC key bytes, where a key is either one
 * character byte or a 0 followed by a scan code. Most tests are tables of complete inputs run
 * through expectDecodesWhole, which demands that everything is consumed and nothing awaited. The
 * later tests cover input that stops mid-sequence: the caller keeps the unconsumed bytes and
 * either appends the next read or passes the final flag to have them resolved. The last one types
 * the glyph of each byte from 1 to 255 and expects that byte back.
 */
#include "platform/terminal/key_decoder.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include "platform/terminal/cp437.h"

namespace skorv {
namespace {

using Keys = std::vector<uint8_t>;

// The span only views the text, so the characters behind `s` must outlive it.
std::span<const uint8_t> bytesOf(std::string_view s) {
  return {reinterpret_cast<const uint8_t*>(s.data()), s.size()};
}

// The input as it reads in a failure message: Esc as \e, other bytes outside ASCII in hex.
std::string visible(std::string_view s) {
  static constexpr char kHex[] = "0123456789abcdef";
  std::string out;
  for (char c : s) {
    // Plain char may be signed; without the cast a byte such as 0xc3 could be negative and index
    // kHex out of bounds below.
    const auto b = static_cast<uint8_t>(c);
    if (b == 27) {
      out += "\\e";
    } else if (b >= 32 && b < 127) {
      out += c;
    } else {
      out += "\\x";
      out += kHex[b >> 4];
      out += kHex[b & 15];
    }
  }
  return out;
}

// A key without a character: 0 and its scan code.
Keys ext(uint8_t scanCode) {
  // The braces make a list of two bytes, not a count and a value: ext(59) is 0, 59.
  return {0, scanCode};
}

struct Case {
  std::string_view input;
  Keys keys;
};

// Decodes with the final flag off, so each input has to be complete in itself and not rely on
// being forced to an end.
void expectDecodesWhole(const std::vector<Case>& cases) {
  for (const Case& c : cases) {
    SCOPED_TRACE("input \"" + visible(c.input) + "\"");
    const KeyDecoding d = decodeKeys(bytesOf(c.input), false);
    EXPECT_EQ(d.keys, c.keys);
    EXPECT_EQ(d.consumed, c.input.size());
    EXPECT_FALSE(d.needMore);
  }
}

TEST(KeyDecoder, CharacterKeysAreTheirBytes) {
  // The zero byte needs its length spelled out, because a string_view made from a bare literal
  // stops at the first zero and would be empty.
  expectDecodesWhole({
      {"a", {'a'}},
      {"Z~ ", {'Z', '~', ' '}},
      {"\r", {13}},
      {"\t", {9}},
      {"\x7f", {8}},  // Backspace sends DEL
      {"\x08", {8}},
      {"\x01", {1}},   // Ctrl-A
      {"\x13", {19}},  // Ctrl-S, which the terminal must let through
      {"\x1a", {26}},
      {std::string_view("\0", 1), ext(3)},  // Ctrl-@ as on the PC, never a lone 0
  });
}

TEST(KeyDecoder, FunctionKeys) {
  // The same key may arrive in several forms: F1 as Esc O P, Esc [ 11 ~ or Esc [ [ A. The numbered
  // form has gaps, so it can't be mapped by one subtraction: 15 is F5 but 17 is F6, and 21 is F10
  // but 23 is F11. The scan codes jump too, from 68 for F10 to 133 for F11.
  expectDecodesWhole({
      {"\x1bOP", ext(59)},
      {"\x1bOQ", ext(60)},
      {"\x1bOR", ext(61)},
      {"\x1bOS", ext(62)},
      {"\x1b[11~", ext(59)},
      {"\x1b[14~", ext(62)},
      {"\x1b[15~", ext(63)},
      {"\x1b[17~", ext(64)},
      {"\x1b[18~", ext(65)},
      {"\x1b[19~", ext(66)},
      {"\x1b[20~", ext(67)},
      {"\x1b[21~", ext(68)},
      {"\x1b[23~", ext(133)},
      {"\x1b[24~", ext(134)},
      {"\x1b[[A", ext(59)},
      {"\x1b[[C", ext(61)},
      {"\x1b[[E", ext(63)},
  });
}

TEST(KeyDecoder, ModifiedFunctionKeys) {
  // The modifier parameter is 1 plus Shift 1, Alt 2 and Ctrl 4, so 5 is Ctrl and 7 is Ctrl-Alt. F1
  // to F10 count up from 84 with Shift, 94 with Ctrl and 104 with Alt: Shift-F5 is 84 + 4 = 88.
  // F11 and F12 have their own pairs from 135 to 140.
  expectDecodesWhole({
      {"\x1b[1;2P", ext(84)},   {"\x1b[1;5P", ext(94)},   {"\x1b[1;3P", ext(104)},
      {"\x1b[1;2S", ext(87)},   {"\x1b[1;5R", ext(96)},   {"\x1bO5P", ext(94)},
      {"\x1b[15;2~", ext(88)},  {"\x1b[18;2~", ext(90)},  {"\x1b[19;5~", ext(101)},
      {"\x1b[20;5~", ext(102)}, {"\x1b[21;3~", ext(113)}, {"\x1b[17;3~", ext(109)},
      {"\x1b[23;2~", ext(135)}, {"\x1b[24;2~", ext(136)}, {"\x1b[23;5~", ext(137)},
      {"\x1b[24;5~", ext(138)}, {"\x1b[23;3~", ext(139)}, {"\x1b[24;3~", ext(140)},
      {"\x1b[18;7~", ext(110)},  // Ctrl-Alt-F7: Alt wins, as on the PC
      {"\x1b[18;6~", ext(100)},  // Ctrl-Shift-F7: Ctrl wins
  });
}

TEST(KeyDecoder, CursorAndEditingKeys) {
  // Home and End each come in several forms. Shift leaves a cursor key as it is (Shift-Up is still
  // 72), while Ctrl and Alt give codes of their own. Esc [ Z is Shift-Tab.
  expectDecodesWhole({
      {"\x1b[A", ext(72)},     {"\x1b[B", ext(80)},     {"\x1b[D", ext(75)},
      {"\x1b[C", ext(77)},     {"\x1b[H", ext(71)},     {"\x1b[F", ext(79)},
      {"\x1bOA", ext(72)},     {"\x1bOD", ext(75)},     {"\x1bOH", ext(71)},
      {"\x1bOF", ext(79)},     {"\x1b[1~", ext(71)},    {"\x1b[4~", ext(79)},
      {"\x1b[7~", ext(71)},    {"\x1b[8~", ext(79)},    {"\x1b[5~", ext(73)},
      {"\x1b[6~", ext(81)},    {"\x1b[2~", ext(82)},    {"\x1b[3~", ext(83)},
      {"\x1b[1;2A", ext(72)},  {"\x1b[1;5D", ext(115)}, {"\x1b[1;5C", ext(116)},
      {"\x1b[1;5H", ext(119)}, {"\x1b[1;5F", ext(117)}, {"\x1b[5;5~", ext(132)},
      {"\x1b[6;5~", ext(118)}, {"\x1b[1;3A", ext(152)}, {"\x1b[3;5~", ext(147)},
      {"\x1b[Z", ext(15)},
  });
}

TEST(KeyDecoder, AltWithALetterOrDigit) {
  // Scan codes follow the keyboard rows, not the alphabet: q to p are 16 to 25, a to l 30 to 38, z
  // to m 44 to 50. Some literals are split after \x1b because a following hex digit, such as a or
  // 1, would be read as part of the escape.
  expectDecodesWhole({
      {"\x1bx", ext(45)},
      {"\x1bX", ext(45)},
      {"\x1b"
       "a",
       ext(30)},
      {"\x1bq", ext(16)},
      {"\x1bp", ext(25)},
      {"\x1bl", ext(38)},
      {"\x1bz", ext(44)},
      {"\x1bm", ext(50)},
      {"\x1b"
       "1",
       ext(120)},
      {"\x1b"
       "9",
       ext(128)},
      {"\x1b"
       "0",
       ext(129)},
      {"\x1b-", ext(130)},
      {"\x1b=", ext(131)},
  });
}

TEST(KeyDecoder, Utf8TextBecomesCodePage437) {
  // Each character shrinks to one byte: c3 a9 is é, 0x82 in the code page. A character the code
  // page lacks is still consumed, but yields no key.
  expectDecodesWhole({
      {"\xc3\xa9", {0x82}},                      // é
      {"\xc3\x89t\xc3\xa9", {0x90, 't', 0x82}},  // Été
      {"\xe2\x96\x91", {0xb0}},                  // ░
      {"\xe2\x98\xba", {0x01}},                  // ☺
      {"\xe2\x82\xac", {}},                      // € has no byte
      {"\xf0\x9f\x98\x80", {}},                  // an emoji neither
      {"\xc2\xa0", {0xff}},                      // no-break space
  });
}

TEST(KeyDecoder, WhatMeansNoKeyIsDroppedWhole) {
  // The whole sequence has to go, or its tail would show up as typed characters. Where a sequence
  // is broken off by a byte that is a key itself, as in the last rows, only the broken part is
  // dropped and that key is kept.
  expectDecodesWhole({
      {"\x1b[99~", {}},
      {"\x1b[?1;2c", {}},
      {"\x1b[200~", {}},
      {"\x1b[1;5X", {}},
      {"\x1b[2;5A", {}},
      {"\x1b,", {}},
      {"\x1bOx", {}},
      {"\x1b[[Z", {}},
      {"\x1b[1$~", {}},
      {"\xff", {}},
      {"\x80", {}},
      {"\xe0\x80\xaf", {}},  // overlong '/'
      {"\xed\xa0\x80", {}},  // a surrogate
      {"\xc3(", {'('}},      // a lead byte without its continuation
      {"\x1b[1\x01", {1}},   // a sequence broken off by a control byte
  });
}

TEST(KeyDecoder, SeveralKeysInOneRead) {
  // In the Esc Esc x row the second Esc starts a new sequence, which settles the first as a key of
  // its own without waiting.
  expectDecodesWhole({
      {"a\x1bOPb", {'a', 0, 59, 'b'}},
      {"\x1b[A\x1b[B", {0, 72, 0, 80}},
      {"\x1b\x1bx", {27, 0, 45}},  // Esc, then Alt-x
      {"\x1b[19;5~\xc3\xa9\r", {0, 101, 0x82, 13}},
  });
}

// Input that ends mid-sequence, with what is expected from a first call that may wait and from a
// second that may not.
struct Partial {
  std::string_view input;
  Keys keys;  // decoded before the unfinished end
  size_t consumed;
  Keys keysWhenFinal;  // what the unfinished end becomes when nothing more arrives
};

TEST(KeyDecoder, AnUnfinishedSequenceWaitsThenResolves) {
  // Once final, a lone Esc is the Esc key and Esc O is Alt-O, but an unfinished Esc [ sequence or
  // UTF-8 character gives no key.
  const std::vector<Partial> cases = {
      {"\x1b", {}, 0, {27}},                                 // the lone Esc key
      {"a\x1b", {'a'}, 1, {27}}, {"\x1bO", {}, 0, ext(24)},  // Alt-O
      {"\x1b[", {}, 0, {}},      {"\x1b[1;5", {}, 0, {}},   {"\x1b[[", {}, 0, {}},
      {"x\xc3", {'x'}, 1, {}},   {"\xe2\x96", {}, 0, {}},
  };
  for (const Partial& c : cases) {
    SCOPED_TRACE("input \"" + visible(c.input) + "\"");
    const KeyDecoding waiting = decodeKeys(bytesOf(c.input), false);
    EXPECT_TRUE(waiting.needMore);
    EXPECT_EQ(waiting.keys, c.keys);
    EXPECT_EQ(waiting.consumed, c.consumed);

    // Only the bytes left over are passed again. For "a" and Esc, the first call consumes 1, so
    // this one sees just the Esc and returns 27 without repeating the 'a'.
    const KeyDecoding final = decodeKeys(bytesOf(c.input).subspan(waiting.consumed), true);
    EXPECT_FALSE(final.needMore);
    EXPECT_EQ(final.keys, c.keysWhenFinal);
    EXPECT_EQ(final.consumed, c.input.size() - waiting.consumed);
  }
}

// Feeds the input in two reads split at `split`, as the terminal may deliver it, keeping the
// unconsumed bytes of the first for the second.
Keys decodeInTwoReads(std::string_view input, size_t split) {
  std::vector<uint8_t> pending(input.begin(), input.begin() + static_cast<std::ptrdiff_t>(split));
  const KeyDecoding first = decodeKeys(pending, false);
  Keys keys = first.keys;
  // Dropping just the consumed bytes keeps a half-received sequence at the front, where the second
  // read completes it.
  pending.erase(pending.begin(), pending.begin() + static_cast<std::ptrdiff_t>(first.consumed));
  pending.insert(pending.end(), input.begin() + static_cast<std::ptrdiff_t>(split), input.end());
  const KeyDecoding second = decodeKeys(pending, false);
  keys.insert(keys.end(), second.keys.begin(), second.keys.end());
  return keys;
}

TEST(KeyDecoder, AKeySplitAcrossReadsDecodesTheSame) {
  const std::string_view input = "q\x1b[19;5~\xc3\xa9\x1bOP\x1b[[B\x1bx\x1b[1;5D\xe2\x96\x91z";
  const Keys whole = decodeKeys(bytesOf(input), false).keys;
  // Pins down the unsplit result first, so that the comparisons below are made against a known
  // answer.
  ASSERT_EQ(whole, (Keys{'q', 0, 101, 0x82, 0, 59, 0, 60, 0, 45, 0, 115, 0xb0, 'z'}));
  // Both ends are included, so one of the two reads may also be empty.
  for (size_t split = 0; split <= input.size(); ++split) {
    SCOPED_TRACE("split after " + std::to_string(split) + " bytes");
    EXPECT_EQ(decodeInTwoReads(input, split), whole);
  }
}

TEST(KeyDecoder, EndlessParametersAreDroppedNotAwaited) {
  // 102 bytes with no final letter. The decoder has to give up on such a sequence, or it would
  // hold back all later keys while waiting for its end.
  const std::string input = "\x1b[" + std::string(100, '1');
  const KeyDecoding d = decodeKeys(bytesOf(input), false);
  EXPECT_FALSE(d.needMore);
  EXPECT_EQ(d.consumed, input.size());
  EXPECT_TRUE(d.keys.empty());
}

TEST(KeyDecoder, TypingAnyGlyphGivesItsByte) {
  // Starts at 1 because 0 is no character but the prefix of an extended key. Two bytes sharing a
  // glyph would fail here, as one glyph can decode to only one of them.
  for (int b = 1; b < 256; ++b) {
    const auto byte = static_cast<uint8_t>(b);
    const std::string_view glyph = cp437Glyph(byte);
    SCOPED_TRACE("byte " + std::to_string(b) + " glyph \"" + visible(glyph) + "\"");
    const KeyDecoding d = decodeKeys(bytesOf(glyph), false);
    EXPECT_EQ(d.keys, Keys{byte});
  }
}

}  // namespace
}  // namespace skorv
