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
using platform::detail::kReportHoldMs;
using platform::detail::kShiftAlt;
using platform::detail::kShiftCtrl;
using platform::detail::kShiftLeft;
using platform::detail::kSwallowGapMs;
using platform::detail::Swallowing;

// The key bytes as the console queues them: ASCII, or 0 and the scan code.
std::vector<int> KeyBytes(const std::vector<DecodedInput>& in) {
  // Flattens the records into the form the tables list, so "\x1b[A" becomes {0, keys::kUp} and a
  // typed "a" becomes {97}.
  std::vector<int> bytes;
  for (const DecodedInput& d : in) {
    // Mouse records carry no key bytes. A list that comes back empty therefore means that no key
    // was decoded, not that nothing was; MouseReports looks at the mouse records themselves.
    if (d.mouse) continue;
    // A zero ascii marks a key that is known only by its scan code. Ctrl-Space comes out this way,
    // as 0 and 3, so its two bytes must not be read as two keys.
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
  // The decoder comes in by value, so each call starts from the state the caller passes and leaves
  // that decoder untouched. Held bytes and held mouse buttons cannot leak from one table row into
  // the next.
  std::vector<DecodedInput> out;
  // The times are plain numbers handed in, so no test has to sleep.
  DecodeInput(decoder, bytes, 1000, out);
  // An empty read exactly kKeyHoldMs later settles whatever is still held: "\x1b" becomes 27,
  // "\x1b[" becomes Alt-[, and the incomplete "\x1b[1;5" becomes nothing. Without it the rows for
  // a lone Esc would come back empty.
  DecodeInput(decoder, "", 1000 + kKeyHoldMs, out);
  return out;
}

// One row of input with the key bytes expected from it once the hold time has passed.
struct KeyCase {
  // Printed when the row fails, because the loop has no other way to tell the rows apart.
  const char* what;
  // Literals are split after a hex escape when the next character is itself a hex digit: "\x1ba"
  // would be read as one escape, while "\x1b" "a" is Esc and a. A NUL needs the counted
  // constructor, since a std::string made from a literal stops at the first zero.
  std::string bytes;
  // In the form KeyBytes gives. An empty list says that the input must be dropped without queueing
  // a key.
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
    {"a mode report is no rxvt key", "\x1b[?1;2$yx", {120}},
    {"an ANSI mode report is no rxvt key", "\x1b[4;2$yx", {120}},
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
    // Parameter bytes after an intermediate, as in an SGR mouse report with
    // negative numbers, make a sequence that is no key; it still ends only
    // at its final byte.
    {"mouse report with negative numbers", "\x1b[<-1;-5;-5Mx", {120}},
    {"parameter after an intermediate", "\x1b[1 5qx", {120}},
    // A control sequence longer than any key is none, swallowed whole.
    {"CSI of 300 digits", "\x1b[" + std::string(300, '1') + "~x", {120}},
    {"long CSI ended by a letter", "\x1b[" + std::string(100, ';') + "mx", {120}},
    {"Home padded past the longest key", "\x1b[" + std::string(70, '0') + "1~x", {120}},
    {"Alt with a long CSI", "\x1b\x1b[" + std::string(200, '2') + "~x", {120}},
    // 8-bit introducers: raw C1 bytes where a character would begin, or
    // under UTF-8 the characters U+0080-U+009F.
    {"8-bit CSI Home", "\x9b" "1~", {0, keys::kHome}},
    {"8-bit CSI Up", "\x9b" "A", {0, keys::kUp}},
    {"8-bit SS3 F1", "\x8fP", {0, keys::F(1)}},
    {"8-bit CSI as a UTF-8 character", "\xc2\x9b" "1;5D", {0, keys::kCtrlLeft}},
    {"8-bit CSI unknown", "\x9b" "99~x", {120}},
    {"8-bit CSI after a letter", "\xc3\xa9\x9b" "A", {130, 0, keys::kUp}},
    {"Esc before an 8-bit CSI", "\x1b\x9b" "A", {27, 0, keys::kUp}},
    {"stray 8-bit ST", "\x9cx", {120}},
    // Typed letters whose UTF-8 bytes continue with C1 codes stay letters.
    {"U umlaut (C3 9C)", "\xc3\x9c", {154}},
    {"sharp s (C3 9F)", "\xc3\x9f" "a", {225, 97}},
    {"double line (E2 95 90)", "\xe2\x95\x90", {205}},
    {"double corner (E2 95 9D)", "\xe2\x95\x9d", {188}},
    {"corner (E2 95 9B)", "\xe2\x95\x9b", {190}},
    {"infinity (E2 88 9E)", "\xe2\x88\x9e", {236}},
    // Strings the terminal sends (titles, colours, replies to queries) are
    // swallowed whole through BEL or ST, and what follows is itself again.
    {"title ended by BEL", "\x1b]0;title\x07", {}},
    {"title ended by ST", "\x1b]0;title\x1b\\", {}},
    {"title then text", "\x1b]0;title\x07" "ab", {97, 98}},
    {"title report", "\x1b]lmy title\x1b\\x", {120}},
    {"colour reply", "\x1b]11;rgb:0000/0000/0000\x1b\\x", {120}},
    {"Esc ] and a key typed quickly are Alt-] and the key", "\x1b]x", {0, keys::Alt(']'), 120}},
    {"Esc ] and a key's sequence", "\x1b]\x1b[A", {0, keys::Alt(']'), 0, keys::kUp}},
    {"Esc P and a key typed quickly", "\x1bPx", {0, keys::Alt('p'), 120}},
    {"Alt-] and Alt-Shift-P together", "\x1b]\x1bP", {0, keys::Alt(']'), 0, keys::Alt('p')}},
    {"long title", "\x1b]2;" + std::string(5000, 't') + "\x07x", {120}},
    {"UTF-8 title with U umlaut, then 8-bit ST", "\x1b]2;\xc3\x9c" "ber\x9cx", {120}},
    {"UTF-8 title with box corners, then BEL", "\x1b]2;\xe2\x95\x9d\xe2\x95\x9c\x07x", {120}},
    {"title with a broken character, then 8-bit ST", "\x1b]2;\xc3" "A\x9cx", {120}},
    {"DCS reply", "\x1bP1$r0m\x1b\\", {}},
    {"DCS reply then Up", "\x1bP1$r0m\x1b\\\x1b[A", {0, keys::kUp}},
    {"version reply", "\x1bP>|term(379)\x1b\\x", {120}},
    {"8-bit OSC", "\x9d" "0;title\x9c" "x", {120}},
    {"8-bit DCS", "\x90" "1$r0m\x9c" "x", {120}},
    {"8-bit APC", "\x9f" "Gi=1;OK\x1b\\x", {120}},
    {"8-bit PM", "\x9e" "note\x07x", {120}},
    {"8-bit SOS", "\x98" "text\x9cx", {120}},
    {"OSC and ST as UTF-8 characters", "\xc2\x9d" "0;title\xc2\x9cx", {120}},
    {"a control key breaks a string off", "\x1b]0;ti\rx", {13, 120}},
    {"a key's sequence breaks a string off", "\x1b]0;ti\x1b[A", {0, keys::kUp}},
    {"Alt then a string", "\x1b\x1b]0;t\x07x", {27, 120}},
    // APC (Esc _), PM (Esc ^) and SOS (Esc X) strings: any text begins
    // their body.
    {"graphics reply (APC)", "\x1b_Gi=1;OK\x1b\\x", {120}},
    {"APC of words", "\x1b_EVIL\x1b\\x", {120}},
    {"APC ended by BEL", "\x1b_Gi=31;EINVAL:bad\x07x", {120}},
    {"PM", "\x1b^note to self\x1b\\x", {120}},
    {"PM ended by BEL", "\x1b^note\x07x", {120}},
    {"SOS", "\x1bXsome text\x1b\\x", {120}},
    {"SOS ended by 8-bit ST", "\x1bX" "abc\x9cx", {120}},
    {"SOS with U umlaut first, ended as a UTF-8 character", "\x1bX\xc3\x9c" "ber\xc2\x9cx", {120}},
    {"APC beginning with a blank", "\x1b_ a\x1b\\x", {120}},
    {"long APC", "\x1b_G" + std::string(5000, 'A') + "\x1b\\x", {120}},
    {"APC then Up", "\x1b_Gi=1;OK\x1b\\\x1b[A", {0, keys::kUp}},
    {"a control key breaks an APC off", "\x1b_EV\rx", {13, 120}},
    {"a key's sequence breaks a PM off", "\x1b^no\x1b[A", {0, keys::kUp}},
    // Esc _, Esc ^ and Esc X are also how terminals send Alt with those
    // keys: followed by a control, or by nothing, they are those keys.
    {"Esc _ and Enter", "\x1b_\r", {95, 13}},
    {"Esc ^ and a key's sequence", "\x1b^\x1b[A", {94, 0, keys::kUp}},
    {"Esc X and Backspace", "\x1bX\x7f", {0, keys::Alt('x'), 8}},
    {"Esc X and an 8-bit CSI key", "\x1bX\x9b" "A", {0, keys::Alt('x'), 0, keys::kUp}},
    {"Esc X and an 8-bit CSI key as a UTF-8 character", "\x1bX\xc2\x9b" "A", {0, keys::Alt('x'), 0, keys::kUp}},
    {"Alt-_, Alt-^ and Alt-Shift-X together", "\x1b_\x1b^\x1bX", {95, 94, 0, keys::Alt('x')}},
    // Several keys in one read.
    {"keys in a row", "ab\x1b[Ac\x1bOP\r", {97, 98, 0, keys::kUp, 99, 0, keys::F(1), 13}},
    {"Esc Esc", "\x1b\x1b", {27, 27}},
    {"Esc before a control key", "\x1b\x01", {27, 1}},
    // What is held when nothing follows.
    {"lone Esc", "\x1b", {27}},
    {"Esc [ alone is Alt-[", "\x1b[", {0, keys::Alt('[')}},
    {"Esc O alone is Alt-O", "\x1bO", {0, keys::Alt('o')}},
    {"Esc ] alone is Alt-]", "\x1b]", {0, keys::Alt(']')}},
    {"Esc P alone is Alt-Shift-P", "\x1bP", {0, keys::Alt('p')}},
    {"Esc _ alone is Alt with _", "\x1b_", {95}},
    {"Esc ^ alone is Alt with ^", "\x1b^", {94}},
    {"Esc X alone is Alt-Shift-X", "\x1bX", {0, keys::Alt('x')}},
    {"Esc _ and half a character", "\x1b_\xc2", {95}},
    {"Esc Esc [ alone is Alt-[", "\x1b\x1b[", {0, keys::Alt('[')}},
    {"incomplete sequence", "\x1b[1;5", {}},
    {"incomplete UTF-8", "\xe2\x96", {}},
};

// Runs each row through a new decoder. EXPECT lets the loop go on after a mismatch, so one run
// names all the rows that broke.
TEST(KeyDecode, Bytes) {
  for (const KeyCase& c : kKeyCases) EXPECT_EQ(KeyBytes(Decode(c.bytes)), c.keys) << c.what;
}

// The modifier state travels beside the key bytes and KeyBytes leaves it out, so it has a table of
// its own. Each input here must decode to exactly one record.
struct ShiftCase {
  const char* what;
  std::string bytes;
  // The whole set of flags, compared for equality, so an extra flag fails the row just as a
  // missing one does.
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
    {"Alt-] alone", "\x1b]", kShiftAlt},
    {"Alt-Shift-P alone", "\x1bP", kShiftAlt | kShiftLeft},
    {"Alt-_ alone", "\x1b_", kShiftAlt},
    {"Alt-^ alone", "\x1b^", kShiftAlt},
    {"Alt-Shift-X alone", "\x1bX", kShiftAlt | kShiftLeft},
};

// Uses Decode as the byte table does, but reads the records directly.
TEST(KeyDecode, ShiftFlags) {
  for (const ShiftCase& c : kShiftCases) {
    std::vector<DecodedInput> out = Decode(c.bytes);
    // ASSERT rather than EXPECT, because out[0] below must not be read from an empty vector. A
    // failure here also ends the test, so later rows are not tried.
    ASSERT_EQ(out.size(), 1u) << c.what;
    EXPECT_EQ(out[0].shift, c.shift) << c.what;
  }
}

// Steps up to the deadline from both sides to pin down the exact millisecond at which a held Esc
// turns into a key.
TEST(KeyDecode, LoneEscWaitsForTheHoldTime) {
  KeyDecoder d;
  std::vector<DecodedInput> out;
  DecodeInput(d, "\x1b", 0, out);
  // DecodeHoldLeft counts down from the time the byte arrived: 10 ms after an Esc that came at 0,
  // kKeyHoldMs - 10 are left.
  EXPECT_EQ(DecodeHoldLeft(d, 10), kKeyHoldMs - 10);
  // One millisecond early the Esc has to stay held, as it may still begin a sequence.
  DecodeInput(d, "", kKeyHoldMs - 1, out);
  EXPECT_TRUE(out.empty());
  // The limit is inclusive: an empty read at exactly kKeyHoldMs settles the Esc.
  DecodeInput(d, "", kKeyHoldMs, out);
  EXPECT_EQ(KeyBytes(out), (std::vector<int>{27}));
  // With nothing held there is no deadline, and -1 says so; 0 would look like a deadline that is
  // due now.
  EXPECT_EQ(DecodeHoldLeft(d, kKeyHoldMs), -1);
}

// The hold time is the decoder's own (the terminal sets it from ESCDELAY):
// a lone Esc waits that long, an incomplete sequence cut off by a wait of
// that length is no key (unless the wait was as long as the swallowing
// gap: then its rest is text), and one continued before it is.
TEST(KeyDecode, TheHoldTimeIsTheDecoders) {
  for (int hold : {0, 10, kKeyHoldMs, 100, 900, kSwallowGapMs, 1500}) {
    KeyDecoder d;
    d.hold_ms = hold;
    std::vector<DecodedInput> out;
    DecodeInput(d, "\x1b", 1000, out);
    EXPECT_EQ(DecodeHoldLeft(d, 1000), hold) << hold;
    if (hold > 0) {
      DecodeInput(d, "", 1000 + hold - 1, out);
      EXPECT_TRUE(out.empty()) << hold;
      EXPECT_EQ(DecodeHoldLeft(d, 1000 + hold - 1), 1) << hold;
    }
    DecodeInput(d, "", 1000 + hold, out);
    EXPECT_EQ(KeyBytes(out), (std::vector<int>{27})) << hold;

    out.clear();
    DecodeInput(d, "\x1b[1;", 3000, out);
    DecodeInput(d, "", 3000 + hold, out);
    DecodeInput(d, "5Dx", 3001 + hold, out);
    const std::vector<int> rest = hold < kSwallowGapMs ? std::vector<int>{'x'} : std::vector<int>{'5', 'D', 'x'};
    EXPECT_EQ(KeyBytes(out), rest) << hold;

    out.clear();
    DecodeInput(d, "\x1b", 5000, out);
    if (hold > 0) DecodeInput(d, "", 5000 + hold - 1, out);
    DecodeInput(d, "[1;5D", 5000 + hold, out);
    EXPECT_EQ(KeyBytes(out), (std::vector<int>{0, keys::kCtrlLeft})) << hold;
  }
}

// The hold time takes effect through an empty read. As long as each read brings bytes, they join
// what is held, even five hold times later.
TEST(KeyDecode, BytesThatArriveContinueTheSequenceHoweverLate) {
  KeyDecoder d;
  std::vector<DecodedInput> out;
  DecodeInput(d, "\x1b", 0, out);
  DecodeInput(d, "[1;", 5 * kKeyHoldMs, out);
  DecodeInput(d, "5D", 10 * kKeyHoldMs, out);
  // Joined up, the reads are "\x1b[1;5D", the Ctrl-Left row of the key table, so 115 is that key's
  // scan code.
  EXPECT_EQ(KeyBytes(out), (std::vector<int>{0, 115}));
}

// The counterpart of the test above: here an empty read comes between the Esc and the rest, and
// settles it.
TEST(KeyDecode, AfterTheEscIsSettledTheNextBytesAreText) {
  KeyDecoder d;
  std::vector<DecodedInput> out;
  DecodeInput(d, "\x1b", 0, out);
  DecodeInput(d, "", kKeyHoldMs, out);
  // Right after a held Esc these two bytes would have made Up. The Esc has already been given out
  // as 27, so they are typed text.
  DecodeInput(d, "[A", kKeyHoldMs + 1, out);
  EXPECT_EQ(KeyBytes(out), (std::vector<int>{27, '[', 'A'}));
}

// The first byte of a two-byte character is held just as an Esc is, and an empty read before the
// hold time is up must not drop it. C3 and A9 together are U+00E9, which is 130 in code page 437.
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
  // Every byte from 128 to 159 is a C1 control here.
  EXPECT_EQ(KeyBytes(Decode("\xdc\x9b" "A\xdc", d)), (std::vector<int>{154, 0, keys::kUp, 154}));
  EXPECT_EQ(KeyBytes(Decode("\x9d" "2;\xdc\xe9\x9cx", d)), (std::vector<int>{120}));
  EXPECT_EQ(KeyBytes(Decode("\x1b]2;\xc3\x9cx", d)), (std::vector<int>{120}));
  EXPECT_EQ(KeyBytes(Decode("\x1bX\xdc" "ber\x9cx", d)), (std::vector<int>{120}));
  EXPECT_EQ(KeyBytes(Decode("\x1b_\x9b" "A", d)), (std::vector<int>{'_', 0, keys::kUp}));
}

// Reads one chunk after another at the given times; "" is a wait that found
// nothing. Checks that the decoder keeps no more than the longest sequence.
struct Read {
  // Milliseconds, passed on to DecodeInput as the time of the read.
  uint64_t at;
  std::string bytes;
};
// Takes the decoder by reference, unlike Decode, so that a test can look at its state after the
// last read. No closing wait is added; a test that needs one lists it as a read.
std::vector<DecodedInput> DecodeReads(const std::vector<Read>& reads, KeyDecoder& d) {
  std::vector<DecodedInput> out;
  for (const Read& r : reads) {
    DecodeInput(d, r.bytes, r.at, out);
    // Checked after each read, not just at the end, so a decoder that stored a long string and
    // freed it later would still fail.
    EXPECT_LE(d.held.size(), platform::detail::kLongestSequence);
  }
  return out;
}

TEST(KeyDecode, StringsAreSwallowedAcrossReadsAndWaits) {
  const std::string kStrings[] = {"\x1b]0;a title\x1b\\", "\x1bP1$r0m\x1b\\",      "\x1b_Gi=1;OK\x1b\\",
                                  "\x1b_EVIL\x07",         "\x1b^a note\x1b\\",      "\x1bXtext\xc3\x9c\x9c",
                                  "\x9f" "Gi=1\x1b\\"};
  // Split at every place after the body's first byte (before it, Esc ] is
  // still Alt-] when the hold time runs out), with waits in between.
  for (const std::string& string : kStrings) {
    for (std::size_t cut = 3; cut < string.size(); ++cut) {
      KeyDecoder d;
      std::vector<DecodedInput> out = DecodeReads({{0, "x" + string.substr(0, cut)},
                                                   {kKeyHoldMs - 1, ""},
                                                   {kKeyHoldMs + 5, ""},
                                                   {kKeyHoldMs + 10, string.substr(cut) + "y"}},
                                                  d);
      EXPECT_EQ(KeyBytes(out), (std::vector<int>{120, 121})) << string.substr(1) << ", cut after " << cut << " bytes";
    }
    // Its body's first byte in a read of its own, before the hold time ran out.
    if (string[0] != '\x1b') continue;
    KeyDecoder d;
    EXPECT_EQ(KeyBytes(DecodeReads({{0, string.substr(0, 2)}, {kKeyHoldMs - 1, ""}, {kKeyHoldMs - 1, string.substr(2)},
                                    {kKeyHoldMs + 5, ""}, {kKeyHoldMs + 6, "y"}},
                                   d)),
              (std::vector<int>{121}))
        << string.substr(1);
  }
  // A reply in pieces, its terminator's Esc at the end of one read.
  KeyDecoder d;
  EXPECT_EQ(KeyBytes(DecodeReads({{0, "\x1bP1$r"},
                                  {5, "0"},
                                  {40, ""},
                                  {300, "m\x1b"},
                                  {330, ""},
                                  {600, "\\x"}},
                                 d)),
            (std::vector<int>{120}));
}

// A string's introducer alone is the Alt key once the hold time ran out,
// and what comes after it is typed.
TEST(KeyDecode, AStringIntroducerWithNothingAfterItIsTheAltKey) {
  const struct {
    const char* intro;
    std::vector<int> key;
  } cases[] = {
      {"\x1b]", {0, keys::Alt(']')}}, {"\x1bP", {0, keys::Alt('p')}}, {"\x1b_", {'_'}},
      {"\x1b^", {'^'}},               {"\x1bX", {0, keys::Alt('x')}},
  };
  for (const auto& c : cases) {
    KeyDecoder d;
    std::vector<DecodedInput> out = DecodeReads({{0, c.intro}, {kKeyHoldMs, ""}, {kKeyHoldMs + 1, "0;x"}}, d);
    std::vector<int> want = c.key;
    want.insert(want.end(), {'0', ';', 'x'});
    EXPECT_EQ(KeyBytes(out), want) << c.intro + 1;
  }
}

TEST(KeyDecode, LongControlSequencesAreSwallowedAcrossReads) {
  KeyDecoder d;
  // 410 parameter bytes arrive over four reads, with a wait past the hold time before the last
  // thirty. Only the "~" ends the sequence, so the a before it and the b after it are the only
  // keys.
  std::vector<DecodedInput> out = DecodeReads({{0, "a\x1b[" + std::string(40, '1')},
                                               {1, std::string(40, ';')},
                                               {2, std::string(300, '2')},
                                               {kKeyHoldMs + 5, ""},
                                               {kKeyHoldMs + 10, std::string(30, '3')},
                                               {kKeyHoldMs + 20, "~b"}},
                                              d);
  EXPECT_EQ(KeyBytes(out), (std::vector<int>{97, 98}));
}

// In one piece "\x1b[1;5D" is Ctrl-Left. When a wait cuts it after the semicolon the key is given
// up, but the decoder still takes in the "5D" through its final byte, so that it does not show up
// as typed text.
TEST(KeyDecode, TheRestOfASequenceCutOffByAWaitIsNoKey) {
  for (const char* start : {"\x1b[1;", "\x1b\x1b[1;", "\x9b" "1;", "\x1bO"}) {
    KeyDecoder d;
    std::vector<DecodedInput> out = DecodeReads({{0, start}, {kKeyHoldMs, ""}, {kKeyHoldMs + 5, "5Dx"}}, d);
    // Esc O alone is Alt-O, and then text.
    std::vector<int> want{120};
    // The one start that is a key when it stands alone, so there is no sequence left to finish.
    // The comparison goes through std::string because comparing the two pointers would compare
    // addresses.
    if (std::string(start) == "\x1bO") want = {0, keys::Alt('o'), '5', 'D', 'x'};
    EXPECT_EQ(KeyBytes(out), want) << start + 1;
  }
}

TEST(KeyDecode, ASequenceWhoseEndNeverCameEndsAfterTheGap) {
  for (const std::string& start :
       {std::string("\x1b]0;ti"), std::string("\x1b_Gi=1"), std::string("\x1bXte"), "\x1b[" + std::string(64, '1')}) {
    KeyDecoder d;
    std::vector<DecodedInput> out = DecodeReads({{0, start},
                                                 {kSwallowGapMs - 1, "22"},
                                                 {2 * kSwallowGapMs - 2, ""},
                                                 {2 * kSwallowGapMs - 1, "x"}},
                                                d);
    EXPECT_EQ(KeyBytes(out), (std::vector<int>{120})) << start.substr(1);
    EXPECT_EQ(d.swallowing, Swallowing::kNothing);
  }
}

TEST(KeyDecode, AltWithASequenceKeyOverTwoReads) {
  KeyDecoder d;
  // Both Escs must stay held over the end of the first read. Given out at once they would be 27
  // and 27, and the "[A" would be text.
  EXPECT_EQ(KeyBytes(DecodeReads({{0, "\x1b\x1b"}, {1, "[A"}}, d)), (std::vector<int>{0, keys::kAltUp}));
}

// However much is read at once, the decoder keeps only a short incomplete
// sequence, and what it swallows it does not store.
TEST(KeyDecode, MemoryStaysBounded) {
  KeyDecoder d;
  std::vector<DecodedInput> out;
  DecodeInput(d, "\xc3", 0, out);  // something held when a large read comes
  // A9 completes the held C3, so the read gives one letter and then 100000 times "a". The
  // unfinished sequence at its end is all that may stay behind.
  DecodeInput(d, "\xa9" + std::string(100000, 'a') + "\x1b[1;", 1, out);
  EXPECT_EQ(out.size(), 100001u);
  EXPECT_EQ(d.held, "\x1b[1;");
  // Looks at the capacity as well as the length, because a std::string can keep a large buffer
  // after its contents have shrunk. The factor of four leaves room for normal growth.
  EXPECT_LE(d.held.capacity(), 4 * platform::detail::kLongestSequence);
  // The 100001 records are dropped so that the last check sees only what comes after them.
  out.clear();
  // This wait gives up the held "\x1b[1;" without a key. The Esc that opens the title in the loop
  // then breaks off whatever was left of that sequence.
  DecodeInput(d, "", 1 + kKeyHoldMs, out);
  for (int i = 0; i < 2000; ++i) {
    // The opening is followed by 1999 reads of 512 bytes, about a million in all, one millisecond
    // apart so that no gap ends the title.
    DecodeInput(d, i == 0 ? "\x1b]0;" : std::string(512, 't'), 2 + kKeyHoldMs + i, out);
    // Holds from the first read on: with a body byte after it, Esc ] is already known to be a
    // string, and nothing has to be kept. ASSERT stops at the first failure instead of repeating
    // it 2000 times.
    ASSERT_TRUE(d.held.empty());
  }
  // The loop's last read is at kKeyHoldMs + 2001, so 3000 is later than that only while kKeyHoldMs
  // is below 999.
  DecodeInput(d, "\x07x", 3000, out);
  EXPECT_EQ(KeyBytes(out), (std::vector<int>{120}));
}

// ---- Cursor-position reports ----------------------------------------------

// What came out, one item each: "key A S" (ASCII, scan), "mouse", or
// "report ROW COL".
std::vector<std::string> Items(const std::vector<DecodedInput>& in) {
  std::vector<std::string> items;
  for (const DecodedInput& d : in) {
    if (d.position_report)
      items.push_back("report " + std::to_string(d.report_row) + " " + std::to_string(d.report_col));
    else if (d.mouse)
      items.push_back("mouse");
    else
      items.push_back("key " + std::to_string(d.ascii) + " " + std::to_string(d.scan));
  }
  return items;
}

std::string Key(int ascii, int scan = 0) { return "key " + std::to_string(ascii) + " " + std::to_string(scan); }

struct ReportCase {
  const char* what;
  int due;
  std::string bytes;
  std::vector<std::string> items;
  int due_after;
};

const ReportCase kReportCases[] = {
    {"a report", 1, "\x1b[12;40R", {"report 12 40"}, 0},
    {"the lowest row a request is put on", 1, "\x1b[2;1R", {"report 2 1"}, 0},
    {"the bottom right corner", 1, "\x1b[25;80R", {"report 25 80"}, 0},
    {"beyond the console's size", 1, "\x1b[60;200R", {"report 60 200"}, 0},
    {"8-bit CSI", 1, "\x9b" "7;3R", {"report 7 3"}, 0},
    {"8-bit CSI as a UTF-8 character", 1, "\xc2\x9b" "7;3R", {"report 7 3"}, 0},
    {"between typed keys", 1, "a\x1b[3;9Rb", {Key('a'), "report 3 9", Key('b')}, 0},
    {"two in one read", 2, "\x1b[2;5R\x1b[2;6R", {"report 2 5", "report 2 6"}, 0},
    {"one due, two come: the second is no key", 1, "\x1b[2;5R\x1b[2;6Rx", {"report 2 5", Key('x')}, 0},
    {"after the Esc key", 1, "\x1b\x1b[4;4R", {Key(27), "report 4 4"}, 0},
    // On the first row it is the F3 key with modifiers, due or not.
    {"Shift-F3 while a report is due", 1, "\x1b[1;2R", {Key(0, keys::ShiftF(3))}, 1},
    {"Ctrl-F3 while a report is due", 1, "\x1b[1;5R", {Key(0, keys::CtrlF(3))}, 1},
    {"Shift-F3 with none due", 0, "\x1b[1;2R", {Key(0, keys::ShiftF(3))}, 0},
    // Nothing due: swallowed as it always was, no key and no report.
    {"none due", 0, "\x1b[12;40Rx", {Key('x')}, 0},
    // Not a report's form: swallowed, and the report stays due.
    {"no column", 1, "\x1b[12Rx", {Key('x')}, 1},
    {"three numbers", 1, "\x1b[12;40;1Rx", {Key('x')}, 1},
    {"column 0", 1, "\x1b[12;0Rx", {Key('x')}, 1},
    {"a private marker", 1, "\x1b[?12;40Rx", {Key('x')}, 1},
    {"SS3", 1, "\x1bO12;40Rx", {Key('x')}, 1},
};

TEST(KeyDecode, CursorPositionReports) {
  for (const ReportCase& c : kReportCases) {
    KeyDecoder d;
    d.reports_due = c.due;
    std::vector<DecodedInput> out;
    DecodeInput(d, c.bytes, 1000, out);
    DecodeInput(d, "", 1000 + kReportHoldMs, out);
    EXPECT_EQ(Items(out), c.items) << c.what;
    EXPECT_EQ(d.reports_due, c.due_after) << c.what;
  }
}

TEST(KeyDecode, AReportSplitAcrossReads) {
  const std::string report = "\x1b[12;40R";
  for (std::size_t cut = 1; cut < report.size(); ++cut) {
    // Read straight after each other.
    KeyDecoder d;
    d.reports_due = 1;
    std::vector<DecodedInput> out = DecodeReads({{0, "x" + report.substr(0, cut)}, {1, report.substr(cut) + "y"}}, d);
    EXPECT_EQ(Items(out), (std::vector<std::string>{Key('x'), "report 12 40", Key('y')})) << "cut " << cut;
    EXPECT_EQ(d.reports_due, 0);
  }
  // Once a digit of the row came, waits past the hold time do not break the
  // report off; its rest is awaited for kReportHoldMs.
  for (std::size_t cut = 3; cut < report.size(); ++cut) {
    KeyDecoder d;
    d.reports_due = 1;
    std::vector<DecodedInput> out = DecodeReads({{0, report.substr(0, cut)},
                                                 {kKeyHoldMs, ""},
                                                 {kReportHoldMs - 1, ""},
                                                 {kReportHoldMs, report.substr(cut) + "y"}},
                                                d);
    EXPECT_EQ(Items(out), (std::vector<std::string>{"report 12 40", Key('y')})) << "cut " << cut;
  }
}

TEST(KeyDecode, AReportStartHeldOnlyWhileDue) {
  struct Case {
    const char* what;
    int due;
    std::string held;
    int left;
  } cases[] = {
      {"the row begun", 1, "\x1b[1", kReportHoldMs},
      {"the column begun", 1, "\x9b" "12;4", kReportHoldMs},
      {"none due", 0, "\x1b[12;4", kKeyHoldMs},
      {"a lone Esc", 1, "\x1b", kKeyHoldMs},
      {"no digit yet", 1, "\x1b[", kKeyHoldMs},
      {"a private marker", 1, "\x1b[?1", kKeyHoldMs},
      {"a key's modifier", 1, "\x1b[1;5", kReportHoldMs},
  };
  for (const Case& c : cases) {
    KeyDecoder d;
    d.reports_due = c.due;
    std::vector<DecodedInput> out;
    DecodeInput(d, c.held, 100, out);
    ASSERT_EQ(d.held, c.held) << c.what;
    EXPECT_EQ(DecodeHoldLeft(d, 110), c.left - 10) << c.what;
  }
  // A report start whose rest never came is no key, nor is its rest.
  KeyDecoder d;
  d.reports_due = 1;
  std::vector<DecodedInput> out = DecodeReads({{0, "\x1b[12;"}, {kReportHoldMs, ""}, {kReportHoldMs + 1, "40Rx"}}, d);
  EXPECT_EQ(Items(out), (std::vector<std::string>{Key('x')}));
  EXPECT_EQ(d.reports_due, 1);
}

// One row of mouse input. In the button code the low bits number the buttons 0 left, 1 middle and
// 2 right, while the expected state uses 1 for left, 2 for right and 4 for middle. The code also
// adds 4 for Shift, 8 for Alt, 16 for Ctrl, 32 for motion and 64 for the wheel: 81 is 64 + 16 + 1,
// wheel down with Ctrl.
struct MouseCase {
  const char* what;
  std::string bytes;
  // One inner list per record, in the order they were decoded. No lists at all means that the
  // report is dropped.
  std::vector<std::vector<int>> reports;  // mask, buttons, x, y, shift
};

// Cells count from 1 and are 8 units wide and high, so column 10, row 5 is x = 9 * 8 = 72, y = 4 *
// 8 = 32. Column 200 and row 90 are limited to 79 * 8 = 632 and 24 * 8 = 192. In the older form
// 0x2a is 42 - 32 = column 10. Its release code, 0x23 or 3, names no button, so the decoder goes
// by those it knows to be held: mask 4 after a left press, 16 after a right press, and no record
// when none is held.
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

// Reads the records directly, since KeyBytes would leave out just the ones that matter here.
TEST(KeyDecode, MouseReports) {
  for (const MouseCase& c : kMouseCases) {
    std::vector<std::vector<int>> got;
    for (const DecodedInput& d : Decode(c.bytes)) {
      // A dropped or malformed report must not leak its bytes as typed keys, and such a key record
      // would fail here.
      ASSERT_TRUE(d.mouse) << c.what;
      got.push_back({d.mask, d.buttons, d.x, d.y, d.shift});
    }
    // Comparing the whole list also catches presses and releases that were merged, doubled or put
    // in the wrong order.
    EXPECT_EQ(got, c.reports) << c.what;
  }
}

}  // namespace
