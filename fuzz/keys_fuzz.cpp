// Arbitrary terminal input for the key decoder: byte chunks read at
// arbitrary times, with polls that find nothing in between. Nothing may
// crash or hang, nothing decoded may be out of range, the decoder keeps no
// more than the longest sequence, and however the stream ended, a plain "a"
// and F1 typed after a pause still decode as themselves.
//
// Then the same records once more, as the body of a sequence that is no key
// (a string such as a window title, or a control sequence with a private
// marker), read in the same pieces at the same gaps (shortened below
// kSwallowGapMs) between a typed "x" and "y": exactly those two come out.
//
// Input layout: one byte of settings (bit 0 set: the terminal is not UTF-8;
// bit 6 set: two cursor-position reports are due; the others choose the
// sequence), then records of a gap byte, a length
// byte and that many bytes read at once (fewer at the end of the input); a
// length of 0 is a poll that found nothing. A gap below 128 is that many
// milliseconds, above it (gap - 127) quarter seconds.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "keydecode.h"

namespace {

using platform::detail::DecodedInput;
using platform::detail::DecodeHoldLeft;
using platform::detail::DecodeInput;
using platform::detail::KeyDecoder;
using platform::detail::kReportHoldMs;
using platform::detail::kLongestSequence;
using platform::detail::kSwallowGapMs;
using platform::detail::Swallowing;

void Check(bool ok) {
  if (!ok) std::abort();
}

void CheckDecoded(const DecodedInput& in) {
  Check((in.shift & ~0x0F) == 0);
  if (in.mouse) {
    Check(in.mask == 1 || in.mask == 2 || in.mask == 4 || in.mask == 8 || in.mask == 16 ||
          in.mask == 32 || in.mask == 64 || in.mask == 128);
    Check((in.buttons & 0xFF) <= 7);
    // A wheel report turns one notch, up or down; no other carries notches.
    int notches = static_cast<int8_t>(in.buttons >> 8);
    Check(in.mask == 128 ? notches == 1 || notches == -1 : notches == 0);
    Check(in.x >= 0 && in.x <= 79 * 8 && in.x % 8 == 0);
    Check(in.y >= 0 && in.y <= 24 * 8 && in.y % 8 == 0);
  } else if (in.position_report) {
    // A report answers a request placed below the first row, and is no key.
    Check(in.report_row >= 2 && in.report_col >= 1 && in.ascii == 0 && in.scan == 0);
  } else {
    Check(in.ascii != 0 || in.scan != 0);  // a key is a character or a scan code
  }
}

void CheckDecoder(const KeyDecoder& d, uint64_t now) {
  // What is swallowed is counted off, not kept: the decoder holds only the
  // start of one short sequence, never while swallowing.
  Check(d.held.size() <= kLongestSequence);
  Check(d.held.capacity() <= 4 * kLongestSequence);
  Check(d.held.empty() || d.swallowing == Swallowing::kNothing);
  int left = DecodeHoldLeft(d, now);
  Check(d.held.empty() ? left == -1 : left >= 0 && left <= std::max(d.hold_ms, kReportHoldMs));
}

// Decodes bytes at a time and checks everything that came out.
std::vector<DecodedInput> Feed(KeyDecoder& d, std::string_view bytes, uint64_t now) {
  std::size_t held = d.held.size() + (d.string_esc ? 1 : 0);
  std::vector<DecodedInput> out;
  DecodeInput(d, bytes, now, out);
  // Each key or report takes at least one byte, of those held before (all a
  // poll can settle; an Esc in a string counts, as it begins a key's
  // sequence when no "\" follows) or of those read.
  Check(out.size() <= held + bytes.size());
  for (const DecodedInput& in : out) CheckDecoded(in);
  CheckDecoder(d, now);
  return out;
}

bool IsKey(const std::vector<DecodedInput>& out, uint8_t ascii, uint8_t scan) {
  return out.size() == 1 && !out[0].mouse && out[0].ascii == ascii && out[0].scan == scan &&
         out[0].shift == 0;
}

// The records of the input: gap byte, length byte, bytes.
struct Record {
  uint8_t gap;
  std::string_view bytes;
};
std::vector<Record> Records(std::string_view input) {
  std::vector<Record> records;
  while (input.size() >= 2) {
    auto gap = static_cast<uint8_t>(input[0]);
    std::size_t length = static_cast<uint8_t>(input[1]);
    input.remove_prefix(2);
    std::string_view bytes = input.substr(0, length);
    input.remove_prefix(bytes.size());
    records.push_back({gap, bytes});
  }
  return records;
}

// A record's bytes as the body of a string: no control byte, no ST (0x9C is
// kept only where it continues a UTF-8 character, in a Ü).
std::string StringBody(std::string_view bytes, bool utf8) {
  std::string body;
  for (char c : bytes) {
    auto b = static_cast<uint8_t>(c);
    if (b < 0x20 || b == 0x7F)
      body += static_cast<char>(b ^ 0x40);
    else if (b == 0x9C)
      body += utf8 ? "\xc3\x9c" : "U";
    else
      body += c;
  }
  return body;
}

// A record's bytes as parameter and intermediate bytes.
std::string ControlBody(std::string_view bytes) {
  std::string body;
  for (char c : bytes) body += static_cast<char>(0x20 + (static_cast<uint8_t>(c) & 0x1F));
  return body;
}

// Reads "x", a sequence that is no key with the records as its body, and
// "y"; only the two keys may come out.
void CheckSwallowed(uint8_t settings, const std::vector<Record>& records, bool utf8, uint64_t now) {
  KeyDecoder d;
  d.utf8 = utf8;
  const char* const kStrings[] = {"\x1b]0;", "\x1bP1$r", "\x1b_G", "\x1b^n", "\x1bXs", "\x9d",
                                 "\x90",    "\x98",     "\x9e",   "\x9f",   "\xc2\x9d"};
  const char* const kControls[] = {"\x1b[?", "\x1bO?", "\x9b?", "\x8f?", "\x1b\x1b[?", "\xc2\x9b?"};
  constexpr int kStringCount = sizeof kStrings / sizeof kStrings[0];
  constexpr int kChoices = kStringCount + sizeof kControls / sizeof kControls[0];
  int choice = (settings >> 1) % kChoices;
  if (!utf8 && (choice == kStringCount - 1 || choice == kChoices - 1)) --choice;  // UTF-8 forms
  const bool string = choice < kStringCount;
  std::string intro = string ? kStrings[choice] : kControls[choice - kStringCount];
  std::string end;
  if (string) {
    const char* const kEnds[] = {"\x07", "\x1b\\", utf8 ? "\xc2\x9c" : "\x9c"};
    end = kEnds[(settings >> 5) % 3];
  } else {
    end = static_cast<char>(0x40 + settings % 63);
  }

  std::vector<DecodedInput> out;
  uint64_t last_read = now;
  auto read = [&](const std::string& bytes) {
    std::vector<DecodedInput> got = Feed(d, bytes, now);
    out.insert(out.end(), got.begin(), got.end());
    if (!bytes.empty()) last_read = now;
  };
  // Time passes, but never kSwallowGapMs without a byte read.
  auto wait = [&](uint64_t ms) { now = std::min(now + ms, last_read + kSwallowGapMs - 1); };
  std::string first = "x" + intro;  // read with the first bytes of the body
  for (const Record& r : records) {
    wait(r.gap * static_cast<uint64_t>(kSwallowGapMs) / 256);
    if (r.bytes.empty()) {
      read({});
      continue;
    }
    read(first + (string ? StringBody(r.bytes, utf8) : ControlBody(r.bytes)));
    first.clear();
  }
  // The end, whole or with its last byte in a later read after a wait.
  if ((settings & 0x80) && first.empty()) {
    read(first + end.substr(0, end.size() - 1));
    first.clear();
    wait(100);
    read({});
    end.erase(0, end.size() - 1);
  }
  wait(1);
  read(first + end + "y");
  Check(out.size() == 2 && IsKey({out[0]}, 'x', 0) && IsKey({out[1]}, 'y', 0));
  Check(d.held.empty() && d.swallowing == Swallowing::kNothing);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  KeyDecoder decoder;
  std::string_view input(reinterpret_cast<const char*>(data), size);
  if (!input.empty()) {
    decoder.utf8 = (data[0] & 1) == 0;
    decoder.reports_due = (data[0] & 0x40) ? 2 : 0;
    input.remove_prefix(1);
  }
  const std::vector<Record> records = Records(input);
  uint64_t now = 1000;
  for (const Record& r : records) {
    now += r.gap < 128 ? r.gap : (r.gap - 127u) * 250u;
    Feed(decoder, r.bytes, now);
  }

  // A pause with nothing read settles whatever was left incomplete...
  now += 1000;
  Feed(decoder, {}, now);
  Check(decoder.held.empty() && decoder.swallowing == Swallowing::kNothing);
  // ...and what is typed next is itself again.
  now += 1000;
  Check(IsKey(Feed(decoder, "a", now), 'a', 0));
  now += 1000;
  Check(IsKey(Feed(decoder, "\x1bOP", now), 0, 59));
  now += 1000;
  Check(IsKey(Feed(decoder, "\x1b[11~", now), 0, 59));

  CheckSwallowed(size > 0 ? data[0] : 0, records, decoder.utf8, now);
  return 0;
}
