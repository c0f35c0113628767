# SPDX-FileCopyrightText: 2026 MUSTRINA developers
# SPDX-License-Identifier: GPL-2.0-or-later
# The real window: the SDL2 host, the program `mustrina` and its end-to-end test.
find_package(SDL2 REQUIRED)

# One file a device: the window, the audio device, the keys, the real clock, the window's
# settings, and the host that joins them.
set(MUSTRINA_SDL_HOST_SOURCES
  src/host/sdl/sdl_host.cpp
  src/host/sdl/sdl_video.cpp
  src/host/sdl/sdl_audio.cpp
  src/host/sdl/sdl_keys.cpp
  src/host/sdl/real_clock.cpp
  src/host/sdl/window_settings.cpp)

# The window's icon, made by the icon rule of the main CMakeLists.txt.
add_library(mustrina_sdl_host STATIC ${MUSTRINA_SDL_HOST_SOURCES}
            ${CMAKE_CURRENT_BINARY_DIR}/window_icon.cpp)
target_link_libraries(mustrina_sdl_host PUBLIC mustrina_host mustrina_gif SDL2::SDL2)
mustrina_layer(mustrina_sdl_host platform host)

add_executable(mustrina src/apps/mustrina_main.cpp)
target_link_libraries(mustrina PRIVATE mustrina_sdl_host mustrina_render_cli mustrina_pdf)
mustrina_layer(mustrina apps)
install(TARGETS mustrina RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})

if(MUSTRINA_TESTS)
  # The key mapping is a pure function of SDL's events; no window is opened.
  target_link_libraries(test_sdl_keys PRIVATE mustrina_sdl_host)
  target_compile_definitions(test_sdl_keys PRIVATE MUSTRINA_HAVE_SDL_HOST=1)
  mustrina_test(test_window_settings LINK mustrina_sdl_host)
endif()

if(MUSTRINA_TESTS AND MUSTRINA_E2E)
  # Xvfb, the real window, keys from xdotool, screenshots against mustrina-render and the disk
  # audio driver's samples. Skips (77) where Xvfb, xdotool, x11-utils or ImageMagick is missing.
  add_test(NAME e2e_window
    COMMAND ${CMAKE_CURRENT_SOURCE_DIR}/tests/e2e/window_e2e.sh
            $<TARGET_FILE:mustrina> $<TARGET_FILE:mustrina-render>
            ${CMAKE_CURRENT_BINARY_DIR}/mustrina.png)
  set_tests_properties(e2e_window PROPERTIES SKIP_RETURN_CODE 77 TIMEOUT 120)
  # A window recording into a 64 KiB tmpfs that fills; skips (77) where no tmpfs can be mounted.
  add_test(NAME e2e_full_disk
    COMMAND ${CMAKE_CURRENT_SOURCE_DIR}/tests/e2e/full_disk_e2e.sh $<TARGET_FILE:mustrina>)
  set_tests_properties(e2e_full_disk PROPERTIES SKIP_RETURN_CODE 77 TIMEOUT 120)
endif()
