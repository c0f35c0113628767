// SPDX-FileCopyrightText: 2026 MUSTRINA developers
// SPDX-License-Identifier: GPL-2.0-or-later
// The printer channel: bytes to a line printer, unchanged, with the channel's column count and
// its 80-column width rule. Where the bytes go is a PrinterDevice that the host provides; a byte
// that the device cannot take fails with the number of its cause (24, 25, 27, 57 or 68).
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace mustrina {

class Host;

class PrinterDevice {
public:
    virtual ~PrinterDevice() = default;
    // Sends the bytes in order; throws Failure at the first byte that cannot be sent, after the
    // bytes before it have gone out.
    virtual void send(std::string_view bytes) = 0;
    // The printout's last byte has been sent. A device that prints each printout as one job
    // finishes the job here and throws Failure when the job failed: then the printout is lost
    // as a whole, and the next byte starts a new job.
    virtual void end_printout() {}
    // The rest of the printout is given up. Returns true when the next printout goes out on a
    // stream of its own (a new job), so that a line left unfinished here does not carry over.
    virtual bool abandon_printout() { return false; }
    // Where the last complete printout went, for people ("/dev/lp0", a page file's path, "lp");
    // empty when the device cannot say.
    virtual std::string delivered_to() const { return {}; }
    // The host through which the device waits in real time (none: it just sleeps).
    virtual void attach(Host* host) { (void)host; }
};

// A printer that is not there: every byte fails with 68 (device unavailable).
class MissingPrinter final : public PrinterDevice {
public:
    void send(std::string_view bytes) override;
};

class PrinterChannel {
public:
    explicit PrinterChannel(PrinterDevice& device) : device_(&device) {}
    PrinterDevice& device() const { return *device_; }

    void printer_print(std::string_view bytes);  // no line end
    void printer_line(std::string_view bytes);   // then 13, 10

    // The printout is complete: the device finishes it (and may fail, losing it as a whole).
    void end_printout() { device_->end_printout(); }
    // The rest of the printout is given up.
    void abandon_printout();

    // Bytes sent since the last line feed: a carriage return alone does not end a line.
    int column() const { return column_; }

    static constexpr int kWidth = 80;

private:
    void send_item(std::string_view bytes);
    void send(std::string_view bytes);

    PrinterDevice* device_;
    int column_ = 0;
};

}  // namespace mustrina
