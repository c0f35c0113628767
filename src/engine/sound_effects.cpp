// SPDX-FileCopyrightText: 2026 MUSTRINA developers
// SPDX-License-Identifier: GPL-2.0-or-later
#include <cmath>

#include "engine/program.h"
#include "platform/numeric.h"

namespace mustrina {

// The sweeps count in single precision, adding the step each time and testing before each tone:
// that fixes how many tones each one plays.
void Program::play_effect(int number) {
    ToneGenerator& sound = m_.sound;
    switch (number) {
        case 1: {
            float f = 800;
            for (; f <= 2000; f += 100) sound.play_tone(round_half_even(f), 0.2f);
            for (f = 2000; f >= 50; f -= 100) sound.play_tone(round_half_even(f), 0.2f);
            break;
        }
        case 3: {
            const float start = 4300 + 100 * m_.random.random_unit();
            for (float f = start; f >= 2000; f -= 1000) sound.play_tone(round_half_even(f), 0.2f);
            break;
        }
        case 4:
            for (int i = 0; i < 3; ++i) sound.play_tune("T255L64MsO4C#DD#EFF#GG#AA#B>CC#DD#EF");
            break;
        case 5:
            for (float k = 3; k <= 9; k += 0.2f) {
                const float power = k * k * k * k;
                sound.play_tone(round_half_even(static_cast<double>(power) + 120), 0.1f);
                sound.play_tone(0, 0.1f);
            }
            break;
        default:
            break;
    }
}

}  // namespace mustrina
