// SPDX-FileCopyrightText: 2026 MUSTRINA developers
// SPDX-License-Identifier: GPL-2.0-or-later
// The one-voice tone generator: a queue of parts (a frequency or silence for a number of periods
// of the 582.6 Hz sound clock), the music notation with its settings kept from tune to tune, the
// foreground and background waiting rules, and the warning beep. All timing is on the host clock.
#pragma once

#include <deque>
#include <string_view>

#include "platform/host.h"

namespace mustrina {

class ToneGenerator {
public:
    explicit ToneGenerator(Host& host);

    // Frequency 0 is silence; 1..36 and above 32767 fail with 5; a negative length fails with 5;
    // length 0 stops all sound. Length in PC clock ticks (1/18.2 s).
    void play_tone(int frequency, float length_ticks);
    // The music notation; a bad command, value or missing number fails with 5.
    void play_tune(std::string_view tune);
    // Waits until the queue has played out, then sounds the warning tone until it ends.
    void beep();
    // Stops all sound and empties the queue (end of program).
    void stop();

    bool background() const { return background_; }

    // Music settings, for tests.
    int tempo() const { return tempo_; }
    int default_length() const { return default_length_; }
    int octave() const { return octave_; }
    enum class Articulation { Legato, Normal, Staccato };
    Articulation articulation() const { return articulation_; }

    static constexpr int kQueueCapacity = 37;  // parts waiting or playing

    // Parts still waiting or playing; finished ones leave the queue first. For tests.
    int queued_parts();

private:
    void prune(Ticks now);
    // Queues one part after the last one still in the queue and tells the host.
    void append(int frequency, int periods);
    void wait_for_room();
    // Until nothing waits behind the playing part and it has at most one period left.
    void wait_nearly_played_out();
    void wait_played_out();
    // One note (frequency > 0) or rest (0) of the tune notation, with its articulation.
    void queue_note(int frequency, int length, int dots);
    void queue_tune_part(int frequency, int units);

    Host& host_;
    std::deque<TonePart> queue_;  // parts not yet finished, in order
    bool background_ = false;
    int tempo_ = 120;
    int default_length_ = 4;
    int octave_ = 4;
    Articulation articulation_ = Articulation::Normal;
};

}  // namespace mustrina
