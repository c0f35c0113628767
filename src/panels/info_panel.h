// SPDX-FileCopyrightText: 2026 MUSTRINA developers
// SPDX-License-Identifier: GPL-2.0-or-later
// The info panel of key I: where to send questions and requests, a heading and the three contact
// lines of the settings, in a framed panel over the work area. Waits for one key, then puts back
// every pixel it covered, the text cursor and text colour 7.
#pragma once

#include <string>
#include <string_view>

#include "platform/machine.h"

namespace mustrina {

// The panel's three contact lines: a setting of this program (UTF-8 here; the panel converts to
// code page 437). The defaults are fictitious.
struct InfoContact {
    std::string name = "Erika Mustermann";
    std::string street = "Musterweg 12";
    std::string town = "12345 Musterstadt, Deutschland";  // postcode with town and country
};
const InfoContact& info_contact();

void show_info_panel(Machine& m);

// A contact line as the panel shows it, in code page 437: seven blanks, the text cut to at most
// `max_text` characters, and blanks up to 43 characters.
std::string contact_line(std::string_view utf8_text, std::size_t max_text);

}  // namespace mustrina
