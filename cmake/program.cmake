# SPDX-FileCopyrightText: 2026 MUSTRINA developers
# SPDX-License-Identifier: GPL-2.0-or-later
# The platform and the program above it: what every host runs, the same in every build. Needs
# MUSTRINA_ROOT, cmake/layers.cmake, the code-page-437 library and MUSTRINA_FONT_DATA (the source
# that the font converter made).
# The platform: the machine's rules, and the interface a host provides.
set(R ${MUSTRINA_ROOT}/src)
mustrina_layer_library(mustrina_platform
  SOURCES
    ${R}/platform/draw.cpp
    ${R}/platform/input.cpp
    ${R}/platform/machine.cpp
    ${R}/platform/numeric.cpp
    ${R}/platform/printer.cpp
    ${R}/platform/screen.cpp
    ${R}/platform/sound.cpp
    ${MUSTRINA_FONT_DATA}
  LINK mustrina_cp437 SEES platform)
target_compile_definitions(mustrina_platform PUBLIC MUSTRINA_VERSION="${PROJECT_VERSION}")

# The program: the panels and the extras, and the engine above them.
mustrina_layer_library(mustrina_panels
  SOURCES
    ${R}/panels/bevelled_frame.cpp
    ${R}/panels/help_panel.cpp
    ${R}/panels/info_panel.cpp
    ${R}/panels/parameter_entry.cpp
    ${R}/panels/tips_panel.cpp
  LINK mustrina_platform SEES platform panels)
mustrina_layer_library(mustrina_extras
  SOURCES ${R}/extras/error_handler.cpp ${R}/extras/intro.cpp ${R}/extras/value_list.cpp
  LINK mustrina_panels SEES platform panels extras)
mustrina_layer_library(mustrina_engine
  SOURCES
    ${R}/engine/animation.cpp
    ${R}/engine/ball_sprite.cpp
    ${R}/engine/error_calls.cpp
    ${R}/engine/extras_calls.cpp
    ${R}/engine/key_commands.cpp
    ${R}/engine/panel_calls.cpp
    ${R}/engine/program_state.cpp
    ${R}/engine/sound_effects.cpp
  LINK mustrina_extras SEES platform panels extras engine)

# The pattern's formats above the program: the recipe of a picture, the state as JSON, a pattern
# set from outside (the tools' options, the web address) and the address itself. Every program
# and tool links them; the recipe's picture texts are the PNG writer's chunks (a header only).
mustrina_layer_library(mustrina_pattern
  SOURCES
    ${R}/pattern/pattern_setup.cpp
    ${R}/pattern/recipe.cpp
    ${R}/pattern/state_json.cpp
    ${R}/pattern/web_address.cpp
  LINK mustrina_engine SEES platform panels extras engine host pattern)
