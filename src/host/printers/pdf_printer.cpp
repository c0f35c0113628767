#include "host/printers/pdf_printer.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <stdexcept>

#include "host/files/pdf_page.h"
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

bool write_all(int fd, std::string_view bytes) {
    while (!bytes.empty()) {
        const ssize_t n = ::write(fd, bytes.data(), bytes.size());
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        bytes.remove_prefix(static_cast<std::size_t>(n));
    }
    return true;
}

int create_new(const std::string& path) {
    int fd;
    do fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    while (fd < 0 && errno == EINTR);
    return fd;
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
        std::fprintf(stderr, "%s: %s\n", program_invocation_short_name, e.what());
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
                     program_invocation_short_name, e.what());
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

std::string PdfFolder::write_temporary(std::string_view pdf) {
    // A name of this process's own, hidden and not ending in .pdf, so that whatever watches the
    // folder for pages does not take it for one.
    for (;;) {
        const std::string temp = folder_ + "/.mustrina-page-" + std::to_string(::getpid()) + "-" +
                                 std::to_string(++temporaries_) + ".tmp";
        const int fd = create_new(temp);
        if (fd < 0 && errno == EEXIST) continue;
        if (fd < 0) fail(folder_failure(folder_));
        const bool written = write_all(fd, pdf);
        // A file system that writes back late reports its failure at the close.
        if (::close(fd) != 0 || !written) {
            const ErrorKind kind = folder_failure(folder_);
            ::unlink(temp.c_str());
            fail(kind);
        }
        return temp;
    }
}

void PdfFolder::deliver(std::string_view pdf) {
    struct stat st {};
    if (::stat(folder_.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) fail(folder_failure(folder_));
    const std::string temp = write_temporary(pdf);
    for (int number = 1;; ++number) {
        const std::string page = folder_ + "/" + pdf_page_name(number);
        const int fd = create_new(page);
        if (fd < 0 && errno == EEXIST) continue;  // never overwritten
        if (fd < 0) {
            const ErrorKind kind = folder_failure(folder_);
            ::unlink(temp.c_str());
            fail(kind);
        }
        ::close(fd);
        // The claimed name gets the whole page at once.
        if (::rename(temp.c_str(), page.c_str()) != 0) {
            const ErrorKind kind = folder_failure(folder_);
            ::unlink(temp.c_str());
            ::unlink(page.c_str());
            fail(kind);
        }
        return;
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
