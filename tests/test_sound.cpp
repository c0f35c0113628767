// SPDX-FileCopyrightText: 2026 MUSTRINA developers
// SPDX-License-Identifier: GPL-2.0-or-later
// The tone generator on a virtual clock: lengths in periods, frequency limits, the music notation
// and its settings, and the foreground, background and beep waiting rules.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "platform/failure.h"
#include "platform/host.h"
#include "platform/sound.h"
#include "support/failure_of.h"

namespace mustrina {
namespace {

constexpr Ticks P = kTicksPerSoundPeriod;

// A host whose clock moves only when the generator waits; it records every part queued and the
// moment it was queued.
class FakeHost : public Host {
public:
    struct Queued {
        Ticks at;
        TonePart part;
    };

    void attach(KeyQueue&, const Screen&) override {}
    Ticks now() override { return clock; }
    bool wait_until(Ticks deadline, bool) override {
        clock = std::max(clock, deadline);
        return false;
    }
    std::int64_t time_of_day_hundredths() override { return 0; }
    void wait_for_device(int, short, std::chrono::milliseconds) override {}
    void tone_queued(const TonePart& part) override { queued.push_back({clock, part}); }
    void sound_stopped(Ticks at) override { stops.push_back(at); }

    Ticks clock = 0;
    std::vector<Queued> queued;
    std::vector<Ticks> stops;
};

using Shape = std::vector<std::pair<int, int>>;  // frequency, periods

Shape shape(const FakeHost& host, std::size_t from = 0) {
    Shape s;
    for (std::size_t i = from; i < host.queued.size(); ++i)
        s.emplace_back(host.queued[i].part.frequency, host.queued[i].part.periods);
    return s;
}

using mustrina::test_support::failure_of;

class Sound : public testing::Test {
protected:
    FakeHost host;
    ToneGenerator gen{host};
};

// --- play_tone -------------------------------------------------------------------------------

TEST(ToneLength, ClockTicksBecomePeriods) {
    struct Case {
        float ticks;
        int periods;  // 0: nothing queued
    };
    const Case cases[] = {
        {0.1f, 3},      {0.2f, 6},    {5.0f, 165}, {6.0f, 198},
        {1.0f, 33},     {0.25f, 9},  // 5.5 counts round to 6, the even neighbour
        {0.75f, 24},                 // 16.5 -> 16
        {1.25f, 42},                 // 27.5 -> 28
        {0.023f, 1},    {0.0227f, 0}, {0.02f, 0},  {3000.0f, 98302},  // the count stops at 65535
        {1e30f, 98302},
    };
    for (const Case& c : cases) {
        FakeHost host;
        ToneGenerator gen(host);
        gen.play_tone(440, c.ticks);
        if (c.periods == 0) {
            EXPECT_TRUE(host.queued.empty()) << c.ticks;
        } else {
            EXPECT_EQ(shape(host), (Shape{{440, c.periods}})) << c.ticks;
        }
    }
}

TEST_F(Sound, ZeroPeriodsNeitherQueueNorWait) {
    gen.play_tone(440, 5);
    gen.play_tone(440, 0.02f);
    EXPECT_EQ(host.clock, 0);
    EXPECT_EQ(host.queued.size(), 1u);
}

TEST(ToneFrequency, Limits) {
    struct Case {
        int frequency;
        bool fails;
    };
    const Case cases[] = {{20, true},     {1, true},     {36, true}, {37, false},
                          {32767, false}, {32768, true}, {-1, true}, {0, false}};
    for (const Case& c : cases) {
        FakeHost host;
        ToneGenerator gen(host);
        const int kind = failure_of([&] { gen.play_tone(c.frequency, 1); });
        if (c.fails) {
            EXPECT_EQ(kind, 5) << c.frequency;
            EXPECT_TRUE(host.queued.empty()) << c.frequency;
        } else {
            EXPECT_EQ(kind, 0) << c.frequency;
            EXPECT_EQ(shape(host), (Shape{{c.frequency, 33}})) << c.frequency;
        }
    }
}

TEST_F(Sound, NegativeLengthFailsAndZeroLengthStops) {
    gen.play_tune("MB");
    gen.play_tone(440, 5);
    gen.play_tone(880, 5);
    EXPECT_EQ(failure_of([&] { gen.play_tone(440, -0.1f); }), 5);
    EXPECT_EQ(host.queued.size(), 2u);

    host.clock = 10 * P;
    // The length is looked at before the frequency: a zero length stops even with a bad one.
    EXPECT_EQ(failure_of([&] { gen.play_tone(20, 0); }), 0);
    EXPECT_EQ(host.stops, (std::vector<Ticks>{10 * P}));
    EXPECT_EQ(gen.queued_parts(), 0);

    gen.play_tone(440, 1);
    EXPECT_EQ(host.queued.back().part.start, 10 * P);
}

TEST_F(Sound, StopEmptiesTheQueue) {
    gen.play_tune("MB");
    for (int i = 0; i < 5; ++i) gen.play_tone(1000, 1);
    host.clock = 40 * P;
    EXPECT_EQ(gen.queued_parts(), 4);  // the first has played
    gen.stop();
    EXPECT_EQ(host.stops, (std::vector<Ticks>{40 * P}));
    EXPECT_EQ(gen.queued_parts(), 0);
}

// --- foreground waiting ----------------------------------------------------------------------

// A sweep of 0.2-tick tones (6 periods each): every call but the first waits until the tone
// before it is down to its last period, so three tones return after about two tone lengths while
// the third still sounds, and a whole sweep lasts as long as its tones.
TEST_F(Sound, ForegroundSweepWaitsForEachTone) {
    for (int k = 0; k < 33; ++k) {
        gen.play_tone(1000 + k, 0.2f);
        const Ticks returned = host.clock;
        EXPECT_EQ(returned, k == 0 ? 0 : (6 * k - 1) * P) << k;
        EXPECT_EQ(host.queued.back().part.start, 6 * k * P) << k;
        EXPECT_EQ(host.queued.back().at, returned) << k;
        EXPECT_GT(host.queued.back().part.end(), returned) << k;  // still sounding
        EXPECT_LE(gen.queued_parts(), 2) << k;
    }
    EXPECT_EQ(host.queued[2].at, 11 * P);
}

TEST_F(Sound, ForegroundSilenceDelaysTheNextTone) {
    gen.play_tone(0, 0.1f);
    gen.play_tone(440, 0.2f);
    const Ticks second_returned = host.clock;
    gen.play_tone(880, 0.2f);
    EXPECT_EQ(shape(host), (Shape{{0, 3}, {440, 6}, {880, 6}}));
    EXPECT_EQ(host.queued[1].part.start, 3 * P);
    EXPECT_EQ(second_returned, 2 * P);
    EXPECT_EQ(host.queued[2].part.start, 9 * P);
    EXPECT_EQ(host.clock, 8 * P);
}

TEST_F(Sound, ForegroundToneAfterAGapStartsAtOnce) {
    gen.play_tone(440, 0.2f);
    host.clock = 100 * P;
    gen.play_tone(880, 0.2f);
    EXPECT_EQ(host.queued[1].part.start, 100 * P);
    EXPECT_EQ(host.clock, 100 * P);
}

// --- background waiting ----------------------------------------------------------------------

TEST_F(Sound, BackgroundSweepReturnsAtOnce) {
    gen.play_tune("mb l64 n41");
    EXPECT_EQ(host.clock, 0);
    for (int f = 800; f <= 2000; f += 100) gen.play_tone(f, 0.2f);
    for (int f = 2000; f >= 50; f -= 100) gen.play_tone(f, 0.2f);
    EXPECT_EQ(host.clock, 0);
    ASSERT_EQ(host.queued.size(), 35u);
    EXPECT_EQ(gen.queued_parts(), 35);
    Ticks expected_start = 0;
    for (const FakeHost::Queued& q : host.queued) {
        EXPECT_EQ(q.at, 0);
        EXPECT_EQ(q.part.start, expected_start);
        expected_start = q.part.end();
    }
}

// The warble's 62 parts after the two of a tempo tune do not fit: each part beyond the capacity
// waits until the oldest part has ended.
TEST_F(Sound, BackgroundWaitsForRoomInAFullQueue) {
    gen.play_tune("mb l64 n41");
    for (int k = 0; k < 31; ++k) {
        gen.play_tone(200 + k * 200, 0.1f);
        gen.play_tone(0, 0.1f);
    }
    ASSERT_EQ(host.queued.size(), 64u);
    std::vector<Ticks> ends;
    for (const FakeHost::Queued& q : host.queued) ends.push_back(q.part.end());
    for (std::size_t i = 0; i < host.queued.size(); ++i) {
        const Ticks expected = i < 37 ? 0 : ends[i - 37];
        EXPECT_EQ(host.queued[i].at, expected) << i;
        if (i > 0) {
            EXPECT_EQ(host.queued[i].part.start, ends[i - 1]) << i;
        }
    }
    EXPECT_EQ(host.clock, ends[64 - 1 - 37]);
    EXPECT_EQ(gen.queued_parts(), ToneGenerator::kQueueCapacity);
}

TEST_F(Sound, ModeFromTunesGovernsTones) {
    gen.play_tone(440, 5);
    gen.play_tune("MB");
    gen.play_tone(440, 5);
    gen.play_tone(440, 5);
    EXPECT_EQ(host.clock, 0);
    EXPECT_TRUE(gen.background());
    // Back to foreground: the tune itself waits at its end until the queue has nearly played out.
    gen.play_tune("MF");
    EXPECT_EQ(host.clock, 3 * 165 * P - P);
    EXPECT_FALSE(gen.background());
    gen.play_tone(440, 5);
    gen.play_tone(440, 5);
    EXPECT_EQ(host.clock, 4 * 165 * P - P);
}

// --- beep ------------------------------------------------------------------------------------

TEST_F(Sound, BeepSoundsAQuarterSecond) {
    gen.beep();
    EXPECT_EQ(shape(host), (Shape{{800, 146}}));
    EXPECT_EQ(host.clock, 146 * P);
    EXPECT_EQ(gen.queued_parts(), 0);
}

TEST_F(Sound, BeepAfterABackgroundTuneWaitsForItsEnd) {
    gen.play_tune("mb l64 n41");
    EXPECT_EQ(host.clock, 0);
    gen.beep();
    ASSERT_EQ(host.queued.size(), 3u);
    EXPECT_EQ(host.queued[2].at, 16 * P);
    EXPECT_EQ(host.queued[2].part.start, 16 * P);
    EXPECT_EQ(host.clock, (16 + 146) * P);
}

// --- the music notation ----------------------------------------------------------------------

constexpr const char* kFanfare = "T255L64MsO4C#DD#EFF#GG#AA#B>CC#DD#EF";
const std::vector<int> kFanfareHz = {1109, 1175, 1245, 1319, 1397, 1480, 1568, 1661, 1760,
                                     1865, 1976, 2093, 2218, 2350, 2489, 2637, 2794};

TEST_F(Sound, FanfareTune) {
    gen.play_tune(kFanfare);
    Shape expected;
    for (int f : kFanfareHz) {
        expected.emplace_back(f, 4);
        expected.emplace_back(0, 1);
    }
    EXPECT_EQ(shape(host), expected);
    EXPECT_EQ(gen.tempo(), 255);
    EXPECT_EQ(gen.default_length(), 64);
    EXPECT_EQ(gen.articulation(), ToneGenerator::Articulation::Staccato);
    EXPECT_EQ(gen.octave(), 5);
    EXPECT_FALSE(gen.background());
    // Foreground: it returns when only the closing silence is left, in its last period.
    EXPECT_EQ(host.clock, (17 * 5 - 1) * P);

    // Played again it starts from octave 5 only after its own "O4": the same run.
    gen.play_tune(kFanfare);
    EXPECT_EQ(shape(host, 34), expected);
    EXPECT_EQ(host.queued[34].part.start, 17 * 5 * P);
}

TEST_F(Sound, TempoLimitTunesWithStartSettings) {
    gen.play_tune("mb l64 n41");
    EXPECT_TRUE(gen.background());
    gen.play_tune("mb l64 n44");
    EXPECT_EQ(shape(host), (Shape{{659, 15}, {0, 1}, {784, 15}, {0, 1}}));
    EXPECT_EQ(host.queued[2].part.start, 16 * P);
    EXPECT_EQ(host.clock, 0);
}

TEST_F(Sound, TempoLimitTuneAfterTheFanfare) {
    gen.play_tune(kFanfare);
    const std::size_t before = host.queued.size();
    gen.play_tune("mb l64 n41");
    EXPECT_EQ(shape(host, before), (Shape{{659, 4}, {0, 1}}));
}

TEST(Tune, NoteFrequencies) {
    struct Case {
        const char* tune;
        int hz;
    };
    const Case cases[] =
        {
            {"O0C", 65},    {"O2A", 440},  {"O4C#", 1109}, {"O4D-", 1109},
            {"O4C+", 1109}, {"O6B", 7902}, {"O4D#", 1245}, {"O3E", 659},
            {"O1F#", 185},  {"O0B", 123},  {"O0A#", 117},  // 116.5 rounds up
            {"O4G+", 1661}, {"N1", 65},    {"N34", 440},   {"N84", 7902},
            {"N41", 659},   {"n13", 131},  {"o5b-", 3730}, {"C", 1047},  // octave 4 at the start
        };
    for (const Case& c : cases) {
        FakeHost host;
        ToneGenerator gen(host);
        gen.play_tune(std::string("ML") + c.tune);
        ASSERT_EQ(host.queued.size(), 1u) << c.tune;
        EXPECT_EQ(host.queued[0].part.frequency, c.hz) << c.tune;
    }
}

TEST(Tune, OctaveStepsStopAtTheEnds) {
    struct Case {
        const char* tune;
        int octave;
        int hz;  // of the closing C
    };
    const Case cases[] = {{"O6>C", 6, 4186}, {"O0<C", 0, 65},     {"O5>>>C", 6, 4186},
                          {"O1<<C", 0, 65},  {"O3><>C", 4, 1047}, {"<C", 3, 523}};
    for (const Case& c : cases) {
        FakeHost host;
        ToneGenerator gen(host);
        gen.play_tune(std::string("ML") + c.tune);
        EXPECT_EQ(gen.octave(), c.octave) << c.tune;
        ASSERT_EQ(host.queued.size(), 1u) << c.tune;
        EXPECT_EQ(host.queued[0].part.frequency, c.hz) << c.tune;
    }
}

TEST(Tune, LengthsDotsAndArticulation) {
    struct Case {
        const char* tune;
        Shape parts;
    };
    const Case cases[] = {
        // tempo 120, length 4: u = 200
        {"C", {{1047, 262}, {0, 37}}},
        {"MLC", {{1047, 300}}},
        {"MSC", {{1047, 225}, {0, 75}}},
        {"C.", {{1047, 393}, {0, 55}}},   // 300 units: 262 + 37
        {"C..", {{1047, 459}, {0, 64}}},  // 350 units: 306 + 43
        {"C8", {{1047, 130}, {0, 18}}},
        {"L16C4D", {{1047, 262}, {0, 37}, {1175, 64}, {0, 9}}},
        {"C 4 .", {{1047, 393}, {0, 55}}},
        // u = 5: the normal silence of 0 units is left out
        {"T255L64C", {{1047, 6}}},
        {"T255L64MSC", {{1047, 4}, {0, 1}}},
        {"T255L64MLC.", {{1047, 10}}},     // 5 + 2
        {"T255L64MLC...", {{1047, 12}}},   // 5 + 2 + 1
        {"T255L64MLC....", {{1047, 12}}},  // the next half is 0
        {"T32L1MLC", {{1047, 4500}}},
        {"T255L3MLC", {{1047, 187}}},  // 125 units
        // rests are silent for the whole length, whatever the articulation
        {"P4", {{0, 300}}},
        {"MSP4.", {{0, 450}}},
        {"L8N0", {{0, 150}}},
        {"N0.", {{0, 450}}},
        {"N41.", {{659, 393}, {0, 55}}},
        {"T255 L64 P64", {{0, 7}}},
    };
    for (const Case& c : cases) {
        FakeHost host;
        ToneGenerator gen(host);
        gen.play_tune(c.tune);
        EXPECT_EQ(shape(host), c.parts) << c.tune;
    }
}

TEST_F(Sound, SettingsLastFromTuneToTune) {
    gen.play_tune("t200 l8 o2 ms");
    EXPECT_TRUE(host.queued.empty());
    gen.play_tune("C");
    // u = 60: staccato 45 + 15 units; octave 2 C is 262 Hz
    EXPECT_EQ(shape(host), (Shape{{262, 67}, {0, 22}}));
    EXPECT_EQ(gen.tempo(), 200);
    EXPECT_EQ(gen.default_length(), 8);
    EXPECT_EQ(gen.octave(), 2);
    gen.play_tune("MN>L2");
    gen.play_tune("C");  // u = 240: 210 + 30 units
    EXPECT_EQ(shape(host, 2), (Shape{{523, 315}, {0, 45}}));
}

TEST(Tune, BadStringsFailBeforeQueueing) {
    const char* bad[] = {
        "H",    "X1",
        ";",    "#",
        ".",    "!",
        "\x80", "E#",
        "E+",   "B#",
        "b+",   "C-",
        "F-",   "C0",
        "C65",  "L",
        "L0",   "L65",
        "T31",  "T256",
        "T",    "O7",
        "O",    "N85",
        "N",    "P0",
        "P65",  "P",
        "M",    "MX",
        "M1",   "L4.",
        "O4.",  "T1000000000000",
    };
    for (const char* tune : bad) {
        FakeHost host;
        ToneGenerator gen(host);
        EXPECT_EQ(failure_of([&] { gen.play_tune(tune); }), 5) << tune;
        EXPECT_TRUE(host.queued.empty()) << tune;
        EXPECT_EQ(gen.tempo(), 120) << tune;
        EXPECT_EQ(gen.default_length(), 4) << tune;
        EXPECT_EQ(gen.octave(), 4) << tune;
    }
}

TEST_F(Sound, ErrorPartWayKeepsWhatCameBefore) {
    EXPECT_EQ(failure_of([&] { gen.play_tune("T200 MS L8 C X D"); }), 5);
    EXPECT_EQ(shape(host), (Shape{{1047, 67}, {0, 22}}));
    EXPECT_EQ(host.clock, 0);  // the failure does not wait for the notes before it
    EXPECT_EQ(gen.tempo(), 200);
    EXPECT_EQ(gen.default_length(), 8);
    EXPECT_EQ(gen.articulation(), ToneGenerator::Articulation::Staccato);
    EXPECT_EQ(failure_of([&] { gen.play_tune("L16 T300"); }), 5);
    EXPECT_EQ(gen.default_length(), 16);
    EXPECT_EQ(gen.tempo(), 200);

    // A second sign is a command of its own, and no command: the raised note has been queued.
    const std::size_t before = host.queued.size();
    EXPECT_EQ(failure_of([&] { gen.play_tune("MLC##"); }), 5);
    EXPECT_EQ(shape(host, before), (Shape{{1109, 45}}));
}

// A tune's parts respect the capacity in either mode; a foreground tune waits at its end.
TEST_F(Sound, LongTuneWaitsForRoom) {
    std::string tune = "MLT255L64";
    for (int i = 0; i < 40; ++i) tune += 'C';  // 40 parts of 7 periods
    gen.play_tune(tune);
    ASSERT_EQ(host.queued.size(), 40u);
    for (int i = 0; i < 40; ++i) {
        EXPECT_EQ(host.queued[i].at, i < 37 ? 0 : (i - 36) * 7 * P) << i;
        EXPECT_EQ(host.queued[i].part.start, i * 7 * P) << i;
    }
    EXPECT_EQ(host.clock, (40 * 7 - 1) * P);

    FakeHost bg_host;
    ToneGenerator bg(bg_host);
    bg.play_tune("MB" + tune);
    EXPECT_EQ(bg_host.clock, 3 * 7 * P);  // the 40th part found room
}

TEST_F(Sound, EmptyForegroundTuneStillWaits) {
    gen.play_tune("MB");
    gen.play_tone(440, 5);
    gen.play_tone(440, 5);
    gen.play_tune("MF");
    EXPECT_EQ(host.clock, (2 * 165 - 1) * P);
    gen.play_tune("");
    EXPECT_EQ(host.clock, (2 * 165 - 1) * P);
}

}  // namespace
}  // namespace mustrina
