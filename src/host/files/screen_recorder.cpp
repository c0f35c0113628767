// SPDX-FileCopyrightText: 2026 MUSTRINA developers
// SPDX-License-Identifier: GPL-2.0-or-later
#include "host/files/screen_recorder.h"

#include <algorithm>

namespace mustrina {

ScreenRecorder::ScreenRecorder(const std::string& path, const Screen& screen, Ticks now)
    : gif_(path) {
    take(screen, now);
}

ScreenRecorder::ScreenRecorder(OutputFile out, const Screen& screen, Ticks now)
    : gif_(std::move(out)) {
    take(screen, now);
}

void ScreenRecorder::take(const Screen& screen, Ticks now) {
    gif_.add_frame(screen.pixels(), now);
    last_ = now;
    taken_generation_ = screen.generation();
    ++frames_;
}

Ticks ScreenRecorder::present(const Screen& screen, Ticks now) {
    if (screen.generation() == taken_generation_) return kForever;
    if (now - last_ < kFrameGap) return last_ + kFrameGap;
    take(screen, now);
    return kForever;
}

void ScreenRecorder::stop(const Screen& screen, Ticks now, const std::string& comment) {
    // What the screen shows at the end belongs in the film, at the earliest when the gap allows;
    // and the last frame is shown for a gap at least, so that it never has to take over the
    // time of the one before it.
    if (screen.generation() != taken_generation_) take(screen, std::max(now, last_ + kFrameGap));
    gif_.finish(std::max(now, last_ + kFrameGap), comment);
}

}  // namespace mustrina
