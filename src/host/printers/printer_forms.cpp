// SPDX-FileCopyrightText: 2026 MUSTRINA developers
// SPDX-License-Identifier: GPL-2.0-or-later
#include "host/printers/printer_forms.h"

#include <stdexcept>

#include "host/printers/pdf_printer.h"
#include "host/printers/printer_devices.h"

namespace mustrina {

namespace {

// The rest of a setting after its prefix, which must name something.
std::string rest(const std::string& setting, std::string_view prefix, const char* what) {
    // The prefix must really start the setting: "file:/tmp/out" with "file:" leaves "/tmp/out".
    // The table lookup ensures this as long as each maker's literal equals the prefix in its own
    // row.
    std::string r = setting.substr(prefix.size());
    if (r.empty())
        throw std::invalid_argument("printer '" + std::string(prefix) + "' names no " + what);
    return r;
}

std::vector<std::string> command_words(const std::string& setting, std::string_view prefix) {
    // The view borrows from the setting, but the words are strings of their own.
    std::vector<std::string> words =
        split_command_words(std::string_view(setting).substr(prefix.size()));
    if (words.empty())
        throw std::invalid_argument("printer '" + std::string(prefix) + "' names no program");
    return words;
}

std::unique_ptr<PrinterDevice> make_file(const std::string& s) {
    return std::make_unique<AppendFilePrinter>(rest(s, "file:", "file"));
}

// Takes the setting whole, so "/dev/lp0" keeps its "/dev/". It serves both its table row and the
// fallback in make_printer; an empty setting, which matches no prefix, arrives by the fallback.
std::unique_ptr<PrinterDevice> make_device(const std::string& s) {
    if (s.empty())
        throw std::invalid_argument(
            "the printer setting is empty: give a device path, file:PATH or command:PROGRAM");
    return std::make_unique<DevicePrinter>(s);
}

std::unique_ptr<PrinterDevice> make_command(const std::string& s) {
    return std::make_unique<CommandPrinter>(command_words(s, "command:"));
}

std::unique_ptr<PrinterDevice> make_pdf_folder(const std::string& s) {
    return std::make_unique<PdfPrinter>(std::make_unique<PdfFolder>(rest(s, "pdf:", "folder")));
}

std::unique_ptr<PrinterDevice> make_pdf_command(const std::string& s) {
    return std::make_unique<PdfPrinter>(
        std::make_unique<PdfProgram>(command_words(s, "pdf-command:")));
}

}  // namespace

// No prefix here begins another, so a setting matches at most one row: "pdf-command:lp" fails
// "pdf:" at its fourth character. A new prefix should keep this, since the lookup takes the first
// match.
const std::array<PrinterForm, 5> kPrinterForms{{
    {"file:", "file:FILE", "appended to the file\n", make_file},
    {"/dev/", "/dev/...", "a printer device, such as /dev/lp0 or /dev/usb/lp0\n", make_device},
    {"command:", "command:PROGRAM ARG...",
     "the standard input of that program, started\n"
     "without a shell (words split at blanks), once\n"
     "for each printout\n",
     make_command},
    {"pdf:", "pdf:FOLDER",
     "each printout as a PDF page file in FOLDER,\n"
     "mustrina-page-001.pdf and up, never overwriting\n",
     make_pdf_folder},
    {"pdf-command:", "pdf-command:PROGRAM ARG...",
     "each printout as a PDF on the standard input of\n"
     "that program, started as for command: (for\n"
     "example pdf-command:lp)\n",
     make_pdf_command},
}};

// The match is exact in case, and the result points into the static table, so the caller must not
// free it.
const PrinterForm* printer_form(std::string_view setting) {
    for (const PrinterForm& form : kPrinterForms)
        if (setting.starts_with(form.prefix)) return &form;
    return nullptr;
}

std::unique_ptr<PrinterDevice> make_printer(const std::string& setting) {
    const PrinterForm* form = printer_form(setting);
    // A mistyped prefix is not rejected here: "flie:x" matches no row and becomes a device path.
    return form ? form->make(setting) : make_device(setting);
}

std::string printer_setting(const std::function<const char*(const char*)>& getenv) {
    const char* value = getenv("MUSTRINA_PRINTER");
    // The null test must come before the dereference. The value is copied, so the result does not
    // depend on the environment's storage.
    return value && *value ? std::string(value) : std::string(kDefaultPrinter);
}

}  // namespace mustrina
