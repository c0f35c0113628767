// SPDX-FileCopyrightText: 2026 MUSTRINA developers
// SPDX-License-Identifier: GPL-2.0-or-later
// Printouts for today's printers: each printout set as one PDF (pdf_page.h) and delivered when it
// is complete, as a numbered page file in a folder ("pdf:FOLDER") or on the standard input of a
// program ("pdf-command:PROGRAM ARG...", such as lp), with the printer's failure numbers.
#pragma once

#include <chrono>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "host/printers/printer_devices.h"
#include "platform/printer.h"

namespace mustrina {

// Where the PDF of a printout goes.
class PdfDestination {
public:
    virtual ~PdfDestination() = default;
    // Delivers one printout's PDF whole, or throws Failure with the number of the cause and
    // leaves nothing of it behind.
    virtual void deliver(std::string_view pdf) = 0;
    virtual void attach(Host* host) { (void)host; }
    // Where the last PDF went, for people; empty when it cannot say.
    virtual std::string delivered_to() const { return {}; }
};

// Collects a printout's bytes and, when the printout ends, delivers them as one PDF. Only the
// delivery can fail, so a failure always comes at the printout's end and loses the printout as
// a whole: its retry sends the whole page again, and it is delivered once. A printout given up
// in the middle, or still unfinished when the device goes (the end of the run), is delivered as
// far as it got, as a printer would have printed the lines it had; a failure then can only be
// reported on standard error.
class PdfPrinter final : public PrinterDevice {
public:
    explicit PdfPrinter(std::unique_ptr<PdfDestination> destination);
    ~PdfPrinter() override;
    PdfPrinter(const PdfPrinter&) = delete;
    PdfPrinter& operator=(const PdfPrinter&) = delete;

    void send(std::string_view bytes) override { printout_.append(bytes); }
    void end_printout() override;
    bool abandon_printout() override;
    void attach(Host* host) override { destination_->attach(host); }
    std::string delivered_to() const override { return destination_->delivered_to(); }

private:
    void deliver_unfinished() noexcept;

    std::unique_ptr<PdfDestination> destination_;
    std::string printout_;  // the bytes of the printout in progress
};

// The name of the page file with this number: mustrina-page-001.pdf and up.
std::string pdf_page_name(int number);

// Each PDF as the first free page file in a folder, never overwriting one: it is written under a
// temporary name and renamed onto the first free name only if that name is still free
// (files/output_file.h), so that a page file is only ever seen whole. A folder that is
// missing or is not a folder is no printer (68); one that cannot be written (permissions, a
// full disk) is 57. Nothing of a failed page is left in the folder.
class PdfFolder final : public PdfDestination {
public:
    explicit PdfFolder(std::string folder) : folder_(std::move(folder)) {}
    void deliver(std::string_view pdf) override;
    std::string delivered_to() const override { return last_page_; }

private:
    std::string folder_;
    std::string last_page_;  // absolute
};

// Each PDF on the standard input of a program started for it directly (no shell), judged as a
// "command:" spooler's job: 68 when there is no such program, 57 when it stops reading early or
// ends with a status other than 0, 24 when it has not ended within the timeout. A job that
// failed is stopped, so that a late end cannot print the page beside its retry.
class PdfProgram final : public PdfDestination {
public:
    explicit PdfProgram(std::vector<std::string> words,
                        std::chrono::milliseconds timeout = kPrinterTimeout,
                        std::chrono::milliseconds grace = kSpoolerGrace)
        : job_(std::move(words), timeout, grace) {}
    void deliver(std::string_view pdf) override;
    void attach(Host* host) override { job_.attach(host); }
    std::string delivered_to() const override { return job_.delivered_to(); }

private:
    CommandPrinter job_;
};

}  // namespace mustrina
