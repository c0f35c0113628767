// SPDX-FileCopyrightText: 2026 MUSTRINA developers
// SPDX-License-Identifier: GPL-2.0-or-later
// The running program: start-up, the two re-entry points (redraw of the work area and the top of
// the animation loop), the key commands, the sound effects and the error handler's continuations,
// driven by one loop without nesting, on any host.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "engine/program_state.h"
#include "extras/error_handler.h"
#include "panels/pattern_values.h"
#include "platform/machine.h"

namespace mustrina {

enum class LoopAction { Continue, Redraw, Quit };

// What the program is busy with, for a host that offers ways in besides the keyboard (a tap
// that stands for "any key", a pattern started from outside). Only observed, never acted on.
enum class Activity {
    StartUp,  // before the intro, and between the intro and the first pass
    Intro,    // the rosettes, until a key
    Passes,   // the animation loop and the commands that do not wait
    Dialog,   // the parameter dialog takes keys field by field
    KeyWait,  // a panel, the pause or the error panel waits for any key
};

// One axis of the bounce rule: the wall tests, then one step. Returns the number of wall
// contacts (each turned the ball once and clicks once when the click is on).
int bounce_axis(float& position, float& direction, float step, float margin, float limit);

// The period of the path from a redraw: the smallest P > 0 for which the position and directions
// after pass P + 1 equal those after pass 1.
std::int64_t path_period(const ProgramState& state);

// The handler chose to go on at the top of the animation loop.
struct ResumeLoop {};

class Program;

struct ProgramOptions {
    bool intro = true;  // show the intro at start-up
    // Runs once when start-up has finished (after the intro), before the first redraw: where a
    // host's program sets a pattern that it was given from outside.
    std::function<void(Program&)> after_start_up{};
};

class Program {
public:
    Program(Machine& machine, ProgramOptions options = {});

    // The whole run, from start-up until the program ends (Escape, or the error handler).
    // Returns normally when the program has ended; host exceptions pass through.
    void run();

    // How often the two re-entry points were used (for the tools and the soak run).
    std::int64_t redraws() const { return redraws_; }
    std::int64_t loop_resumes() const { return loop_resumes_; }

    Activity activity() const { return activity_; }

    ProgramState& state() { return state_; }
    const ProgramState& state() const { return state_; }
    Machine& machine() { return m_; }

    // The seven values and the tile text, as the dialog shows them and stores them. Setting
    // them changes nothing else: the sprite is rebuilt and the work area redrawn by the caller.
    PatternValues pattern() const;
    void set_pattern(const PatternValues& values);
    // Space's rule after the dialog: with the colour switch on, the colours are remembered for
    // the switch to bring back.
    void remember_colours();
    // Key F: colour off gives Farbe I 0 and Farbe A 7; on brings back the remembered colours.
    void colour_switch();

    // --- The pieces, public for the tools and the tests.
    void start_up();                   // defaults, intro, clear, the first sprite
    void redraw_work_area();           // clears the pattern, status rows, legend; ball to (0,0)
    void build_ball_sprite();          // the sample ball and the sprite from the current values
    LoopAction animation_pass();       // one pass: steps, stamps, delay, key
    LoopAction passes_until_action();  // passes until one answers other than Continue
    void step_and_stamp();             // the bounce steps (with clicks) and the stamps of one pass
    LoopAction dispatch_key(const KeyString& key);
    void play_effect(int number);

    // The error handler with the program's error panel store and its alarm. Failure 14 ends the
    // program (throws ProgramEnd).
    ErrorResolution handle_error(int kind);

    // Runs one statement that the error handler may retry from its start (a printed line).
    void run_statement(const std::function<void()>& statement);

private:
    // Sets activity() for a scope and puts the one before back at its end, however it ends.
    class Doing {
    public:
        Doing(Program& p, Activity a) : p_(p), before_(p.activity_) { p.activity_ = a; }
        ~Doing() { p_.activity_ = before_; }
        Doing(const Doing&) = delete;
        Doing& operator=(const Doing&) = delete;

    private:
        Program& p_;
        Activity before_;
    };

    void end_program();
    void menu_switch();
    LoopAction pause();
    void draw_parameter_line();
    // The panels and the printout that the keys open.
    void show_help();
    void show_tips();
    void show_info();
    void enter_values();
    void print_values();
    void show_intro();

    Machine& m_;
    ProgramOptions options_;
    ProgramState state_;
    ImageStore error_panel_image_{kErrorPanelBytes};
    Activity activity_ = Activity::StartUp;
    std::int64_t redraws_ = 0;
    std::int64_t loop_resumes_ = 0;
};

}  // namespace mustrina
