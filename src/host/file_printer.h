// A printer that appends every byte to a file, opened at the first byte.
#pragma once

#include <cstdio>
#include <string>

#include "platform/printer.h"

namespace mustrina {

class FilePrinter final : public PrinterDevice {
public:
    explicit FilePrinter(std::string path) : path_(std::move(path)) {}
    ~FilePrinter() override;
    FilePrinter(const FilePrinter&) = delete;
    FilePrinter& operator=(const FilePrinter&) = delete;

    void send(std::string_view bytes) override;

private:
    std::string path_;
    std::FILE* file_ = nullptr;
};

}  // namespace mustrina
