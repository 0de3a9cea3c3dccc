// Arbitrary terminal input for the key decoder: byte chunks read at
// arbitrary times, with polls that find nothing in between. Nothing may
// crash or hang, nothing decoded may be out of range, and however the
// stream ended, a plain "a" and F1 typed after a pause still decode as
// themselves.
//
// Input layout: one byte of settings (bit 0 set: the terminal is not UTF-8),
// then records of a gap byte, a length byte and that many bytes read at
// once (fewer at the end of the input); a length of 0 is a poll that found
// nothing. A gap below 128 is that many milliseconds, above it
// (gap - 127) quarter seconds.
#include <cstdint>
#include <cstdlib>
#include <string_view>
#include <vector>

#include "keydecode.h"

namespace {

using platform::detail::DecodedInput;
using platform::detail::DecodeHoldLeft;
using platform::detail::DecodeInput;
using platform::detail::KeyDecoder;
using platform::detail::kKeyHoldMs;
using platform::detail::kLongestSequence;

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
  } else {
    Check(in.ascii != 0 || in.scan != 0);  // a key is a character or a scan code
  }
}

void CheckDecoder(const KeyDecoder& d, uint64_t now) {
  Check(d.held.size() <= kLongestSequence);
  int left = DecodeHoldLeft(d, now);
  Check(d.held.empty() ? left == -1 : left >= 0 && left <= kKeyHoldMs);
}

// Decodes bytes at a time and checks everything that came out.
std::vector<DecodedInput> Feed(KeyDecoder& d, std::string_view bytes, uint64_t now) {
  std::size_t held = d.held.size();
  std::vector<DecodedInput> out;
  DecodeInput(d, bytes, now, out);
  // Each key or report takes at least one byte, and a poll settles at most
  // one key.
  Check(out.size() <= (bytes.empty() ? 1 : held + bytes.size()));
  for (const DecodedInput& in : out) CheckDecoded(in);
  CheckDecoder(d, now);
  return out;
}

bool IsKey(const std::vector<DecodedInput>& out, uint8_t ascii, uint8_t scan) {
  return out.size() == 1 && !out[0].mouse && out[0].ascii == ascii && out[0].scan == scan &&
         out[0].shift == 0;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  KeyDecoder decoder;
  std::string_view input(reinterpret_cast<const char*>(data), size);
  if (!input.empty()) {
    decoder.utf8 = (data[0] & 1) == 0;
    input.remove_prefix(1);
  }
  uint64_t now = 1000;
  while (input.size() >= 2) {
    auto gap = static_cast<uint8_t>(input[0]);
    std::size_t length = static_cast<uint8_t>(input[1]);
    input.remove_prefix(2);
    now += gap < 128 ? gap : (gap - 127u) * 250u;
    std::string_view bytes = input.substr(0, length);
    input.remove_prefix(bytes.size());
    Feed(decoder, bytes, now);
  }

  // A pause with nothing read settles whatever was left incomplete...
  now += 1000;
  Feed(decoder, {}, now);
  Check(decoder.held.empty());
  // ...and what is typed next is itself again.
  now += 1000;
  Check(IsKey(Feed(decoder, "a", now), 'a', 0));
  now += 1000;
  Check(IsKey(Feed(decoder, "\x1bOP", now), 0, 59));
  now += 1000;
  Check(IsKey(Feed(decoder, "\x1b[11~", now), 0, 59));
  return 0;
}
