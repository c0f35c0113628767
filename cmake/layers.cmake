# SPDX-FileCopyrightText: 2026 MUSTRINA developers
# SPDX-License-Identifier: GPL-2.0-or-later
# Set MUSTRINA_ROOT to the project folder before including this.
# One library a layer, linked one way: apps -> runners -> program (engine, panels, extras) ->
# platform <- hosts. Each library sees only the source folders of its own layer and those below
# it, through a folder of links made here, so an include that runs back up fails to build.
function(mustrina_layer target)
  set(farm ${CMAKE_BINARY_DIR}/layers/${target})
  file(MAKE_DIRECTORY ${farm})
  foreach(dir ${ARGN})
    if(NOT EXISTS ${farm}/${dir})
      file(CREATE_LINK ${MUSTRINA_ROOT}/src/${dir} ${farm}/${dir} SYMBOLIC)
    endif()
  endforeach()
  target_include_directories(${target} PUBLIC ${farm})
endfunction()

# mustrina_layer_library(NAME SOURCES files... LINK libraries... SEES folders...): the files are
# listed, each once, so that a new file joins the library its author chose.
function(mustrina_layer_library name)
  cmake_parse_arguments(L "" "" "SOURCES;LINK;SEES" ${ARGN})
  add_library(${name} STATIC ${L_SOURCES})
  target_link_libraries(${name} PUBLIC ${L_LINK})
  mustrina_layer(${name} ${L_SEES})
endfunction()
