// SPDX-FileCopyrightText: 2026 MUSTRINA developers
// SPDX-License-Identifier: GPL-2.0-or-later
#include "host/printers/pdf_printer.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <stdexcept>

#include "host/files/output_file.h"
#include "host/files/pdf_page.h"
#include "host/terminal_text.h"
#include "platform/failure.h"

namespace mustrina {

namespace {

// What a step in the folder that failed means: a folder that is not there (or has gone, or is
// something else) is a printer that is not there; anything else is a failure while writing.
ErrorKind folder_failure(const std::string& folder) {
    struct stat st {};
    if (::stat(folder.c_str(), &st) != 0) {
        const int error = errno;
        return error == ENOENT || error == ENOTDIR || error == ELOOP || error == ENAMETOOLONG
                   ? ErrorKind::DeviceUnavailable
                   : ErrorKind::DeviceIoError;
    }
    return S_ISDIR(st.st_mode) ? ErrorKind::DeviceIoError : ErrorKind::DeviceUnavailable;
}

}  // namespace

// ---- Collecting a printout.

PdfPrinter::PdfPrinter(std::unique_ptr<PdfDestination> destination)
    : destination_(std::move(destination)) {}

PdfPrinter::~PdfPrinter() {
    // Whatever host the device waited through may be gone by now.
    destination_->attach(nullptr);
    deliver_unfinished();
}

void PdfPrinter::end_printout() {
    if (printout_.empty()) return;
    // From here on the printout is lost as a whole if anything fails: the retry starts it again.
    const std::string bytes = std::move(printout_);
    printout_.clear();
    std::string pdf;
    try {
        pdf = printout_pdf(bytes);
    } catch (const std::runtime_error& e) {
        // The font is missing or cairo fails: the user sees the number, the reason goes here.
        std::fprintf(stderr, "%s: %s\n", program_invocation_short_name, one_line(e.what()).c_str());
        fail(ErrorKind::DeviceIoError);
    }
    destination_->deliver(pdf);
}

bool PdfPrinter::abandon_printout() {
    deliver_unfinished();
    return true;  // the next printout is a document of its own
}

void PdfPrinter::deliver_unfinished() noexcept {
    if (printout_.empty()) return;
    try {
        end_printout();
    } catch (const Failure& f) {
        std::fprintf(stderr, "%s: a printout left unfinished could not be printed (error %d)\n",
                     program_invocation_short_name, f.kind);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "%s: a printout left unfinished could not be printed: %s\n",
                     program_invocation_short_name, one_line(e.what()).c_str());
    } catch (...) {
        // The end of the program, asked for meanwhile: it is already under way, or the host asks
        // again at its next wait.
    }
}

// ---- Page files in a folder.

std::string pdf_page_name(int number) {
    char name[32];
    std::snprintf(name, sizeof name, "mustrina-page-%03d.pdf", number);
    return name;
}

void PdfFolder::deliver(std::string_view pdf) {
    struct stat st {};
    if (::stat(folder_.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) fail(folder_failure(folder_));
    try {
        OutputFile page = OutputFile::numbered(folder_, "mustrina-page-", ".pdf");
        page.write(pdf);
        last_page_ = page.commit();
    } catch (const OutputError&) {
        fail(folder_failure(folder_));
    }
    // The feedback names the page wherever the window was started from.
    if (!last_page_.empty() && last_page_[0] != '/') {
        char here[4096];
        if (::getcwd(here, sizeof here)) last_page_ = std::string(here) + "/" + last_page_;
    }
}

// ---- A program.

void PdfProgram::deliver(std::string_view pdf) {
    bool sent = false;
    try {
        job_.send(pdf);
        sent = true;
        job_.end_printout();
    } catch (const Failure&) {
        job_.cancel_printout();
        throw;
    } catch (...) {
        // The program is ending meanwhile (a window closed): a job that has its whole document
        // may finish in the grace time at the end; one cut short would only print a broken one.
        if (sent)
            job_.abandon_printout();
        else
            job_.cancel_printout();
        throw;
    }
}

}  // namespace mustrina
