// SPDX-FileCopyrightText: 2026 MUSTRINA developers
// SPDX-License-Identifier: GPL-2.0-or-later
// A recording of the screen as an animated GIF, for any host: a frame at each moment the host
// presents the screen, at most 50 a second. A present that comes sooner after the last frame is
// held back until the gap has passed; the host presents again then if the screen still shows it,
// so that no picture that stays on the screen is missed.
#pragma once

#include <string>

#include "host/files/gif_files.h"
#include "platform/clock.h"
#include "platform/screen.h"

namespace mustrina {

class ScreenRecorder {
public:
    // The shortest time between two frames: 50 a second, which is also what a GIF can show.
    static constexpr Ticks kFrameGap = kTicksPerSecond / 50;

    // Starts the recording with the screen as it is at `now`. Throws std::runtime_error naming
    // `path` when the file cannot be created.
    ScreenRecorder(const std::string& path, const Screen& screen, Ticks now);
    // Into an output already made (a numbered one, whose name is taken at the end).
    ScreenRecorder(OutputFile out, const Screen& screen, Ticks now);

    // The host presents `screen` at `now` (times never go back). Cheap when nothing has been
    // drawn since the last frame. Returns the time at which to present again if the screen is
    // left as it is, because a changed picture was held back by the gap; kForever otherwise.
    Ticks present(const Screen& screen, Ticks now);

    // Ends the recording at `now` with the screen as it is then, and puts the file in place. A
    // last picture held back by the gap comes when the gap has passed, and the last frame is
    // shown for one gap at least, so the film may run up to two gaps longer than the recording.
    // `comment` (the recipe of the last frame) goes into the file. Throws std::runtime_error
    // naming the file.
    void stop(const Screen& screen, Ticks now, const std::string& comment = {});

    int frames_taken() const { return frames_; }
    // The output's name; after stop(), the path the file took.
    const std::string& path() const { return gif_.path(); }

private:
    void take(const Screen& screen, Ticks now);

    GifWriter gif_;
    Ticks last_ = 0;
    std::uint64_t taken_generation_ = 0;
    int frames_ = 0;
};

}  // namespace mustrina
