# SPDX-FileCopyrightText: 2026 MUSTRINA developers
# SPDX-License-Identifier: GPL-2.0-or-later
# The version has one home, the first line of debian/changelog ("mustrina (0.1.0) ..."), so that
# the package, every program's --version and the manual pages always agree. The package is
# native: no Debian revision, and the version must be plain numbers for project(). Included
# before project() by the native and the web build; sets mustrina_version.
set(mustrina_changelog ${CMAKE_CURRENT_LIST_DIR}/../debian/changelog)
file(STRINGS ${mustrina_changelog} mustrina_changelog_head LIMIT_COUNT 1)
if(NOT mustrina_changelog_head MATCHES "^mustrina \\(([0-9]+(\\.[0-9]+)*)\\) ")
  message(FATAL_ERROR "debian/changelog must start with \"mustrina (N.N.N) ...\", not: "
                      "${mustrina_changelog_head}")
endif()
set(mustrina_version ${CMAKE_MATCH_1})
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${mustrina_changelog})
