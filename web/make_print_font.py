#!/usr/bin/python3
# SPDX-FileCopyrightText: 2026 MUSTRINA developers
# SPDX-License-Identifier: GPL-2.0-or-later
# Writes the printout's web font: Unifont's OpenType font cut down to the characters that code
# page 437 prints (blank to byte 255), as WOFF2, so that a page saved as PDF keeps its text.
# Usage: make_print_font.py UNIFONT.otf OUTPUT.woff2
import os
import sys

from fontTools import subset

source, output = sys.argv[1], sys.argv[2]
# Bytes 32..126 are ASCII; Python's cp437 codec gives the rest as the PC shows them.
characters = {ord(bytes([b]).decode('cp437')) for b in range(32, 256)}
characters.add(0x2302)  # byte 127, the house
options = subset.Options()
options.flavor = 'woff2'
options.layout_features = []
options.name_IDs = ['*']
options.notdef_outline = True
options.hinting = False
# Unifont sets range bits that this fontTools does not know; they are kept as they are.
options.prune_unicode_ranges = False
font = subset.load_font(source, options)
cutter = subset.Subsetter(options)
cutter.populate(unicodes=sorted(characters))
cutter.subset(font)
subset.save_font(font, output + '.tmp', options)
os.replace(output + '.tmp', output)
