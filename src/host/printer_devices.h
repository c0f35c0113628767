// Where the printer's bytes go on this machine, named by one setting: a printer device (the
// parallel port by default), "file:PATH" (appended to) or "command:PROGRAM ARG..." (a spooler's
// standard input); each failure carries the number of its cause. Also a fault injector.
#pragma once

#include <chrono>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <sys/types.h>
#include <vector>

#include "platform/failure.h"
#include "platform/printer.h"

namespace mustrina {

inline constexpr const char* kDefaultPrinter = "/dev/lp0";
// A printer that takes no byte for this long is not ready (24).
inline constexpr std::chrono::milliseconds kPrinterTimeout{10'000};

// The setting MUSTRINA_PRINTER, or the default when it is unset or empty.
std::string printer_setting_from_environment();

// A device for a setting: "file:PATH", "command:PROGRAM ARG..." or a device path. Nothing is
// opened or started until the first byte. Throws std::invalid_argument for a setting that names
// nothing (an empty path or command).
std::unique_ptr<PrinterDevice> make_printer(const std::string& setting);

// The common part of the three: bytes written to a file descriptor, a byte at a time as the
// channel hands them over, opened at the first byte and again after a failure that lost it.
class DescriptorPrinter : public PrinterDevice {
public:
    ~DescriptorPrinter() override;
    DescriptorPrinter(const DescriptorPrinter&) = delete;
    DescriptorPrinter& operator=(const DescriptorPrinter&) = delete;

    void send(std::string_view bytes) final;

protected:
    explicit DescriptorPrinter(std::chrono::milliseconds timeout) : timeout_(timeout) {}

    // Returns the open descriptor or throws Failure.
    virtual int open_stream() = 0;
    // Called before every write; throws Failure when the device reports a condition.
    virtual void check_ready(int fd) { (void)fd; }
    // The failure for a write that failed with this errno; whether the stream is lost with it.
    virtual ErrorKind write_failure(int fd, int error, bool& lost) = 0;
    virtual void close_stream(int fd);
    // Call from the destructor of a class that overrides close_stream.
    void close_now();

private:
    std::chrono::milliseconds timeout_;
    int fd_ = -1;
};

// A printer device such as /dev/lp0 or /dev/usb/lp0. Opened without blocking; a write that
// makes no progress for the timeout fails with 24. Where the device answers the parallel port's
// status query, that status is read before every byte: out of paper 27, off line 24, error 25.
class DevicePrinter final : public DescriptorPrinter {
public:
    explicit DevicePrinter(std::string path, std::chrono::milliseconds timeout = kPrinterTimeout);
    ~DevicePrinter() override;

private:
    int open_stream() override;
    void check_ready(int fd) override;
    ErrorKind write_failure(int fd, int error, bool& lost) override;

    std::string path_;
    bool has_status_ = true;  // until the device says it has none
};

// A file that every byte is appended to, created at the first byte.
class AppendFilePrinter final : public DescriptorPrinter {
public:
    explicit AppendFilePrinter(std::string path);
    ~AppendFilePrinter() override;

private:
    int open_stream() override;
    ErrorKind write_failure(int fd, int error, bool& lost) override;

    std::string path_;
};

// A program started directly (no shell) at the first byte, reading the bytes on its standard
// input: a spooler. Its input is closed and the program waited for at the end of the run, or
// when it stops reading early (57), so that a retry starts it afresh.
class CommandPrinter final : public DescriptorPrinter {
public:
    explicit CommandPrinter(std::vector<std::string> words,
                            std::chrono::milliseconds timeout = kPrinterTimeout);
    ~CommandPrinter() override;

private:
    int open_stream() override;
    ErrorKind write_failure(int fd, int error, bool& lost) override;
    void close_stream(int fd) override;

    std::vector<std::string> words_;
    pid_t child_ = -1;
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
    std::int64_t bytes_sent() const { return sent_; }

private:
    PrinterDevice& inner_;
    std::vector<PrinterFault> faults_;  // the ones still to fire, in the order given
    std::int64_t sent_ = 0;
};

}  // namespace mustrina
