// The terminal's input bytes turned into the console's keys and the mouse
// driver's reports. Pure: bytes and the time they were read go in, decoded
// input comes out; nothing here touches the terminal. Private to the
// platform layer.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace platform::detail {

// How long an incomplete sequence waits for the rest of its bytes by
// default (a decoder's hold_ms); a lone Esc is the Esc key once this much
// time passed with nothing after it.
constexpr int kKeyHoldMs = 25;
// The longest control sequence decoded as a key or report. One that has gone
// on this long without its final byte is neither, and the rest of it is
// swallowed (counted off, not stored) through that final byte.
constexpr std::size_t kLongestSequence = 64;
// A sequence being swallowed (a string, or the rest of a control sequence)
// whose end has not come after this much silence has lost it: what is read
// next is decoded afresh. The silence counts from the last read, so under a
// hold time as long as this the rest of a sequence cut off by the hold is
// decoded afresh too.
constexpr int kSwallowGapMs = 1000;
// While cursor-position reports are due, the start of one (the introducer
// and at least one digit of the row) waits this long for its rest, however
// short the hold time: no key begins that way.
constexpr int kReportHoldMs = 500;

// Shift-state bits as the keyboard reports them.
constexpr uint8_t kShiftRight = 0x01;
constexpr uint8_t kShiftLeft = 0x02;
constexpr uint8_t kShiftCtrl = 0x04;
constexpr uint8_t kShiftAlt = 0x08;

struct DecodedInput {
  bool mouse = false;
  // A key: the ASCII code, or 0 and the scan code of an extended key.
  uint8_t ascii = 0;
  uint8_t scan = 0;
  uint8_t shift = 0;  // shift-state flags that came with the key or report
  // A mouse report: condition mask, button state, pixel position. A wheel
  // report (mask kMouseWheelMoved) carries its signed notch count in the high
  // byte of the button state.
  uint16_t mask = 0;
  uint16_t buttons = 0;
  int x = 0;
  int y = 0;
  // A cursor-position report (CSI row ; col R) answering a request: row and column from 1.
  bool position_report = false;
  int report_row = 0, report_col = 0;
};

// What the decoder is swallowing: nothing, the rest of a control sequence
// (through its final byte), or a string such as a window title (through
// BEL or ST).
enum class Swallowing : uint8_t { kNothing, kControlSequence, kString };

struct KeyDecoder {
  bool utf8 = true;             // false: bytes from 128 up are Latin-1
  int hold_ms = kKeyHoldMs;     // how long an incomplete sequence or a lone Esc is held
  // Cursor-position reports still expected. The requests go out with the
  // cursor below the first row, so a report has a row of 2 or more; CSI 1 ; m R
  // stays the modified F3 key. A report is never a key, due or not.
  int reports_due = 0;
  std::string held;             // the start of a sequence still incomplete
  uint64_t held_since_ms = 0;   // when bytes were last read
  uint16_t mouse_buttons = 0;   // buttons down after the last mouse report
  Swallowing swallowing = Swallowing::kNothing;  // never with bytes held
  bool string_esc = false;      // the string's last byte was an Esc
  uint8_t string_utf8 = 0;      // continuation bytes of a UTF-8 character due
  bool string_c2 = false;       // and that character began with 0xC2
};

// Decodes the bytes read at now_ms, appending keys, mouse reports and
// cursor-position reports to out. Bytes that arrive while a sequence is
// incomplete continue it, however late. Called with no bytes when a wait
// found nothing more: what is held for hold_ms or longer (kReportHoldMs for
// the start of a report that is due) is then settled (a lone Esc becomes the
// Esc key).
// Sequences that are no key (strings, unknown or overlong control sequences)
// are swallowed whole, across reads and waits, and none of their bytes comes
// out. However many bytes a call brings, the decoder keeps at most
// kLongestSequence of them afterwards and copies at most that many at once.
void DecodeInput(KeyDecoder& decoder, std::string_view bytes, uint64_t now_ms,
                 std::vector<DecodedInput>& out);

// Milliseconds until held bytes would be settled; -1 when nothing is held.
int DecodeHoldLeft(const KeyDecoder& decoder, uint64_t now_ms);

}  // namespace platform::detail
