// SPDX-FileCopyrightText: 2026 MUSTRINA developers
// SPDX-License-Identifier: GPL-2.0-or-later
#include <gtest/gtest.h>

#include "host/headless/headless_host.h"
#include "platform/input.h"
#include "platform/machine.h"
#include "platform/screen.h"

using namespace mustrina;

namespace {

// Checks keyboard input, the random generator and the headless clock in simulated time, so waits
// end at exact tick counts. Keys reach the queue either directly or through events scheduled on
// the host, and the keyboard reads them back whole or byte by byte. The host and queue are
// declared before the keyboard because members are built in that order and the keyboard is given
// both. The later tests pin the generator's seeds and fractions, then the time of day that seeds
// it for a frame colour.
struct Keys : ::testing::Test {
    HeadlessHost host;
    KeyQueue queue;
    Keyboard keyboard{host, queue};
    Screen screen;
    Keys() { host.attach(queue, screen); }
};

}  // namespace

TEST_F(Keys, PollReturnsOldestKeyOrNothing) {
    EXPECT_EQ(keyboard.poll_key(), "");
    queue.push("a");
    queue.push(extended_key(59));
    EXPECT_EQ(keyboard.poll_key(), "a");
    // The explicit length 2 is needed because the leading NUL would otherwise end the literal;
    // code 59 is ';'.
    EXPECT_EQ(keyboard.poll_key(), std::string("\0;", 2));
    EXPECT_EQ(keyboard.poll_key(), "");
}

TEST_F(Keys, TypeAheadHoldsFifteenKeysAndDropsTheRest) {
    for (int i = 0; i < 20; ++i) queue.push(std::string(1, static_cast<char>('a' + i)));
    EXPECT_EQ(queue.size(), 15u);
    std::string got;
    for (KeyString k; !(k = keyboard.poll_key()).empty();) got += k;
    EXPECT_EQ(got, "abcdefghijklmno");
}

TEST_F(Keys, FlushDiscardsTypeAheadButNotThePendingByte) {
    queue.push(extended_key(59));
    // wait_key hands out an extended key one byte per call: the NUL now, with the scan code held
    // outside the queue, where the flush cannot reach it.
    EXPECT_EQ(keyboard.wait_key(), std::string(1, '\0'));
    queue.push("x");
    queue.push("y");
    keyboard.flush_key_buffer();
    EXPECT_EQ(keyboard.poll_key(), "");
    EXPECT_EQ(keyboard.wait_key(), ";");  // at once, although nothing is typed
}

TEST_F(Keys, WaitKeyWaitsForAKeyTypedLater) {
    host.schedule(kTicksPerSecond, [&] { host.type_key(extended_key(72)); });
    EXPECT_EQ(keyboard.wait_key(), std::string(1, '\0'));
    EXPECT_EQ(host.now(), kTicksPerSecond);
    EXPECT_EQ(keyboard.poll_key(), "");  // poll_key never sees the pending scan code
    EXPECT_EQ(keyboard.wait_key(), "H");
    EXPECT_EQ(host.now(), kTicksPerSecond);
}

TEST_F(Keys, PauseForKeyLastsThirtySixTicksOrEndsAtAKeyThatStaysQueued) {
    keyboard.pause_for_key(2);
    EXPECT_EQ(host.now(), ticks_from_timer_ticks(36));  // about 1.978 s
    const Ticks start = host.now();
    // The clock already stands at the end of the first pause, so the event time is counted from
    // start.
    host.schedule(start + kTicksPerSecond / 2, [&] { host.type_key("q"); });
    keyboard.pause_for_key(2);
    EXPECT_EQ(host.now(), start + kTicksPerSecond / 2);
    EXPECT_EQ(keyboard.poll_key(), "q");
}

TEST_F(Keys, PauseEndsAtAModifierAloneWhichQueuesNothing) {
    host.schedule(kTicksPerSecond / 4, [&] { host.press_modifier(); });
    keyboard.pause_for_key(2);
    EXPECT_EQ(host.now(), kTicksPerSecond / 4);
    EXPECT_TRUE(queue.empty());
}

TEST(RandomUnit, FollowsTheTwentyFourBitGenerator) {
    Random r;
    EXPECT_EQ(r.seed(), 327680u);
    EXPECT_FLOAT_EQ(r.random_unit(), 0.7055475f);
    EXPECT_EQ(r.seed(), 11837123u);

    Random z;
    z.seed_random(0);
    EXPECT_EQ(z.seed(), 0u);
    // The fraction is the new seed over 2^24, so one step from seed 0 gives 12820163.
    EXPECT_FLOAT_EQ(z.random_unit(), 12820163.0f / 16777216.0f);
}

TEST(RandomUnit, SeedKeepsTheLowByteAndMixesTheDoublesHighWords) {
    Random r;
    r.set_seed(0xABCDEF);
    r.seed_random(1.0);  // 0x3FF0000000000000: w3 = 0x3FF0, w2 = 0
    EXPECT_EQ(r.seed(), 0x3FF0EFu);
    r.seed_random(43200.5);  // 0x40E5181000000000
    // The low byte 0xEF survives both reseeds; the upper bits become 0x40E5 ^ 0x1810 = 0x58F5,
    // giving 0x58F5EF.
    EXPECT_EQ(r.seed(), ((0x40E5u ^ 0x1810u) << 8) | 0xEF);
}

TEST(RandomUnit, StaysInUnitInterval) {
    Random r;
    for (int i = 0; i < 100000; ++i) {
        const float u = r.random_unit();
        ASSERT_GE(u, 0.0f);
        ASSERT_LT(u, 1.0f);
    }
}

// The time of day runs on from the start time and wraps at midnight.
TEST(HeadlessClock, TheTimeOfDayWrapsAtMidnight) {
    HeadlessHost host(23 * 360000 + 59 * 6000 + 5950);  // 23:59:59.50
    EXPECT_EQ(host.time_of_day_hundredths(), 8'639'950);
    host.wait_until(kTicksPerSecond / 2, false);
    EXPECT_EQ(host.time_of_day_hundredths(), 0);
    // wait_until takes an absolute time: 1.25 s after the start, not after the previous wait.
    host.wait_until(kTicksPerSecond + kTicksPerSecond / 4, false);  // 00:00:00.75
    EXPECT_EQ(host.time_of_day_hundredths(), 75);
}

// A panel's frame colour from the generator's start state at a few times of day, worked out by
// hand from the seed rule: the time's double, the 24-bit step, floor(7 x unit) + 1.
TEST(FrameColour, FollowsTheTimeOfDay) {
    struct Case {
        std::int64_t hundredths;
        int colour;
    };
    // For time 0 the seed becomes 0, the unit is about 0.764, and floor(5.35) + 1 = 6.
    for (const Case c :
         {Case{0, 6}, Case{12 * 360000, 4}, Case{14 * 360000 + 1234, 2}, Case{8'639'999, 3}}) {
        SCOPED_TRACE(c.hundredths);
        // A fresh machine per case matters, since reseeding keeps the old seed's low byte.
        HeadlessHost host(c.hundredths);
        Machine m(host);
        EXPECT_EQ(m.random_frame_colour(), c.colour);
    }
}
