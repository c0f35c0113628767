// SPDX-FileCopyrightText: 2026 MUSTRINA developers
// SPDX-License-Identifier: GPL-2.0-or-later
#include "platform/sound.h"

#include <algorithm>
#include <array>
#include <cmath>

#include "platform/failure.h"

namespace mustrina {

namespace {

constexpr int kLowestTone = 37;
constexpr int kHighestTone = 32767;
// The generator counts a length in 16 bits before it turns it into sound-clock periods.
constexpr double kMaxLengthCount = 65535.0;
constexpr double kLengthCountsPerTick = 22.0;

constexpr int kBeepFrequency = 800;
constexpr int kBeepPeriods = 146;  // a quarter of a second

// A whole note at tempo 1 lasts 96000 units; a unit is 1.5 sound-clock periods.
constexpr int kUnitsPerWholeNoteAtTempoOne = 96000;

constexpr int kTopOctave = 6;
constexpr std::array<int, 12> kTopOctaveHz = {4186, 4435, 4699, 4978, 5274, 5588,
                                              5920, 6272, 6645, 7040, 7459, 7902};
// Semitone (1 = C .. 12 = B) of the letters A to G.
constexpr std::array<int, 7> kSemitoneOfLetter = {10, 12, 1, 3, 5, 6, 8};

int periods_from_units(int units) { return units + units / 2; }

int tone_periods(float length_ticks) {
    // A float times 22 is exact in double, so the rounding sees the true half-way cases.
    double count = std::nearbyint(static_cast<double>(length_ticks) * kLengthCountsPerTick);
    count = std::min(count, kMaxLengthCount);
    return periods_from_units(static_cast<int>(count));
}

// Lower octaves halve the top one, rounding halves up: the last bit shifted out is added back.
int note_frequency(int octave, int semitone) {
    const int hz = kTopOctaveHz[static_cast<std::size_t>(semitone - 1)];
    const int shift = kTopOctave - octave;
    if (shift == 0) return hz;
    return (hz >> shift) + ((hz >> (shift - 1)) & 1);
}

// Reads a tune left to right. Blanks are skipped wherever they stand, even inside a number, so
// that every character the reader hands out is significant; letters come out in upper case.
class TuneReader {
public:
    explicit TuneReader(std::string_view text) : text_(text) {}

    bool at_end() {
        skip_blanks();
        return pos_ >= text_.size();
    }

    // The next significant character, upper-cased, or 0 at the end.
    char peek() {
        skip_blanks();
        if (pos_ >= text_.size()) return 0;
        const char c = text_[pos_];
        return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
    }

    char take() {
        const char c = peek();
        if (c != 0) ++pos_;
        return c;
    }

    bool digit_next() {
        const char c = peek();
        return c >= '0' && c <= '9';
    }

    // A number that must be there and lie in lo..hi.
    int number(int lo, int hi) {
        if (!digit_next()) fail_illegal_call();
        long value = 0;
        while (digit_next()) {
            // Saturate: any long run of digits is out of range anyway.
            value = std::min(value * 10 + (take() - '0'), 1'000'000L);
        }
        if (value < lo || value > hi) fail_illegal_call();
        return static_cast<int>(value);
    }

    int dots() {
        int count = 0;
        while (peek() == '.') {
            take();
            ++count;
        }
        return count;
    }

private:
    void skip_blanks() {
        while (pos_ < text_.size() && text_[pos_] == ' ') ++pos_;
    }

    std::string_view text_;
    std::size_t pos_ = 0;
};

constexpr int kMinLength = 1, kMaxLength = 64;
constexpr int kMinTempo = 32, kMaxTempo = 255;
constexpr int kMaxNoteNumber = 84;

}  // namespace

ToneGenerator::ToneGenerator(Host& host) : host_(host) {}

int ToneGenerator::queued_parts() {
    prune(host_.sound_now());
    return static_cast<int>(queue_.size());
}

void ToneGenerator::prune(Ticks now) {
    while (!queue_.empty() && queue_.front().end() <= now) queue_.pop_front();
}

void ToneGenerator::append(int frequency, int periods) {
    const Ticks now = host_.sound_now();
    prune(now);
    TonePart part;
    part.start = queue_.empty() ? now : std::max(now, queue_.back().end());
    part.frequency = frequency;
    part.periods = periods;
    queue_.push_back(part);
    host_.tone_queued(part);
}

void ToneGenerator::wait_for_room() {
    for (;;) {
        prune(host_.sound_now());
        if (static_cast<int>(queue_.size()) < kQueueCapacity) return;
        host_.wait_sound_until(queue_.front().end());
    }
}

void ToneGenerator::wait_nearly_played_out() {
    for (;;) {
        const Ticks now = host_.sound_now();
        prune(now);
        if (queue_.empty()) return;
        // Parts follow each other without gaps, so the condition first holds when the last part
        // has begun and is down to its final period.
        const TonePart& last = queue_.back();
        const Ticks ready = std::max(last.start, last.end() - kTicksPerSoundPeriod);
        if (queue_.size() == 1 && now >= ready) return;
        host_.wait_sound_until(ready);
    }
}

void ToneGenerator::wait_played_out() {
    for (;;) {
        prune(host_.sound_now());
        if (queue_.empty()) return;
        host_.wait_sound_until(queue_.back().end());
    }
}

void ToneGenerator::stop() {
    queue_.clear();
    host_.sound_stopped(host_.sound_now());
}

void ToneGenerator::play_tone(int frequency, float length_ticks) {
    if (std::isnan(length_ticks) || length_ticks < 0) fail_illegal_call();
    if (length_ticks == 0) {
        stop();
        return;
    }
    if (frequency < 0 || (frequency > 0 && frequency < kLowestTone) || frequency > kHighestTone)
        fail_illegal_call();
    const int periods = tone_periods(length_ticks);
    if (periods == 0) return;
    if (background_)
        wait_for_room();
    else
        wait_nearly_played_out();
    append(frequency, periods);
}

void ToneGenerator::queue_tune_part(int frequency, int units) {
    wait_for_room();
    append(frequency, periods_from_units(units));
}

void ToneGenerator::queue_note(int frequency, int length, int dots) {
    const int plain = kUnitsPerWholeNoteAtTempoOne / (tempo_ * length);
    int units = plain;
    for (int addition = plain, i = 0; i < dots && addition > 0; ++i) {
        addition /= 2;
        units += addition;
    }
    if (frequency == 0) {
        if (units > 0) queue_tune_part(0, units);
        return;
    }
    int sounding = units;
    int silent = 0;
    switch (articulation_) {
        case Articulation::Legato:
            break;
        case Articulation::Normal:
            sounding = 7 * units / 8;
            silent = units / 8;
            break;
        case Articulation::Staccato:
            sounding = 3 * units / 4;
            silent = units / 4;
            break;
    }
    queue_tune_part(frequency, std::max(sounding, 1));
    if (silent > 0) queue_tune_part(0, silent);
}

// A failure part-way through a tune leaves the notes before it queued and playing and the
// settings changed before it in force; the failing command changes nothing, and the wait at the
// end of the tune is not made.
void ToneGenerator::play_tune(std::string_view tune) {
    TuneReader in(tune);
    while (!in.at_end()) {
        const char c = in.take();
        switch (c) {
            case 'A':
            case 'B':
            case 'C':
            case 'D':
            case 'E':
            case 'F':
            case 'G': {
                int semitone = kSemitoneOfLetter[static_cast<std::size_t>(c - 'A')];
                const char accidental = in.peek();
                if (accidental == '#' || accidental == '+') {
                    if (c == 'B' || c == 'E') fail_illegal_call();
                    in.take();
                    ++semitone;
                } else if (accidental == '-') {
                    if (c == 'C' || c == 'F') fail_illegal_call();
                    in.take();
                    --semitone;
                }
                const int length =
                    in.digit_next() ? in.number(kMinLength, kMaxLength) : default_length_;
                const int dots = in.dots();
                queue_note(note_frequency(octave_, semitone), length, dots);
                break;
            }
            case 'N': {
                const int n = in.number(0, kMaxNoteNumber);
                const int dots = in.dots();
                const int frequency = n == 0 ? 0 : note_frequency((n - 1) / 12, (n - 1) % 12 + 1);
                queue_note(frequency, default_length_, dots);
                break;
            }
            case 'P': {
                const int length = in.number(kMinLength, kMaxLength);
                const int dots = in.dots();
                queue_note(0, length, dots);
                break;
            }
            case 'O':
                octave_ = in.number(0, kTopOctave);
                break;
            case '>':
                octave_ = std::min(octave_ + 1, kTopOctave);
                break;
            case '<':
                octave_ = std::max(octave_ - 1, 0);
                break;
            case 'L':
                default_length_ = in.number(kMinLength, kMaxLength);
                break;
            case 'T':
                tempo_ = in.number(kMinTempo, kMaxTempo);
                break;
            case 'M':
                switch (in.take()) {
                    case 'L':
                        articulation_ = Articulation::Legato;
                        break;
                    case 'N':
                        articulation_ = Articulation::Normal;
                        break;
                    case 'S':
                        articulation_ = Articulation::Staccato;
                        break;
                    case 'F':
                        background_ = false;
                        break;
                    case 'B':
                        background_ = true;
                        break;
                    default:
                        fail_illegal_call();
                }
                break;
            default:
                fail_illegal_call();
        }
    }
    if (!background_) wait_nearly_played_out();
}

void ToneGenerator::beep() {
    wait_played_out();
    append(kBeepFrequency, kBeepPeriods);
    wait_played_out();
}

}  // namespace mustrina
