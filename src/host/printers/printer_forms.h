// SPDX-FileCopyrightText: 2026 MUSTRINA developers
// SPDX-License-Identifier: GPL-2.0-or-later
// The forms of the printer setting in one table: each form's prefix, how it is made and how the
// help texts describe it, for the window program (MUSTRINA_PRINTER) and the replay tool
// (--printer); and the setting itself, read through a getter as the window's settings are.
#pragma once

#include <array>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "platform/printer.h"

namespace mustrina {

struct PrinterForm {
    std::string_view prefix;  // what a setting of this form starts with
    std::string_view usage;   // the form as the help shows it: "file:FILE"
    // The help's description: lines of at most 47 characters, each ended by a line break.
    std::string_view description;
    // Makes the device from the setting; throws std::invalid_argument when it names nothing.
    std::unique_ptr<PrinterDevice> (*make)(const std::string& setting);
};

// In the order of the help. The device path's prefix stands for any other setting, too.
extern const std::array<PrinterForm, 5> kPrinterForms;

// The form a setting names explicitly (its prefix), or nullptr.
const PrinterForm* printer_form(std::string_view setting);

// A device for a setting: one of the forms, any other setting a device path. Nothing is opened
// or started until the first byte. Throws std::invalid_argument for a setting that names nothing
// (empty, or a form with an empty path or command).
std::unique_ptr<PrinterDevice> make_printer(const std::string& setting);

// MUSTRINA_PRINTER through `getenv` (a name to its value, or nullptr when unset), or the
// default device when it is unset or empty.
std::string printer_setting(const std::function<const char*(const char*)>& getenv);

}  // namespace mustrina
