// The printer channel: bytes to a line printer, unchanged, with the channel's column count and
// its 80-column width rule. Where the bytes go is a PrinterDevice that the host provides; a byte
// that the device cannot take fails with the number of its cause (24, 25, 27, 57 or 68).
#pragma once

#include <cstddef>
#include <string_view>

namespace mustrina {

class PrinterDevice {
public:
    virtual ~PrinterDevice() = default;
    // Sends the bytes in order; throws Failure at the first byte that cannot be sent, after the
    // bytes before it have gone out.
    virtual void send(std::string_view bytes) = 0;
};

// A printer that is not there: every byte fails with 68 (device unavailable).
class MissingPrinter final : public PrinterDevice {
public:
    void send(std::string_view bytes) override;
};

class PrinterChannel {
public:
    explicit PrinterChannel(PrinterDevice& device) : device_(&device) {}

    void printer_print(std::string_view bytes);  // no line end
    void printer_line(std::string_view bytes);   // then 13, 10

    int column() const { return column_; }  // bytes sent since the last line end

    static constexpr int kWidth = 80;

private:
    void send_item(std::string_view bytes);
    void send(std::string_view bytes);

    PrinterDevice* device_;
    int column_ = 0;
};

}  // namespace mustrina
