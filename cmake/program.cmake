# The platform and the program above it: what every host runs, the same in every build. Needs
# MUSTRINA_ROOT, cmake/layers.cmake, the code-page-437 library and MUSTRINA_FONT_DATA (the source
# that the font converter made).
# The platform: the machine's rules, and the interface a host provides.
file(GLOB MUSTRINA_PLATFORM_SOURCES CONFIGURE_DEPENDS ${MUSTRINA_ROOT}/src/platform/*.cpp)
list(REMOVE_ITEM MUSTRINA_PLATFORM_SOURCES ${MUSTRINA_ROOT}/src/platform/cp437.cpp)
mustrina_layer_library(mustrina_platform
  SOURCES ${MUSTRINA_PLATFORM_SOURCES} ${MUSTRINA_FONT_DATA}
  LINK mustrina_cp437 SEES platform)
target_compile_definitions(mustrina_platform PUBLIC MUSTRINA_VERSION="${PROJECT_VERSION}")

# The program: the panels and the extras, and the engine above them.
mustrina_layer_library(mustrina_panels DIRS panels LINK mustrina_platform SEES platform panels)
mustrina_layer_library(mustrina_extras DIRS extras LINK mustrina_panels
  SEES platform panels extras)
mustrina_layer_library(mustrina_engine DIRS engine LINK mustrina_extras
  SEES platform panels extras engine)

# The pattern's formats above the program: the recipe of a picture, the state as JSON, a pattern
# set from outside (the tools' options, the web address) and the address itself. Every program
# and tool links them; the recipe's picture texts are the PNG writer's chunks (a header only).
add_library(mustrina_pattern STATIC
  ${MUSTRINA_ROOT}/src/pattern/pattern_setup.cpp
  ${MUSTRINA_ROOT}/src/pattern/recipe.cpp
  ${MUSTRINA_ROOT}/src/pattern/state_json.cpp
  ${MUSTRINA_ROOT}/src/pattern/web_address.cpp)
target_link_libraries(mustrina_pattern PUBLIC mustrina_engine)
mustrina_layer(mustrina_pattern platform panels extras engine host pattern)
