// SPDX-FileCopyrightText: 2026 MUSTRINA developers
// SPDX-License-Identifier: GPL-2.0-or-later
// The printers that send the bytes as they are: a printer device (the parallel port by
// default), a file appended to, a program started for each printout (a spooler); each failure
// carries the number of its cause. Also a fault injector. The forms of the setting that choose
// one, the PDF printers' included, are in printer_forms.h.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/failure.h"
#include "platform/printer.h"

namespace mustrina {

inline constexpr const char* kDefaultPrinter = "/dev/lp0";
// A printer that makes no progress for this long (takes no byte, does not open, a spooler that
// does not end) is not ready (24).
inline constexpr std::chrono::milliseconds kPrinterTimeout{10'000};
// At the end of the run a spooler still at work has this long to finish before it is stopped.
inline constexpr std::chrono::milliseconds kSpoolerGrace{3'000};

// The failure that a parallel port's status byte (LPGETSTATUS) reports, in the order asked:
// out of paper 27, off line 24, error 25; none when the printer is ready.
std::optional<ErrorKind> printer_status_failure(int status);

// The words of a printer command, split at blanks and tabs: the program and its arguments, as
// they are given to it (no shell, no quoting).
std::vector<std::string> split_command_words(std::string_view text);

// What the three have in common: waiting in real time, in short steps through the host, so
// that a window stays alive while the printer keeps the program waiting.
// Each holds a descriptor or a process of its own: none is copied.
class WaitingPrinter : public PrinterDevice {
public:
    WaitingPrinter(const WaitingPrinter&) = delete;
    WaitingPrinter& operator=(const WaitingPrinter&) = delete;
    void attach(Host* host) final { host_ = host; }

protected:
    using Clock = std::chrono::steady_clock;
    explicit WaitingPrinter(std::chrono::milliseconds timeout) : timeout_(timeout) {}

    // Tells the person through the host, if there is one (see Host::device_notice).
    void notice(const std::string& message);

    // One short wait for `fd` to be ready for `events` (fd < 0: a pause), ending by `deadline`.
    void wait_a_little(int fd, short events, Clock::time_point deadline,
                       std::chrono::milliseconds longest = std::chrono::milliseconds(10));
    Clock::time_point deadline() const { return Clock::now() + timeout_; }
    // One attempt to write the rest of `bytes`, from `done` on, to `fd`: true when it took some
    // (`done` and `until`, the deadline, move on) or was interrupted, so that the caller tries
    // again; otherwise false with `error` (0 when nothing was taken without an error).
    static bool write_some(int fd, std::string_view bytes, std::size_t& done,
                           Clock::time_point& until, int& error, std::chrono::milliseconds timeout);

    std::chrono::milliseconds timeout_;

private:
protected:
    Host* host_ = nullptr;
};

// A path opened, without blocking, at a printout's first byte and closed after its form feed,
// so that every printout finds the path as it is then: a printer device or a file. A FIFO that
// nobody reads yet is waited for; no reader within the timeout is 24, and so is a write that
// makes no progress for the timeout.
class PathPrinter : public WaitingPrinter {
public:
    ~PathPrinter() override;

    void send(std::string_view bytes) final;
    void end_printout() final;
    bool abandon_printout() final;
    std::string delivered_to() const final;

protected:
    PathPrinter(std::string path, int open_flags, std::chrono::milliseconds timeout);

    // Called before every write; throws Failure when the device reports a condition.
    virtual void check_ready(int fd) { (void)fd; }
    // The failure for a write that failed with this errno (the stream is closed with it).
    virtual ErrorKind write_failure(int fd, int error) = 0;
    // Called whenever the path has been opened.
    virtual void opened() {}

private:
    int open_path();
    void close_path();

    std::string path_;
    int open_flags_;
    int fd_ = -1;
};

// A printer device such as /dev/lp0 or /dev/usb/lp0. Where the device answers the parallel
// port's status query, that status is read before every byte: out of paper 27, off line 24,
// error 25.
class DevicePrinter final : public PathPrinter {
public:
    explicit DevicePrinter(std::string path, std::chrono::milliseconds timeout = kPrinterTimeout);

private:
    void check_ready(int fd) override;
    ErrorKind write_failure(int fd, int error) override;
    void opened() override { has_status_ = true; }

    bool has_status_ = true;  // until the device says it has none
};

// A file that every printout is appended to, created at need.
class AppendFilePrinter final : public PathPrinter {
public:
    explicit AppendFilePrinter(std::string path,
                               std::chrono::milliseconds timeout = kPrinterTimeout);

private:
    ErrorKind write_failure(int fd, int error) override;
};

// A program started directly (no shell) for each printout, at its first byte, reading the
// printout on its standard input: a spooler. The input is closed when the printout is complete;
// the job has succeeded when the program has read every byte and ended with status 0. Otherwise
// the printout fails as a whole: 57 when the program ended early or with another status, 24
// when it has not ended within the timeout (it is then stopped). At the end of the run a
// program still at work gets the grace time, then is stopped.
class CommandPrinter final : public WaitingPrinter {
public:
    explicit CommandPrinter(std::vector<std::string> words,
                            std::chrono::milliseconds timeout = kPrinterTimeout,
                            std::chrono::milliseconds grace = kSpoolerGrace);
    ~CommandPrinter() override;

    void send(std::string_view bytes) override;
    void end_printout() override;
    bool abandon_printout() override;
    std::string delivered_to() const override { return words_.empty() ? "" : words_[0]; }
    // The printout is lost as a whole: its program is stopped, so that what it was sent cannot
    // come out beside the printout sent again.
    void cancel_printout();

private:
    void start_job();
    // Whether the job's program has ended (its status is kept).
    bool job_ended();
    void close_job();
    void reap_stragglers();

    std::vector<std::string> words_;
    std::chrono::milliseconds grace_;
    // The job of the printout in progress.
    pid_t child_ = -1;
    int input_ = -1;      // the writing end of the program's standard input
    int unread_ = -1;     // a reading end kept here, to see what the program left unread
    bool ended_ = false;  // its program has ended, with status_
    bool lost_ = false;   // bytes of it were dropped: the program had stopped taking them
    int status_ = 0;
    // Programs of jobs given up that may still be running.
    std::vector<pid_t> stragglers_;
};

// One injected failure: the number, and the offset in the run's printer output of the byte
// that fails (once).
struct PrinterFault {
    int number = 0;
    std::int64_t byte = 0;
};

// "NUMBER@BYTE", NUMBER one of the printer failures 24, 25, 27, 57, 68 and BYTE >= 0.
// Throws std::invalid_argument with a message.
PrinterFault parse_printer_fault(std::string_view text);

// Passes the bytes to another device, failing once for each fault when the byte at its offset
// is about to go out. Faults at the same offset fire one after another, one per attempt.
class FaultyPrinter final : public PrinterDevice {
public:
    FaultyPrinter(PrinterDevice& inner, std::vector<PrinterFault> faults);
    void send(std::string_view bytes) override;
    void end_printout() override { inner_.end_printout(); }
    bool abandon_printout() override { return inner_.abandon_printout(); }
    void attach(Host* host) override { inner_.attach(host); }
    std::string delivered_to() const override { return inner_.delivered_to(); }
    std::int64_t bytes_sent() const { return sent_; }

private:
    PrinterDevice& inner_;
    std::vector<PrinterFault> faults_;  // the ones still to fire, in the order given
    std::int64_t sent_ = 0;
};

// The printer as the person names it in MUSTRINA_PRINTER, with paths made absolute: "/dev/lp0",
// "file:/home/a/out.txt", "command:lp -o raw", "pdf:/home/a/Documents".
std::string printer_in_words(const std::string& setting);

// The words for a printer failure: which printer, the number and its cause, and that
// MUSTRINA_PRINTER chooses another printer.
std::string printer_failure_notice(const std::string& setting, int number);

// Tells the host what becomes of each printout of another device: "printed to WHERE" when it is
// complete, and which printer failed with which number (the failure goes on to the program).
class ReportingPrinter final : public PrinterDevice {
public:
    ReportingPrinter(std::unique_ptr<PrinterDevice> inner, std::string setting)
        : inner_(std::move(inner)), setting_(std::move(setting)) {}
    void send(std::string_view bytes) override;
    void end_printout() override;
    bool abandon_printout() override { return inner_->abandon_printout(); }
    void attach(Host* host) override;
    std::string delivered_to() const override { return inner_->delivered_to(); }

private:
    void failed(const Failure& f);

    std::unique_ptr<PrinterDevice> inner_;
    std::string setting_;
    Host* host_ = nullptr;
};

}  // namespace mustrina
