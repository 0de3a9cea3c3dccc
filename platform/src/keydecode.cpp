// Terminal input decoding. Understands the forms that xterm, tmux, screen,
// rxvt and the Linux console send: CSI and SS3 sequences with the PC-style
// modifier parameter (also with their 8-bit introducers), Esc-prefixed Alt
// keys, SGR mouse reports and UTF-8 text. A sequence it does not know is
// dropped whole, never typed as text, and so are the strings a terminal
// sends (window titles, replies to queries, graphics replies) however long
// they are.
#include "keydecode.h"

#include <algorithm>
#include <array>

#include "cp437.h"
#include "platform/keys.h"
#include "platform/platform.h"

namespace platform::detail {
namespace {


enum NamedKey { kUp, kDown, kLeft, kRight, kHome, kEnd, kPgUp, kPgDn, kIns, kDel, kF1 };

namespace keys = platform::keys;

// Scan codes of the named keys (indexed by NamedKey, then F2-F12): plain,
// with Shift, with Ctrl, with Alt.
constexpr uint8_t kScan[][4] = {
    {keys::kUp, keys::kUp, keys::kCtrlUp, keys::kAltUp},
    {keys::kDown, keys::kDown, keys::kCtrlDown, keys::kAltDown},
    {keys::kLeft, keys::kLeft, keys::kCtrlLeft, keys::kAltLeft},
    {keys::kRight, keys::kRight, keys::kCtrlRight, keys::kAltRight},
    {keys::kHome, keys::kHome, keys::kCtrlHome, keys::kAltHome},
    {keys::kEnd, keys::kEnd, keys::kCtrlEnd, keys::kAltEnd},
    {keys::kPgUp, keys::kPgUp, keys::kCtrlPgUp, keys::kAltPgUp},
    {keys::kPgDn, keys::kPgDn, keys::kCtrlPgDn, keys::kAltPgDn},
    {keys::kIns, keys::kIns, keys::kCtrlIns, keys::kAltIns},
    {keys::kDel, keys::kDel, keys::kCtrlDel, keys::kAltDel},
    {keys::F(1), keys::ShiftF(1), keys::CtrlF(1), keys::AltF(1)},
    {keys::F(2), keys::ShiftF(2), keys::CtrlF(2), keys::AltF(2)},
    {keys::F(3), keys::ShiftF(3), keys::CtrlF(3), keys::AltF(3)},
    {keys::F(4), keys::ShiftF(4), keys::CtrlF(4), keys::AltF(4)},
    {keys::F(5), keys::ShiftF(5), keys::CtrlF(5), keys::AltF(5)},
    {keys::F(6), keys::ShiftF(6), keys::CtrlF(6), keys::AltF(6)},
    {keys::F(7), keys::ShiftF(7), keys::CtrlF(7), keys::AltF(7)},
    {keys::F(8), keys::ShiftF(8), keys::CtrlF(8), keys::AltF(8)},
    {keys::F(9), keys::ShiftF(9), keys::CtrlF(9), keys::AltF(9)},
    {keys::F(10), keys::ShiftF(10), keys::CtrlF(10), keys::AltF(10)},
    {keys::F(11), keys::ShiftF(11), keys::CtrlF(11), keys::AltF(11)},
    {keys::F(12), keys::ShiftF(12), keys::CtrlF(12), keys::AltF(12)},
};

// The modifier parameter of a sequence is 1 + these bits.
constexpr int kModShift = 1, kModAlt = 2, kModCtrl = 4, kModMeta = 8;

uint8_t ShiftFlagsOf(int mods) {
  uint8_t flags = 0;
  if (mods & kModShift) flags |= kShiftLeft;
  if (mods & (kModAlt | kModMeta)) flags |= kShiftAlt;
  if (mods & kModCtrl) flags |= kShiftCtrl;
  return flags;
}

DecodedInput Ascii(uint8_t ch, uint8_t shift = 0) {
  DecodedInput in;
  in.ascii = ch;
  in.shift = shift;
  return in;
}

DecodedInput Extended(uint8_t scan, uint8_t shift) {
  DecodedInput in;
  in.scan = scan;
  in.shift = shift;
  return in;
}

DecodedInput Named(int key, int mods) {
  int column = (mods & (kModAlt | kModMeta)) ? 3 : (mods & kModCtrl) ? 2 : (mods & kModShift) ? 1 : 0;
  return Extended(kScan[key][column], ShiftFlagsOf(mods));
}

// Up to four numeric parameters separated by ';'; an empty one is -1.
struct Params {
  std::array<int, 4> v{-1, -1, -1, -1};
  int count = 0;
  bool ok = true;
};

Params ParseParams(std::string_view text) {
  Params p;
  if (text.empty()) return p;
  int current = -1;
  p.count = 1;
  for (char c : text) {
    if (c == ';') {
      if (p.count == 4) return Params{{}, 0, false};
      p.v[p.count - 1] = current;
      current = -1;
      ++p.count;
    } else if (c >= '0' && c <= '9') {
      current = std::min((current < 0 ? 0 : current) * 10 + (c - '0'), 9999);
    } else {
      p.ok = false;  // private markers and sub-parameters
      return p;
    }
  }
  p.v[p.count - 1] = current;
  return p;
}

int ModsOf(int param) { return param >= 2 ? param - 1 : 0; }

// The key of a final byte shared by CSI and SS3: cursor keys, Home, End, F1-F4.
int FinalKey(char final) {
  switch (final) {
    case 'A': return kUp;
    case 'B': return kDown;
    case 'C': return kRight;
    case 'D': return kLeft;
    case 'H': return kHome;
    case 'F': return kEnd;
    case 'P': return kF1;
    case 'Q': return kF1 + 1;
    case 'R': return kF1 + 2;
    case 'S': return kF1 + 3;
    default: return -1;
  }
}

// The key of "CSI n ~": editing keys, F1-F12, and Shift-F3 to Shift-F10 as
// the Linux console and rxvt send them (F13-F20).
int TildeKey(int n, int& extra_mods) {
  extra_mods = 0;
  switch (n) {
    case 1: case 7: return kHome;
    case 2: return kIns;
    case 3: return kDel;
    case 4: case 8: return kEnd;
    case 5: return kPgUp;
    case 6: return kPgDn;
    case 11: case 12: case 13: case 14: case 15: return kF1 + n - 11;
    case 17: case 18: case 19: case 20: case 21: return kF1 + 5 + n - 17;
    case 23: case 24: return kF1 + 10 + n - 23;
    case 25: case 26: extra_mods = kModShift; return kF1 + 2 + n - 25;
    case 28: case 29: extra_mods = kModShift; return kF1 + 4 + n - 28;
    case 31: case 32: case 33: case 34: extra_mods = kModShift; return kF1 + 6 + n - 31;
    default: return -1;
  }
}

// A report's pointer cell (counted from 1) in pixels, and its modifiers.
void PlaceReport(DecodedInput& in, int code, int col, int row) {
  in.x = (std::min(col, 80) - 1) * 8;
  in.y = (std::min(row, 25) - 1) * 8;
  in.shift = static_cast<uint8_t>(((code & 4) ? kShiftLeft : 0) | ((code & 8) ? kShiftAlt : 0) |
                                  ((code & 16) ? kShiftCtrl : 0));
}

// A wheel report (button code 64 up, 65 down, with the modifier bits): one
// notch, signed in the high byte of the button state, negative away from
// the user; the low byte keeps the buttons held. The wheel is reported as
// a press only: its release and motion forms are dropped, and so is the
// sideways wheel (66, 67).
void WheelReport(const KeyDecoder& d, int code, int col, int row, bool release,
                 std::vector<DecodedInput>& out) {
  if (release || (code & 32) || (code & 2)) return;
  DecodedInput in;
  in.mouse = true;
  in.mask = kMouseWheelMoved;
  uint8_t notches = (code & 1) ? 0x01 : 0xFF;
  in.buttons = static_cast<uint16_t>(notches << 8 | d.mouse_buttons);
  PlaceReport(in, code, col, row);
  out.push_back(in);
}

// "CSI < b ; x ; y M" (press or motion) and "... m" (release): the xterm
// SGR mouse report, cells counted from 1.
void MouseReport(KeyDecoder& d, const Params& p, bool release, std::vector<DecodedInput>& out) {
  if (p.count != 3 || p.v[0] < 0 || p.v[1] < 1 || p.v[2] < 1) return;
  int code = p.v[0];
  if (code & 128) return;  // the extra buttons 8 to 11
  if (code & 64) {
    WheelReport(d, code, p.v[1], p.v[2], release, out);
    return;
  }
  constexpr uint16_t kState[] = {1, 4, 2, 0};      // left, middle, right, none
  constexpr uint16_t kPressed[] = {2, 32, 8, 0};
  constexpr uint16_t kReleased[] = {4, 64, 16, 0};
  int button = code & 3;
  DecodedInput in;
  in.mouse = true;
  if (code & 32) {
    in.mask = 1;
    d.mouse_buttons |= kState[button];
  } else if (release) {
    in.mask = kReleased[button];
    d.mouse_buttons &= static_cast<uint16_t>(~kState[button]);
  } else {
    in.mask = kPressed[button];
    d.mouse_buttons |= kState[button];
  }
  if (in.mask == 0) return;
  in.buttons = d.mouse_buttons;
  PlaceReport(in, code, p.v[1], p.v[2]);
  out.push_back(in);
}

// The older report: the button's low bits 3 for a release (of the button
// held), 32 added for a move, 64 added for the wheel (whose low bits are
// never a release).
void X10Report(KeyDecoder& d, uint8_t button, uint8_t col, uint8_t row, std::vector<DecodedInput>& out) {
  if (button < 32 || col <= 32 || row <= 32) return;
  int code = button - 32;
  bool release = (code & 3) == 3 && (code & (32 | 64)) == 0;
  if (release) {
    int held = (d.mouse_buttons & 1) ? 0 : (d.mouse_buttons & 4) ? 1 : (d.mouse_buttons & 2) ? 2 : -1;
    if (held < 0) return;
    code = (code & ~3) | held;
  }
  Params p;
  p.v = {code, col - 32, row - 32, -1};
  p.count = 3;
  MouseReport(d, p, release, out);
}

// rxvt's cursor keys with a modifier: the finals a-d.
int RxvtArrow(char final) {
  constexpr int kKeys[] = {kUp, kDown, kRight, kLeft};
  return kKeys[final - 'a'];
}

void Csi(KeyDecoder& d, std::string_view params, std::string_view intermediates, char final,
         std::vector<DecodedInput>& out) {
  if (!intermediates.empty()) return;
  if (!params.empty() && params[0] == '<') {
    if (final == 'M' || final == 'm') MouseReport(d, ParseParams(params.substr(1)), final == 'm', out);
    return;
  }
  Params p = ParseParams(params);
  if (!p.ok || p.count > 2) return;
  int mods = ModsOf(p.v[1]);
  if (final == 'Z' && p.count == 0) {
    out.push_back(Extended(keys::kShiftTab, kShiftLeft));
    return;
  }
  // rxvt: Shift with the cursor keys as lower-case finals.
  if (final >= 'a' && final <= 'd' && p.count == 0) {
    out.push_back(Named(RxvtArrow(final), kModShift));
    return;
  }
  // The answer to a cursor-position request: its row is never the first,
  // where CSI 1 ; m R is F3 with modifiers.
  if (final == 'R' && d.reports_due > 0 && p.count == 2 && p.v[0] >= 2 && p.v[1] >= 1) {
    --d.reports_due;
    DecodedInput in;
    in.position_report = true;
    in.report_row = p.v[0];
    in.report_col = p.v[1];
    out.push_back(in);
    return;
  }
  int key = FinalKey(final);
  if (key >= 0) {
    if (p.v[0] <= 1) out.push_back(Named(key, mods));
    return;
  }
  // "CSI n ~", and rxvt's "CSI n ^" (Ctrl), "CSI n $" (Shift), "CSI n @" (both).
  int extra = 0;
  switch (final) {
    case '~': break;
    case '^': extra = kModCtrl; break;
    case '$': extra = kModShift; break;
    case '@': extra = kModCtrl | kModShift; break;
    default: return;
  }
  int implied = 0;
  key = TildeKey(p.v[0], implied);
  if (key >= 0) out.push_back(Named(key, mods | extra | implied));
}

void Ss3(std::string_view params, char final, std::vector<DecodedInput>& out) {
  Params p = ParseParams(params);
  if (!p.ok || p.count > 1) return;
  int mods = ModsOf(p.v[0]);
  if (final == 'M' && p.count == 0) {  // keypad Enter
    out.push_back(Ascii(13));
    return;
  }
  // rxvt: Ctrl with the cursor keys as lower-case finals.
  if (final >= 'a' && final <= 'd' && p.count == 0) {
    out.push_back(Named(RxvtArrow(final), kModCtrl));
    return;
  }
  int key = FinalKey(final);
  if (key >= 0) out.push_back(Named(key, mods));
}

// One UTF-8 (or Latin-1) character at the start of s: its length, 0 when
// incomplete; cp is -1 for a malformed one.
std::size_t DecodeChar(const KeyDecoder& d, std::string_view s, long& cp) {
  auto b = static_cast<uint8_t>(s[0]);
  if (b < 0x80 || !d.utf8) {
    cp = b;
    return 1;
  }
  std::size_t len = b >= 0xC2 && b <= 0xDF ? 2 : b >= 0xE0 && b <= 0xEF ? 3 : b >= 0xF0 && b <= 0xF4 ? 4 : 0;
  if (len == 0) {
    cp = -1;
    return 1;
  }
  long value = b & (0x7F >> len);
  for (std::size_t i = 1; i < len; ++i) {
    if (i >= s.size()) return 0;
    auto c = static_cast<uint8_t>(s[i]);
    if ((c & 0xC0) != 0x80) {
      cp = -1;
      return i;  // the byte that broke it starts afresh
    }
    value = (value << 6) | (c & 0x3F);
  }
  constexpr long kLeast[] = {0, 0, 0x80, 0x800, 0x10000};
  bool bad = value < kLeast[len] || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF);
  cp = bad ? -1 : value;
  return len;
}

// A typed character as its code-page-437 byte; control glyphs are not typed.
void TypedChar(long cp, uint8_t shift, std::vector<DecodedInput>& out) {
  if (cp < 0) return;
  int ch = UnicodeToCp437(static_cast<char32_t>(cp));
  if (ch >= 0x20 && ch != 0x7F) out.push_back(Ascii(static_cast<uint8_t>(ch), shift));
}

// A control byte as a key.
void ControlKey(uint8_t b, std::vector<DecodedInput>& out) {
  switch (b) {
    case 0: out.push_back(Extended(3, kShiftCtrl)); break;  // Ctrl-@ / Ctrl-Space (scan 3)
    case 8: case 0x7F: out.push_back(Ascii(keys::kBackspace)); break;  // both erase codes
    case 9: case 13: case 27: out.push_back(Ascii(b)); break;
    default: out.push_back(Ascii(b, kShiftCtrl)); break;
  }
}

// ---- C1 controls, control sequences and strings ---------------------------

// C1 controls by code.
constexpr long kSs3 = 0x8F, kDcs = 0x90, kSos = 0x98, kCsi = 0x9B, kSt = 0x9C, kOsc = 0x9D,
               kPm = 0x9E, kApc = 0x9F;

// The C1 control (0x80-0x9F) at the start of s: its length, 0 for none (or
// for a character still incomplete). It comes as a raw byte, which under
// UTF-8 only continues a character and so is a control where a character
// would begin (the decoder always starts at a character's first byte), or
// under UTF-8 as the two bytes of the character U+0080-U+009F, which no key
// types.
std::size_t C1At(const KeyDecoder& d, std::string_view s, long& c1) {
  auto b = static_cast<uint8_t>(s[0]);
  if (b >= 0x80 && b <= 0x9F) {
    c1 = b;
    return 1;
  }
  if (d.utf8 && b == 0xC2 && s.size() >= 2) {
    auto c = static_cast<uint8_t>(s[1]);
    if (c >= 0x80 && c <= 0x9F) {
      c1 = c;
      return 2;
    }
  }
  return 0;
}

// The length of the CSI or SS3 introducer at the start of s (Esc [, Esc O
// or the C1 control), 0 for none; csi tells which.
std::size_t ControlIntroducer(const KeyDecoder& d, std::string_view s, bool& csi) {
  if (s.size() >= 2 && s[0] == keys::kEsc && (s[1] == '[' || s[1] == 'O')) {
    csi = s[1] == '[';
    return 2;
  }
  long c1 = 0;
  std::size_t len = C1At(d, s, c1);
  if (len == 0 || (c1 != kCsi && c1 != kSs3)) return 0;
  csi = c1 == kCsi;
  return len;
}

bool IsParameterByte(char c) { return c >= 0x30 && c <= 0x3F; }

// Begins swallowing (a string), or ends it (kNothing), from a clean state.
void SetSwallowing(KeyDecoder& d, Swallowing what) {
  d.swallowing = what;
  d.string_esc = false;
  d.string_utf8 = 0;
  d.string_c2 = false;
}

// A CSI (csi) or SS3 sequence whose introducer takes the first start bytes
// of s: the bytes used, 0 when incomplete.
std::size_t ControlSequence(KeyDecoder& d, std::string_view s, std::size_t start, bool csi,
                            std::vector<DecodedInput>& out) {
  if (csi && s.size() > start && s[start] == '[') {  // Linux console: "CSI [ A" to "CSI [ E" are F1-F5
    if (s.size() < start + 2) return 0;
    char key = s[start + 1];
    if (key >= 'A' && key <= 'E') out.push_back(Named(kF1 + key - 'A', 0));
    return start + 2;
  }
  // The older mouse report ("CSI M" and three bytes: button, column and
  // row, each plus 32), from a terminal that follows the reporting mode
  // but not its SGR form: a report, not three typed characters.
  if (csi && s.size() > start && s[start] == 'M') {
    if (s.size() < start + 4) return 0;
    X10Report(d, static_cast<uint8_t>(s[start + 1]), static_cast<uint8_t>(s[start + 2]),
              static_cast<uint8_t>(s[start + 3]), out);
    return start + 4;
  }
  // Parameter bytes, then intermediate bytes, then the final byte, all
  // within the first kLongestSequence bytes (so however the bytes were split
  // into reads, a sequence decodes the same).
  const std::size_t limit = std::min(s.size(), kLongestSequence);
  std::size_t inter = start;
  while (inter < limit && IsParameterByte(s[inter])) ++inter;
  // rxvt's Shift forms end in "$" ("CSI 3 $" is Shift-Del), a byte that
  // would otherwise be an intermediate: after one number, as no reply has
  // it ("CSI ? 1 ; 2 $ y" reports a mode).
  const std::string_view number = s.substr(start, inter - start);
  if (csi && !number.empty() && inter < limit && s[inter] == '$' &&
      std::all_of(number.begin(), number.end(), [](char c) { return c >= '0' && c <= '9'; })) {
    Csi(d, number, {}, '$', out);
    return inter + 1;
  }
  // Parameter bytes after an intermediate (as in "CSI < -1 ; -5 ; -5 M")
  // make the sequence malformed; it still runs to its final byte.
  std::size_t end = inter;
  bool malformed = false;
  for (; end < limit && s[end] >= 0x20 && s[end] <= 0x3F; ++end) malformed |= IsParameterByte(s[end]);
  if (end == limit) {
    if (s.size() < kLongestSequence) return 0;
    // Too long for any key or report: the rest is swallowed.
    d.swallowing = Swallowing::kControlSequence;
    return limit;
  }
  auto final = static_cast<uint8_t>(s[end]);
  if (final < 0x40 || final > 0x7E) return end;  // broken off: drop what came
  if (malformed) return end + 1;
  if (csi)
    Csi(d, s.substr(start, inter - start), s.substr(inter, end - inter), static_cast<char>(final), out);
  else if (inter == end)
    Ss3(s.substr(start, end - start), static_cast<char>(final), out);
  return end + 1;
}

// Takes the bytes at the start of s that belong to what is being swallowed:
// how many. Once it has ended, the bytes after it are decoded afresh.
std::size_t Swallow(KeyDecoder& d, std::string_view s) {
  if (d.swallowing == Swallowing::kControlSequence) {
    for (std::size_t i = 0; i < s.size(); ++i) {
      auto b = static_cast<uint8_t>(s[i]);
      if (b >= 0x20 && b <= 0x3F) continue;  // parameter and intermediate bytes
      SetSwallowing(d, Swallowing::kNothing);
      // Through the final byte; any other byte breaks the sequence off and
      // counts on its own.
      return b >= 0x40 && b <= 0x7E ? i + 1 : i;
    }
    return s.size();
  }
  // A string ends with BEL or ST: Esc \, the C1 control ST as a raw byte
  // outside a UTF-8 character, or under UTF-8 the character U+009C. Its
  // body is text, UTF-8 under a UTF-8 locale (a title with Ü in it carries
  // the byte 0x9C), so the characters are followed. A control key (a byte
  // below 32, or DEL) breaks the string off and counts on its own, and so
  // does Esc with anything but "\": a key's sequence after a string whose
  // end was lost is decoded as that key. An Esc at the end of a read waits
  // for the next byte however long (up to kSwallowGapMs): it is the start
  // of ST, not the Esc key.
  for (std::size_t i = 0; i < s.size(); ++i) {
    auto b = static_cast<uint8_t>(s[i]);
    if (d.string_utf8 > 0) {
      if ((b & 0xC0) == 0x80) {
        --d.string_utf8;
        if (d.string_utf8 == 0 && d.string_c2 && b == kSt) {
          SetSwallowing(d, Swallowing::kNothing);
          return i + 1;
        }
        continue;
      }
      d.string_utf8 = 0;  // a broken character: the byte stands on its own
    }
    if (d.string_esc) {
      SetSwallowing(d, Swallowing::kNothing);
      if (b == '\\') return i + 1;
      if (i > 0) return i - 1;
      d.held.assign(1, static_cast<char>(keys::kEsc));  // the Esc came with the last read
      return 0;
    }
    if (b == keys::kEsc) {
      d.string_esc = true;
    } else if (b == 7 || b == kSt) {
      SetSwallowing(d, Swallowing::kNothing);
      return i + 1;
    } else if (b < 0x20 || b == 0x7F) {
      SetSwallowing(d, Swallowing::kNothing);
      return i;
    } else if (d.utf8 && b >= 0xC2 && b <= 0xF4) {
      d.string_utf8 = b >= 0xF0 ? 3 : b >= 0xE0 ? 2 : 1;
      d.string_c2 = b == 0xC2;
    }
  }
  return s.size();
}

std::size_t DecodeOne(KeyDecoder& d, std::string_view s, std::vector<DecodedInput>& out);

// A key with Alt added: the Alt column of a named key, Alt-Enter for Enter.
DecodedInput WithAlt(DecodedInput in) {
  if (in.mouse || in.position_report) return in;
  in.shift |= kShiftAlt;
  if (in.ascii == 13) return Extended(keys::kAltEnter, in.shift);
  for (const auto& row : kScan)
    if (in.scan != 0 && (in.scan == row[0] || in.scan == row[1] || in.scan == row[2])) in.scan = row[3];
  return in;
}

// Esc Esc: rxvt and PuTTY send Alt with a cursor, editing or function key
// as Esc and the key's own sequence ("Esc Esc [ A" is Alt-Up), written at
// once. Otherwise the first Esc is the Esc key.
std::size_t MetaSequence(KeyDecoder& d, std::string_view s, std::vector<DecodedInput>& out) {
  if (s.size() < 3) return 0;  // what follows decides (two Escs alone settle as two Esc keys)
  if (s[2] != '[' && s[2] != 'O') {
    out.push_back(Ascii(keys::kEsc));
    return 1;
  }
  std::vector<DecodedInput> inner;
  std::size_t used = DecodeOne(d, s.substr(1), inner);
  if (used == 0) return 0;
  // A report right after the Esc key: the key, then the report.
  if (inner.size() == 1 && inner[0].position_report) out.push_back(Ascii(keys::kEsc));
  for (const DecodedInput& in : inner) out.push_back(WithAlt(in));
  return 1 + used;
}

// Whether Esc and c introduce a string: OSC (Esc ]), DCS (Esc P), APC
// (Esc _), PM (Esc ^) or SOS (Esc X).
bool IntroducesString(uint8_t c) { return c == ']' || c == 'P' || c == '_' || c == '^' || c == 'X'; }

// Whether the bytes after Esc and the string introducer c (at least one)
// begin that string's body: 1 they do, 0 they do not, -1 the first
// character is still incomplete. An OSC or DCS body begins with a
// parameter or intermediate byte (32-63, as in "Esc ] 0 ;" and
// "Esc P 1 $ r"), or for OSC the "l" and "L" of the title reports. APC, PM
// and SOS have no syntax of their own: any text begins them (a graphics
// reply's "G", an answerback's words), but not a control.
int BeginsStringBody(const KeyDecoder& d, uint8_t c, std::string_view body) {
  const auto b = static_cast<uint8_t>(body[0]);
  if (c == ']' || c == 'P') return (b >= 0x20 && b <= 0x3F) || (c == ']' && (b == 'l' || b == 'L')) ? 1 : 0;
  if (b < 0x20 || b == 0x7F) return 0;
  if (d.utf8 && b == 0xC2 && body.size() < 2) return -1;  // perhaps a C1 control
  long c1 = 0;
  return C1At(d, body, c1) == 0 ? 1 : 0;
}

// Esc and a key: Alt with that key (s holds at least the two bytes).
std::size_t AltKey(KeyDecoder& d, std::string_view s, std::vector<DecodedInput>& out) {
  auto c = static_cast<uint8_t>(s[1]);
  switch (c) {
    case keys::kEsc: return MetaSequence(d, s, out);
    case 9: out.push_back(Extended(keys::kShiftTab, kShiftLeft)); return 2;  // the Linux console's Shift-Tab
    case 13: out.push_back(Extended(keys::kAltEnter, kShiftAlt)); return 2;
    case 8: case 0x7F: out.push_back(Extended(keys::kAltBackspace, kShiftAlt)); return 2;
    default: break;
  }
  long c1 = 0;
  if (c < 0x20 || C1At(d, s.substr(1), c1) != 0) {  // the Esc key, then the control
    out.push_back(Ascii(keys::kEsc));
    return 1;
  }
  // Alt with a key of the main block: the PC scan code of that key.
  const uint8_t scan = c < 0x80 ? keys::Alt(static_cast<char>(c)) : 0;
  if (scan != 0) {
    uint8_t shift = kShiftAlt | ((c >= 'A' && c <= 'Z') ? kShiftLeft : 0);
    out.push_back(Extended(static_cast<uint8_t>(scan), shift));
    return 2;
  }
  long cp = 0;
  std::size_t len = DecodeChar(d, s.substr(1), cp);
  if (len == 0) return 0;
  TypedChar(cp, kShiftAlt, out);
  return 1 + len;
}

// Esc and what follows it, other than Esc [ and Esc O.
std::size_t EscSequence(KeyDecoder& d, std::string_view s, std::vector<DecodedInput>& out) {
  if (s.size() < 2) return 0;
  // Esc ], Esc P, Esc _, Esc ^ and Esc X begin strings (window titles,
  // colours, replies to queries, graphics replies, passed-through text),
  // which the terminal writes at once with their body; Alt-], Alt-Shift-P,
  // Alt-_, Alt-^ and Alt-Shift-X send the same two bytes alone. So the two
  // begin a string when the body's first byte comes with them (in the same
  // read, or before the hold time ran out). With nothing after them they
  // are the Alt key (see Settle), and with anything else after them
  // (another key typed quickly) the Alt key and then that key.
  const auto c = static_cast<uint8_t>(s[1]);
  if (IntroducesString(c)) {
    if (s.size() < 3) return 0;
    const int body = BeginsStringBody(d, c, s.substr(2));
    if (body < 0) return 0;
    if (body > 0) {
      SetSwallowing(d, Swallowing::kString);
      return 2;
    }
  }
  return AltKey(d, s, out);
}

// Decodes the input at the start of s: the bytes used, 0 when incomplete.
std::size_t DecodeOne(KeyDecoder& d, std::string_view s, std::vector<DecodedInput>& out) {
  auto b = static_cast<uint8_t>(s[0]);
  if (b == keys::kEsc) {
    bool csi = false;
    if (std::size_t intro = ControlIntroducer(d, s, csi)) return ControlSequence(d, s, intro, csi, out);
    return EscSequence(d, s, out);
  }
  long c1 = 0;
  if (std::size_t len = C1At(d, s, c1)) {
    if (c1 == kCsi || c1 == kSs3) return ControlSequence(d, s, len, c1 == kCsi, out);
    // The C1 controls of strings begin one; the others (a stray ST among
    // them) mean nothing here.
    if (c1 == kOsc || c1 == kDcs || c1 == kApc || c1 == kPm || c1 == kSos) SetSwallowing(d, Swallowing::kString);
    return len;
  }
  if (b < 0x20 || b == 0x7F) {
    ControlKey(b, out);
    return 1;
  }
  long cp = 0;
  std::size_t len = DecodeChar(d, s, cp);
  if (len != 0) TypedChar(cp, 0, out);
  return len;
}

// Held bytes whose rest never came.
void Settle(KeyDecoder& d, std::vector<DecodedInput>& out) {
  std::string_view s = d.held;
  if (s.size() >= 2 && s[0] == keys::kEsc && s[1] == keys::kEsc) {
    if (s.size() == 2) out.push_back(Ascii(keys::kEsc));  // two Escs: the Esc key twice
    s.remove_prefix(1);  // else the Alt of a sequence key; the rest settles as it would alone
  }
  bool csi = false;
  std::size_t intro = ControlIntroducer(d, s, csi);
  if (s == "\x1b")
    out.push_back(Ascii(keys::kEsc));
  else if (s == "\x1b[")
    out.push_back(Extended(keys::Alt('['), kShiftAlt));
  else if (s == "\x1bO")
    out.push_back(Extended(keys::Alt('o'), kShiftAlt));
  else if (s.size() >= 2 && s[0] == keys::kEsc && IntroducesString(static_cast<uint8_t>(s[1])))
    AltKey(d, s, out);  // no string followed (a character begun after it is dropped)
  else if (intro != 0 && !(csi && s.size() > intro && (s[intro] == '[' || s[intro] == 'M')))
    // A control sequence cut off by the pause: should the rest of it still
    // come, it is no key either.
    d.swallowing = Swallowing::kControlSequence;
  d.held.clear();
}

// Decodes from the start of s until what is left is incomplete or a sequence
// to swallow has begun: the bytes used.
std::size_t DecodeRun(KeyDecoder& d, std::string_view s, std::vector<DecodedInput>& out) {
  std::size_t pos = 0;
  while (pos < s.size() && d.swallowing == Swallowing::kNothing) {
    std::size_t used = DecodeOne(d, s.substr(pos), out);
    if (used == 0) break;
    pos += used;
  }
  return pos;
}

// Decodes bytes read after what is held.
void Feed(KeyDecoder& d, std::string_view input, std::vector<DecodedInput>& out) {
  while (!input.empty()) {
    if (d.swallowing != Swallowing::kNothing) {
      input.remove_prefix(Swallow(d, input));
    } else if (d.held.empty()) {
      input.remove_prefix(DecodeRun(d, input, out));
      if (d.swallowing == Swallowing::kNothing) {
        d.held.assign(input);  // incomplete, so at most kLongestSequence bytes
        return;
      }
    } else {
      // What is held is decided by at most kLongestSequence more bytes, so
      // only that many are put behind it, however many were read. (Nothing
      // is held on this second level, which decodes them directly.)
      std::string pending = std::move(d.held);
      d.held.clear();
      std::size_t take = std::min(input.size(), kLongestSequence);
      pending.append(input.substr(0, take));
      input.remove_prefix(take);
      Feed(d, pending, out);
    }
  }
}

// Whether what is held is the start of a cursor-position report that is
// due: the introducer, the row's digits (at least one), and perhaps the ';'
// and the column's digits. A key never begins that way.
bool HoldsReportStart(const KeyDecoder& d) {
  if (d.reports_due <= 0) return false;
  std::string_view s = d.held;
  bool csi = false;
  std::size_t intro = ControlIntroducer(d, s, csi);
  if (intro == 0 || !csi) return false;
  s.remove_prefix(intro);
  std::size_t digits = 0;
  while (digits < s.size() && s[digits] >= '0' && s[digits] <= '9') ++digits;
  if (digits == 0) return false;
  s.remove_prefix(digits);
  if (s.empty()) return true;
  if (s[0] != ';') return false;
  s.remove_prefix(1);
  return std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// How long what is held waits for the rest of its bytes.
uint64_t HoldFor(const KeyDecoder& d) {
  const int hold = HoldsReportStart(d) ? std::max(d.hold_ms, kReportHoldMs) : d.hold_ms;
  return static_cast<uint64_t>(std::max(hold, 0));
}

}  // namespace

void DecodeInput(KeyDecoder& decoder, std::string_view bytes, uint64_t now_ms,
                 std::vector<DecodedInput>& out) {
  if (bytes.empty() && !decoder.held.empty() && now_ms - decoder.held_since_ms >= HoldFor(decoder))
    Settle(decoder, out);
  // A sequence being swallowed whose end never came.
  if (decoder.swallowing != Swallowing::kNothing && now_ms - decoder.held_since_ms >= kSwallowGapMs)
    SetSwallowing(decoder, Swallowing::kNothing);
  if (bytes.empty()) return;
  decoder.held_since_ms = now_ms;
  Feed(decoder, bytes, out);
}

int DecodeHoldLeft(const KeyDecoder& decoder, uint64_t now_ms) {
  if (decoder.held.empty()) return -1;
  const uint64_t waited = now_ms - decoder.held_since_ms, hold = HoldFor(decoder);
  return waited >= hold ? 0 : static_cast<int>(hold - waited);
}

}  // namespace platform::detail
