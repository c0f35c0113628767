// SPDX-FileCopyrightText: 2026 MUSTRINA developers
// SPDX-License-Identifier: GPL-2.0-or-later
#include <new>
#include <numeric>

#include "engine/program.h"
#include "platform/failure.h"
#include "platform/numeric.h"

namespace mustrina {

Program::Program(Machine& machine, ProgramOptions options) : m_(machine), options_(options) {}

void Program::run() {
    // One driver loop for the whole run. Start-up continues into the redraw; a Redraw answer
    // comes back here; the error handler's resume re-enters at the top of the animation loop.
    // Nothing nests, however often either happens.
    enum class Entry { StartUp, Redraw, Loop };
    Entry entry = Entry::StartUp;
    try {
        for (;;) {
            try {
                if (entry == Entry::StartUp) {
                    start_up();
                    if (options_.after_start_up) options_.after_start_up(*this);
                }
                activity_ = Activity::Passes;
                if (entry != Entry::Loop) {
                    redraw_work_area();
                    ++redraws_;
                }
                entry = Entry::Loop;
                const LoopAction action = passes_until_action();
                if (action == LoopAction::Quit) end_program();
                entry = Entry::Redraw;
            } catch (const Failure& failure) {
                // A printer failure outside a statement: nothing to retry.
                handle_error(failure.kind);
                entry = Entry::Loop;
                ++loop_resumes_;
            } catch (const std::bad_alloc&) {
                handle_error(static_cast<int>(ErrorKind::OutOfStringSpace));
                entry = Entry::Loop;
            } catch (const ResumeLoop&) {
                entry = Entry::Loop;
                ++loop_resumes_;
            }
        }
    } catch (const ProgramEnd&) {
        m_.sound.stop();
    }
}

void Program::end_program() { throw ProgramEnd{}; }

// The passes run here, outside the driver's try block: where exceptions go through JavaScript
// (the web build), every call made inside a try block is a slower call, and this loop makes
// one a pass.
LoopAction Program::passes_until_action() {
    LoopAction action;
    do action = animation_pass();
    while (action == LoopAction::Continue);
    return action;
}

int bounce_axis(float& position, float& direction, float step, float margin, float limit) {
    // Both tests use the position before the step; the step takes whatever direction they left.
    int contacts = 0;
    if (position + step + 42 + margin > limit) {
        direction = -1;
        ++contacts;
    }
    if (position - step < 0) {
        direction = 1;
        ++contacts;
    }
    position = position + step * direction;
    return contacts;
}

namespace {

std::int64_t axis_period(float step, float margin, float limit) {
    // From the start (0, direction 0) the first pass leads to (step, +1); the period is the
    // number of passes until that state comes back.
    float pos = 0, dir = 0;
    bounce_axis(pos, dir, step, margin, limit);
    const float first_pos = pos, first_dir = dir;
    std::int64_t n = 0;
    do {
        bounce_axis(pos, dir, step, margin, limit);
        ++n;
    } while ((pos != first_pos || dir != first_dir) && n < 1'000'000);
    return n;
}

}  // namespace

std::int64_t path_period(const ProgramState& st) {
    const std::int64_t px = axis_period(st.param_x, st.param_h, 637);
    const std::int64_t py = axis_period(st.param_y, st.param_h, st.work_bottom);
    return std::lcm(px, py);
}

void Program::step_and_stamp() {
    ProgramState& st = state_;
    const bool click = st.click_on == 1;
    int contacts = bounce_axis(st.ball_x, st.dir_x, st.param_x, st.param_h, 637);
    if (click)
        for (; contacts > 0; --contacts) play_effect(3);
    contacts = bounce_axis(st.ball_y, st.dir_y, st.param_y, st.param_h, st.work_bottom);
    if (click)
        for (; contacts > 0; --contacts) play_effect(3);

    ++st.stamped;
    const RectImage& sprite = st.ball_sprite.image();
    const int y = round_half_even(st.ball_y);
    m_.draw.put_rect(round_half_even(st.ball_x), y, sprite, PutMode::Xor);
    if (st.mirror_on == 1)
        m_.draw.put_rect(round_half_even(639 - st.ball_x - 2 * st.param_b), y, sprite,
                         PutMode::Xor);
}

LoopAction Program::animation_pass() {
    ++state_.passes;
    m_.screen.set_text_colour(7);
    step_and_stamp();
    m_.host.delay(static_cast<Ticks>(state_.tempo) * kTicksPerTempoStep);

    KeyString key = m_.keyboard.poll_key();
    if (key.empty()) return LoopAction::Continue;
    m_.keyboard.flush_key_buffer();
    for (char& c : key)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    return dispatch_key(key);
}

}  // namespace mustrina
