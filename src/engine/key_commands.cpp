// SPDX-FileCopyrightText: 2026 MUSTRINA developers
// SPDX-License-Identifier: GPL-2.0-or-later
#include <cmath>
#include <string>

#include "engine/program.h"
#include "platform/numeric.h"

namespace mustrina {

namespace {

// Turns one key from the animation loop into an action. dispatch_key compares the key, whose
// letters animation_pass has already made upper case, and its answer either lets the passes go on
// or sends the driver loop in run() to a redraw or the end. Commands that change values shown by
// the ball rebuild the sprite before they answer Redraw. The menu and colour switches are 0/1
// flags in the shared state, which also holds what they need to undo themselves.
const KeyString kCursorDown = extended_key(80);  // NUL "P"
const KeyString kCursorUp = extended_key(72);    // NUL "H"
const KeyString kF1 = extended_key(59);          // NUL ";"

}  // namespace

LoopAction Program::dispatch_key(const KeyString& key) {
    ProgramState& st = state_;
    if (key == "\x1b") return LoopAction::Quit;
    if (key == "\b") return LoopAction::Redraw;
    if (key == kCursorDown) {
        // The tempo sets the delay of each pass, so a higher value is slower. The step grows with
        // it: 30 becomes 33, and Up leads back to 30. Near a multiple of 15 the two differ: 14
        // goes up to 15, but 15 comes down to 13.
        st.tempo = st.tempo + 1 + std::floor(st.tempo / 15);
        if (st.tempo > kTempoMax) {
            st.tempo = kTempoMax;
            m_.sound.play_tune("mb l64 n41");
        }
        return LoopAction::Continue;
    }
    if (key == kCursorUp) {
        st.tempo = st.tempo - 1 - std::floor(st.tempo / 15);
        if (st.tempo < kTempoMin) {
            st.tempo = kTempoMin;
            m_.sound.play_tune("mb l64 n44");
        }
        return LoopAction::Continue;
    }
    if (key == kF1) {
        show_help();
        return LoopAction::Continue;
    }
    if (key == "M") {
        menu_switch();
        return LoopAction::Continue;
    }
    if (key == "D") {
        print_values();
        return LoopAction::Continue;
    }
    if (key == "F") {
        colour_switch();
        // The switch changes only the colour numbers; the sprite holds finished pixels and has to
        // be painted again.
        build_ball_sprite();
        return LoopAction::Redraw;
    }
    if (key == "P") return pause();
    if (key == "K") {
        st.click_on = 1 - st.click_on;
        return LoopAction::Continue;
    }
    if (key == "T") {
        if (st.menu_hidden != 0) return LoopAction::Continue;
        show_tips();
        enter_values();
        build_ball_sprite();
        return LoopAction::Redraw;
    }
    if (key == " ") {
        if (st.menu_hidden == 0) {
            enter_values();
            build_ball_sprite();
        }
        // Runs after the dialog so that newly entered colours are the ones remembered.
        remember_colours();
        return LoopAction::Redraw;
    }
    if (key == "I") {
        play_effect(4);
        show_info();
        return LoopAction::Continue;
    }
    if (key == "S") {
        st.mirror_on = 1 - st.mirror_on;
        return LoopAction::Redraw;
    }
    play_effect(1);
    return LoopAction::Continue;
}

void Program::menu_switch() {
    ProgramState& st = state_;
    st.menu_hidden = 1 - st.menu_hidden;
    if (st.menu_hidden == 1) {
        // Saved before the box is blanked, because the next M puts these pixels back.
        m_.draw.save_rect(0, 382, 639, 479, st.menu_strip);
        m_.draw.fill_box(0, 382, 639, 479, 0);
        m_.screen.set_cursor(30, 2);
        m_.screen.set_text_colour(7);
        draw_parameter_line();
    } else if (st.menu_hidden == 0) {
        m_.draw.put_rect(0, 382, st.menu_strip.image(), PutMode::Pset);
        st.menu_strip.clear();
    }
}

void Program::draw_parameter_line() {
    const ProgramState& st = state_;
    struct Item {
        const char* label;
        float value;
    };
    const Item items[] = {{"X", st.param_x},  {"Y", st.param_y},  {"H", st.param_h},
                          {"I", st.colour_i}, {"A", st.colour_a}, {"B", st.param_b},
                          {"S ", st.param_s}};
    const std::string gap(5, ' ');
    std::size_t length = 0;
    for (const Item& item : items)
        length += std::string(item.label).size() + number_text(item.value).size() + 1 + gap.size();
    // The line belongs to row 30, columns 2-80: it must never reach the end of the row, where
    // the next item would scroll the screen. With six or seven two-digit values it is one or
    // two characters too long; the two blanks before the name give way.
    std::string tail = "  MUSTRINA";
    const std::size_t room = kTextCols - 1;
    // Cuts only the overshoot, two characters at most, so that the name stays whole: a length of
    // 70 plus the tail's 10 is one over 79, and one blank goes.
    if (length + tail.size() > room)
        tail.erase(0, std::min<std::size_t>(2, length + tail.size() - room));

    Screen& s = m_.screen;
    for (const Item& item : items) {
        s.print_text(item.label);
        s.print_number(item.value);
        s.print_text(gap);
    }
    s.print_text(tail);
}

PatternValues Program::pattern() const {
    const ProgramState& st = state_;
    return {st.param_x,  st.param_y, st.param_h, st.colour_i,
            st.colour_a, st.param_b, st.param_s, st.tile_text};
}

void Program::set_pattern(const PatternValues& v) {
    ProgramState& st = state_;
    st.param_x = v.x;
    st.param_y = v.y;
    st.param_h = v.h;
    st.colour_i = v.i;
    st.colour_a = v.a;
    st.param_b = v.b;
    st.param_s = v.s;
    st.tile_text = v.tile_text;
}

void Program::remember_colours() {
    // While the switch is off, the current colours may be its own 0 and 7; storing them would lose
    // the pair it has to bring back.
    if (state_.colour_off != 0) return;
    state_.saved_i = state_.colour_i;
    state_.saved_a = state_.colour_a;
}

void Program::colour_switch() {
    ProgramState& st = state_;
    st.colour_off = 1 - st.colour_off;
    if (st.colour_off == 1) {
        st.colour_i = 0;
        st.colour_a = 7;
    }
    if (st.colour_off == 0) {
        st.colour_i = st.saved_i;
        st.colour_a = st.saved_a;
    }
}

LoopAction Program::pause() {
    std::string key;
    {
        // The scope ends with the wait, so that activity() is restored before the dialog sets its
        // own.
        const Doing doing(*this, Activity::KeyWait);
        key = m_.keyboard.wait_key();
    }
    // The key that ends the pause is used up here and never reaches dispatch_key: even Escape only
    // resumes the animation.
    if (key == " " && state_.menu_hidden == 0) {
        enter_values();
        build_ball_sprite();
        return LoopAction::Redraw;
    }
    return LoopAction::Continue;
}

}  // namespace mustrina
