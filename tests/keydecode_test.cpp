// The terminal input decoder: the byte forms that xterm, tmux/screen, rxvt
// and the Linux console send, typed text, unknown sequences and the lone Esc.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "../platform/src/keydecode.h"
#include "platform/keys.h"

namespace {

namespace keys = platform::keys;

using platform::detail::DecodedInput;
using platform::detail::DecodeHoldLeft;
using platform::detail::DecodeInput;
using platform::detail::KeyDecoder;
using platform::detail::kKeyHoldMs;
using platform::detail::kShiftAlt;
using platform::detail::kShiftCtrl;
using platform::detail::kShiftLeft;

// The key bytes as the console queues them: ASCII, or 0 and the scan code.
std::vector<int> KeyBytes(const std::vector<DecodedInput>& in) {
  std::vector<int> bytes;
  for (const DecodedInput& d : in) {
    if (d.mouse) continue;
    if (d.ascii != 0) {
      bytes.push_back(d.ascii);
    } else {
      bytes.push_back(0);
      bytes.push_back(d.scan);
    }
  }
  return bytes;
}

// Decodes bytes read at once, then lets the hold time pass with nothing more.
std::vector<DecodedInput> Decode(const std::string& bytes, KeyDecoder decoder = {}) {
  std::vector<DecodedInput> out;
  DecodeInput(decoder, bytes, 1000, out);
  DecodeInput(decoder, "", 1000 + kKeyHoldMs, out);
  return out;
}

struct KeyCase {
  const char* what;
  std::string bytes;
  std::vector<int> keys;
};

const KeyCase kKeyCases[] = {
    // Function keys: xterm and tmux forms.
    {"F1", "\x1bOP", {0, keys::F(1)}},
    {"F2", "\x1bOQ", {0, keys::F(2)}},
    {"F4", "\x1bOS", {0, keys::F(4)}},
    {"F5", "\x1b[15~", {0, keys::F(5)}},
    {"F6", "\x1b[17~", {0, keys::F(6)}},
    {"F10", "\x1b[21~", {0, keys::F(10)}},
    {"F11", "\x1b[23~", {0, keys::F(11)}},
    {"F12", "\x1b[24~", {0, keys::F(12)}},
    {"Shift-F1", "\x1b[1;2P", {0, keys::ShiftF(1)}},
    {"Shift-F1 old xterm", "\x1bO2P", {0, keys::ShiftF(1)}},
    {"Shift-F5", "\x1b[15;2~", {0, keys::ShiftF(5)}},
    {"Shift-F10", "\x1b[21;2~", {0, keys::ShiftF(10)}},
    {"Ctrl-F1", "\x1b[1;5P", {0, keys::CtrlF(1)}},
    {"Ctrl-F10", "\x1b[21;5~", {0, keys::CtrlF(10)}},
    {"Alt-F1", "\x1b[1;3P", {0, keys::AltF(1)}},
    {"Alt-F10", "\x1b[21;3~", {0, keys::AltF(10)}},
    {"Shift-F12", "\x1b[24;2~", {0, keys::ShiftF(12)}},
    // Function keys: the Linux console and rxvt.
    {"F1 linux", "\x1b[[A", {0, keys::F(1)}},
    {"F5 linux", "\x1b[[E", {0, keys::F(5)}},
    {"F1 rxvt", "\x1b[11~", {0, keys::F(1)}},
    {"Shift-F3 linux", "\x1b[25~", {0, keys::ShiftF(3)}},
    {"Shift-F10 linux", "\x1b[34~", {0, keys::ShiftF(10)}},
    // Cursor and editing keys in normal and application mode.
    {"Up", "\x1b[A", {0, keys::kUp}},
    {"Up application", "\x1bOA", {0, keys::kUp}},
    {"Down", "\x1b[B", {0, keys::kDown}},
    {"Right", "\x1b[C", {0, keys::kRight}},
    {"Left", "\x1bOD", {0, keys::kLeft}},
    {"Home tmux", "\x1b[1~", {0, keys::kHome}},
    {"Home xterm", "\x1b[H", {0, keys::kHome}},
    {"Home application", "\x1bOH", {0, keys::kHome}},
    {"Home rxvt", "\x1b[7~", {0, keys::kHome}},
    {"End tmux", "\x1b[4~", {0, keys::kEnd}},
    {"End xterm", "\x1b[F", {0, keys::kEnd}},
    {"End application", "\x1bOF", {0, keys::kEnd}},
    {"PgUp", "\x1b[5~", {0, keys::kPgUp}},
    {"PgDn", "\x1b[6~", {0, keys::kPgDn}},
    {"Ins", "\x1b[2~", {0, keys::kIns}},
    {"Del", "\x1b[3~", {0, keys::kDel}},
    {"Shift-Up", "\x1b[1;2A", {0, keys::kUp}},
    {"Shift-Tab", "\x1b[Z", {0, keys::kShiftTab}},
    {"Shift-Tab linux", "\x1b\t", {0, keys::kShiftTab}},
    {"Ctrl-Left", "\x1b[1;5D", {0, keys::kCtrlLeft}},
    {"Ctrl-Right", "\x1b[1;5C", {0, keys::kCtrlRight}},
    {"Ctrl-End", "\x1b[1;5F", {0, keys::kCtrlEnd}},
    {"Ctrl-PgDn", "\x1b[6;5~", {0, keys::kCtrlPgDn}},
    {"Ctrl-Home", "\x1b[1;5H", {0, keys::kCtrlHome}},
    {"Ctrl-PgUp", "\x1b[5;5~", {0, keys::kCtrlPgUp}},
    {"Ctrl-Left rxvt", "\x1bOd", {0, keys::kCtrlLeft}},
    {"Ctrl-Home rxvt", "\x1b[7^", {0, keys::kCtrlHome}},
    {"Ctrl-End rxvt", "\x1b[8^", {0, keys::kCtrlEnd}},
    // rxvt's Shift forms end in "$", and what follows is a key of its own.
    {"Shift-Home rxvt", "\x1b[7$", {0, keys::kHome}},
    {"Shift-End rxvt", "\x1b[8$", {0, keys::kEnd}},
    {"Shift-Del rxvt", "\x1b[3$", {0, keys::kDel}},
    {"Shift-F11 rxvt", "\x1b[23$", {0, keys::ShiftF(11)}},
    {"Shift-F12 rxvt", "\x1b[24$", {0, keys::ShiftF(12)}},
    {"Shift-Del rxvt then text", "\x1b[3$ abc", {0, keys::kDel, 32, 97, 98, 99}},
    {"Alt-Up", "\x1b[1;3A", {0, keys::kAltUp}},
    {"keypad Enter", "\x1bOM", {13}},
    // Alt with the letter and digit keys.
    {"Alt-Q", "\x1bq", {0, keys::Alt('q')}},
    {"Alt-P", "\x1bp", {0, keys::Alt('p')}},
    {"Alt-A", "\x1b" "a", {0, keys::Alt('a')}},
    {"Alt-L", "\x1bl", {0, keys::Alt('l')}},
    {"Alt-Z", "\x1bz", {0, keys::Alt('z')}},
    {"Alt-M", "\x1bm", {0, keys::Alt('m')}},
    {"Alt-Shift-X", "\x1bX", {0, keys::Alt('x')}},
    {"Alt-1", "\x1b" "1", {0, keys::Alt('1')}},
    {"Alt-0", "\x1b" "0", {0, keys::Alt('0')}},
    {"Alt-Enter", "\x1b\r", {0, keys::kAltEnter}},
    // rxvt and PuTTY: Alt with a sequence key is Esc and the key's sequence.
    {"Alt-F1 rxvt", "\x1b\x1b[11~", {0, keys::AltF(1)}},
    {"Alt-F2 rxvt", "\x1b\x1b[12~", {0, keys::AltF(2)}},
    {"Alt-F10 rxvt", "\x1b\x1b[21~", {0, keys::AltF(10)}},
    {"Alt-F12 rxvt", "\x1b\x1b[24~", {0, keys::AltF(12)}},
    {"Alt-F1 xterm-style PuTTY", "\x1b\x1bOP", {0, keys::AltF(1)}},
    {"Alt-Up rxvt", "\x1b\x1b[A", {0, keys::kAltUp}},
    {"Alt-Left rxvt", "\x1b\x1b[D", {0, keys::kAltLeft}},
    {"Alt-Home rxvt", "\x1b\x1b[7~", {0, keys::kAltHome}},
    {"Alt-End rxvt", "\x1b\x1b[8~", {0, keys::kAltEnd}},
    {"Alt-Home PuTTY", "\x1b\x1b[1~", {0, keys::kAltHome}},
    {"Alt-PgUp rxvt", "\x1b\x1b[5~", {0, keys::kAltPgUp}},
    {"Alt-PgDn rxvt", "\x1b\x1b[6~", {0, keys::kAltPgDn}},
    {"Alt-Ins rxvt", "\x1b\x1b[2~", {0, keys::kAltIns}},
    {"Alt-Del rxvt", "\x1b\x1b[3~", {0, keys::kAltDel}},
    {"Alt-Ctrl-Home rxvt", "\x1b\x1b[7^", {0, keys::kAltHome}},
    {"Alt-keypad Enter", "\x1b\x1bOM", {0, keys::kAltEnter}},
    {"Alt-Shift-Tab stays Shift-Tab", "\x1b\x1b[Z", {0, keys::kShiftTab}},
    {"Esc then an unknown sequence", "\x1b\x1b[99~", {}},
    {"Esc then Alt-A", "\x1b\x1b" "a", {27, 0, keys::Alt('a')}},
    {"three Escs", "\x1b\x1b\x1b", {27, 27, 27}},
    {"Alt-Backspace", "\x1b\x7f", {0, keys::kAltBackspace}},
    // Control keys arrive as their codes, not as signals or flow control.
    {"Ctrl-A", "\x01", {1}},
    {"Ctrl-C", "\x03", {3}},
    {"Ctrl-Q", "\x11", {17}},
    {"Ctrl-S", "\x13", {19}},
    {"Ctrl-V", "\x16", {22}},
    {"Ctrl-Z", "\x1a", {26}},
    {"Ctrl-Space", std::string(1, '\0'), {0, 3}},
    {"Enter", "\r", {13}},
    {"Tab", "\t", {9}},
    {"Backspace DEL", "\x7f", {8}},
    {"Backspace BS", "\x08", {8}},
    // Typed text: UTF-8 to code page 437.
    {"letters", "aZ ~", {97, 90, 32, 126}},
    {"e acute", "\xc3\xa9", {130}},
    {"u umlaut", "\xc3\xbc", {129}},
    {"n tilde", "\xc3\xb1", {164}},
    {"sharp s", "\xc3\x9f", {225}},
    {"pound", "\xc2\xa3", {156}},
    {"light shade", "\xe2\x96\x91", {176}},
    {"Greek beta as sharp s", "\xce\xb2", {225}},
    {"euro is not in the code page", "\xe2\x82\xac", {}},
    {"emoji is not in the code page", "\xf0\x9f\x98\x80", {}},
    {"smiley glyph is not typed", "\xe2\x98\xba", {}},
    {"Alt with a non-ASCII letter", "\x1b\xc3\xa9", {130}},
    {"broken UTF-8 then text", "\xc3x", {120}},
    {"stray byte", "\xff", {}},
    {"overlong slash", "\xc0\xaf", {}},
    // Unknown sequences are dropped whole through their final byte.
    {"unknown tilde key", "\x1b[99~", {}},
    {"unknown final", "\x1b[1;5X", {}},
    {"device attributes reply", "\x1b[?1;2c", {}},
    {"bracketed paste marker", "\x1b[200~", {}},
    {"focus in", "\x1b[I", {}},
    {"unknown SS3", "\x1bOx", {}},
    {"intermediate byte", "\x1b[1 q", {}},
    {"unknown then text", "\x1b[99~x", {120}},
    {"broken off by text", "\x1b[1;\x01", {1}},
    // Several keys in one read.
    {"keys in a row", "ab\x1b[Ac\x1bOP\r", {97, 98, 0, keys::kUp, 99, 0, keys::F(1), 13}},
    {"Esc Esc", "\x1b\x1b", {27, 27}},
    {"Esc before a control key", "\x1b\x01", {27, 1}},
    // What is held when nothing follows.
    {"lone Esc", "\x1b", {27}},
    {"Esc [ alone is Alt-[", "\x1b[", {0, keys::Alt('[')}},
    {"Esc O alone is Alt-O", "\x1bO", {0, keys::Alt('o')}},
    {"incomplete sequence", "\x1b[1;5", {}},
    {"incomplete UTF-8", "\xe2\x96", {}},
};

TEST(KeyDecode, Bytes) {
  for (const KeyCase& c : kKeyCases) EXPECT_EQ(KeyBytes(Decode(c.bytes)), c.keys) << c.what;
}

struct ShiftCase {
  const char* what;
  std::string bytes;
  uint8_t shift;
};

const ShiftCase kShiftCases[] = {
    {"plain letter", "a", 0},
    {"Ctrl-C", "\x03", kShiftCtrl},
    {"Enter", "\r", 0},
    {"Ctrl-Left", "\x1b[1;5D", kShiftCtrl},
    {"Shift-F1", "\x1b[1;2P", kShiftLeft},
    {"Ctrl-Shift-Up", "\x1b[1;6A", kShiftCtrl | kShiftLeft},
    {"Alt-Q", "\x1bq", kShiftAlt},
    {"Alt-F1 by meta", "\x1b[1;9P", kShiftAlt},
    {"Alt-F2 rxvt", "\x1b\x1b[12~", kShiftAlt},
    {"Alt-Up rxvt", "\x1b\x1b[A", kShiftAlt},
    {"Alt-Shift-Up rxvt", "\x1b\x1b[a", kShiftAlt | kShiftLeft},
    {"Shift-Tab", "\x1b[Z", kShiftLeft},
    {"Shift-Del rxvt", "\x1b[3$", kShiftLeft},
    {"Up", "\x1b[A", 0},
};

TEST(KeyDecode, ShiftFlags) {
  for (const ShiftCase& c : kShiftCases) {
    std::vector<DecodedInput> out = Decode(c.bytes);
    ASSERT_EQ(out.size(), 1u) << c.what;
    EXPECT_EQ(out[0].shift, c.shift) << c.what;
  }
}

TEST(KeyDecode, LoneEscWaitsForTheHoldTime) {
  KeyDecoder d;
  std::vector<DecodedInput> out;
  DecodeInput(d, "\x1b", 0, out);
  EXPECT_EQ(DecodeHoldLeft(d, 10), kKeyHoldMs - 10);
  DecodeInput(d, "", kKeyHoldMs - 1, out);
  EXPECT_TRUE(out.empty());
  DecodeInput(d, "", kKeyHoldMs, out);
  EXPECT_EQ(KeyBytes(out), (std::vector<int>{27}));
  EXPECT_EQ(DecodeHoldLeft(d, kKeyHoldMs), -1);
}

TEST(KeyDecode, BytesThatArriveContinueTheSequenceHoweverLate) {
  KeyDecoder d;
  std::vector<DecodedInput> out;
  DecodeInput(d, "\x1b", 0, out);
  DecodeInput(d, "[1;", 5 * kKeyHoldMs, out);
  DecodeInput(d, "5D", 10 * kKeyHoldMs, out);
  EXPECT_EQ(KeyBytes(out), (std::vector<int>{0, 115}));
}

TEST(KeyDecode, AfterTheEscIsSettledTheNextBytesAreText) {
  KeyDecoder d;
  std::vector<DecodedInput> out;
  DecodeInput(d, "\x1b", 0, out);
  DecodeInput(d, "", kKeyHoldMs, out);
  DecodeInput(d, "[A", kKeyHoldMs + 1, out);
  EXPECT_EQ(KeyBytes(out), (std::vector<int>{27, '[', 'A'}));
}

TEST(KeyDecode, SplitUtf8Character) {
  KeyDecoder d;
  std::vector<DecodedInput> out;
  DecodeInput(d, "\xc3", 0, out);
  DecodeInput(d, "", 1, out);
  DecodeInput(d, "\xa9", 2, out);
  EXPECT_EQ(KeyBytes(out), (std::vector<int>{130}));
}

TEST(KeyDecode, Latin1WhenTheLocaleIsNotUtf8) {
  KeyDecoder d;
  d.utf8 = false;
  EXPECT_EQ(KeyBytes(Decode("\xe9\xfc", d)), (std::vector<int>{130, 129}));
}

struct MouseCase {
  const char* what;
  std::string bytes;
  std::vector<std::vector<int>> reports;  // mask, buttons, x, y, shift
};

const MouseCase kMouseCases[] = {
    {"left press", "\x1b[<0;10;5M", {{2, 1, 72, 32, 0}}},
    {"left press and release in one read stay apart",
     "\x1b[<0;10;5M\x1b[<0;10;5m",
     {{2, 1, 72, 32, 0}, {4, 0, 72, 32, 0}}},
    {"right press and release", "\x1b[<2;1;1M\x1b[<2;1;1m", {{8, 2, 0, 0, 0}, {16, 0, 0, 0, 0}}},
    {"middle press", "\x1b[<1;3;2M", {{32, 4, 16, 8, 0}}},
    {"drag with the left button",
     "\x1b[<0;1;1M\x1b[<32;2;1M\x1b[<32;3;1M\x1b[<0;3;1m",
     {{2, 1, 0, 0, 0}, {1, 1, 8, 0, 0}, {1, 1, 16, 0, 0}, {4, 0, 16, 0, 0}}},
    {"two buttons held", "\x1b[<0;1;1M\x1b[<2;1;1M", {{2, 1, 0, 0, 0}, {8, 3, 0, 0, 0}}},
    {"modifiers", "\x1b[<20;1;1M", {{2, 1, 0, 0, kShiftCtrl | kShiftLeft}}},
    {"beyond the screen", "\x1b[<0;200;90M", {{2, 1, 632, 192, 0}}},
    // The wheel: condition 128, one notch signed in the high byte of the
    // button state (up -1, down +1) over the buttons held; press forms only.
    {"wheel up", "\x1b[<64;10;5M", {{128, 0xFF00, 72, 32, 0}}},
    {"wheel down", "\x1b[<65;10;5M", {{128, 0x0100, 72, 32, 0}}},
    {"wheel down with Ctrl", "\x1b[<81;1;1M", {{128, 0x0100, 0, 0, kShiftCtrl}}},
    {"wheel up with Shift and Alt", "\x1b[<76;1;1M", {{128, 0xFF00, 0, 0, kShiftLeft | kShiftAlt}}},
    {"wheel with the left button held, then its release",
     "\x1b[<0;1;1M\x1b[<65;1;1M\x1b[<0;1;1m",
     {{2, 1, 0, 0, 0}, {128, 0x0101, 0, 0, 0}, {4, 0, 0, 0, 0}}},
    {"wheel release and motion forms are dropped", "\x1b[<64;1;1m\x1b[<65;1;1m\x1b[<96;1;1M", {}},
    {"the sideways wheel is dropped", "\x1b[<66;1;1M\x1b[<67;1;1M", {}},
    {"the extra buttons are dropped", "\x1b[<128;1;1M\x1b[<129;1;1m", {}},
    {"malformed report", "\x1b[<0;1M", {}},
    // The older form: button, column and row as bytes plus 32.
    {"older form, left press and release",
     "\x1b[M\x20\x2a\x25\x1b[M\x23\x2a\x25",
     {{2, 1, 72, 32, 0}, {4, 0, 72, 32, 0}}},
    {"older form, right press, drag and release",
     "\x1b[M\x22\x21\x21\x1b[M\x42\x22\x21\x1b[M\x23\x22\x21",
     {{8, 2, 0, 0, 0}, {1, 2, 8, 0, 0}, {16, 0, 8, 0, 0}}},
    {"older form, a release with nothing held", "\x1b[M\x23\x21\x21", {}},
    {"older form, wheel up and down",
     "\x1b[M\x60\x2a\x25\x1b[M\x61\x2a\x25",
     {{128, 0xFF00, 72, 32, 0}, {128, 0x0100, 72, 32, 0}}},
    {"older form, wheel down with Ctrl", "\x1b[M\x71\x21\x21", {{128, 0x0100, 0, 0, kShiftCtrl}}},
    {"older form, the sideways wheel is no release",
     "\x1b[M\x20\x21\x21\x1b[M\x63\x21\x21",
     {{2, 1, 0, 0, 0}}},
};

TEST(KeyDecode, MouseReports) {
  for (const MouseCase& c : kMouseCases) {
    std::vector<std::vector<int>> got;
    for (const DecodedInput& d : Decode(c.bytes)) {
      ASSERT_TRUE(d.mouse) << c.what;
      got.push_back({d.mask, d.buttons, d.x, d.y, d.shift});
    }
    EXPECT_EQ(got, c.reports) << c.what;
  }
}

}  // namespace
