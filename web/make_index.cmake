# SPDX-FileCopyrightText: 2026 MUSTRINA developers
# SPDX-License-Identifier: GPL-2.0-or-later
# Writes the page: the template with the icon as a data address in place of @ICON@.
cmake_minimum_required(VERSION 3.25)
execute_process(COMMAND base64 -w0 ${ICON} OUTPUT_VARIABLE icon RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "cannot read the icon ${ICON}")
endif()
file(READ ${TEMPLATE} page)
string(REPLACE "@ICON@" "data:image/png;base64,${icon}" page "${page}")
file(WRITE ${OUTPUT}.tmp "${page}")
file(RENAME ${OUTPUT}.tmp ${OUTPUT})
