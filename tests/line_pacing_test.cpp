// Pictures paced to the line's speed, with the clock passed in: on a slow
// line a picture that comes while earlier bytes are still on their way
// waits, later ones replace it, and the latest goes out once the line is
// free; input waiting holds a picture back at any speed.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "../platform/src/line_pacing.h"

namespace {

using namespace platform::detail;

TEST(LinePacing, SpeedOfTheLine) {
  struct Case {
    speed_t speed;
    bool lineless;
    long bits;
  };
  for (const Case& k : {Case{B9600, false, 9600}, Case{B9600, true, 9600}, Case{B38400, false, 38400},
                        Case{B38400, true, 0}, Case{B0, false, 0}, Case{B115200, true, 115200}}) {
    EXPECT_EQ(LineSpeed(k.speed, k.lineless), k.bits) << k.speed << (k.lineless ? " lineless" : "");
  }
}

TEST(LinePacing, BusyWhileTheBytesAreOnTheirWay) {
  LinePacing line;
  line.bits_per_second = 9600;
  LineSent(line, 960, 1'000'000);  // ten bits a byte: one second's worth
  EXPECT_EQ(line.free_at_us, 2'000'000u);
  EXPECT_TRUE(LineBusy(line, 1'999'000));
  EXPECT_FALSE(LineBusy(line, 1'999'600));  // within half a millisecond counts as free
  EXPECT_EQ(LineBusyFor(line, 1'500'000), 500'000u);
  LineSent(line, 96, 1'500'000);  // queued behind what is still going out
  EXPECT_EQ(line.free_at_us, 2'100'000u);
  LineSent(line, 96, 3'000'000);  // the line idle meanwhile
  EXPECT_EQ(line.free_at_us, 3'100'000u);

  LinePacing fast;  // full speed: never busy
  LineSent(fast, 1'000'000, 0);
  EXPECT_FALSE(LineBusy(fast, 0));
  EXPECT_EQ(LineBusyFor(fast, 0), 0u);
}

// A burst of keys, a picture after each, 400 bytes apiece, 50 ms apart,
// and the wait's check for a due picture between them: which pictures go
// out, and when.
TEST(LinePacing, ABurstShowsItsLastPicture) {
  LinePacing line;
  line.bits_per_second = 9600;
  std::vector<std::pair<int, uint64_t>> sent;  // picture, time
  int latest = -1;
  for (uint64_t now = 0; now <= 2'000'000; now += 10'000) {
    if (now % 50'000 == 0 && now <= 400'000) {
      latest = static_cast<int>(now / 50'000);
      if (PictureMayGo(line, now, false)) {
        sent.push_back({latest, now});
        LineSent(line, 400, now);
      }
    } else if (line.picture_due && !LineBusy(line, now)) {
      line.picture_due = false;
      sent.push_back({latest, now});
      LineSent(line, 400, now);
    }
  }
  // The first at once; each later one when the line is free, the latest of
  // those that came meanwhile; the last of the burst always.
  ASSERT_GE(sent.size(), 2u);
  EXPECT_EQ(sent.front(), (std::pair<int, uint64_t>{0, 0}));
  EXPECT_EQ(sent.back().first, 8);
  for (std::size_t i = 1; i < sent.size(); ++i) EXPECT_GE(sent[i].second, sent[i - 1].second + 416'000);
  EXPECT_LT(sent.size(), 9u) << "some pictures of the burst were replaced";
  EXPECT_FALSE(line.picture_due);
}

TEST(LinePacing, InputWaitingHoldsThePictureBack) {
  LinePacing line;  // full speed
  EXPECT_FALSE(PictureMayGo(line, 0, true));
  EXPECT_TRUE(line.picture_due);
  EXPECT_TRUE(PictureMayGo(line, 0, false));
}

}  // namespace
