#include "host/file_printer.h"

#include <cerrno>

#include "platform/failure.h"

namespace mustrina {

FilePrinter::~FilePrinter() {
    if (file_) std::fclose(file_);
}

void FilePrinter::send(std::string_view bytes) {
    if (bytes.empty()) return;
    if (!file_) {
        file_ = std::fopen(path_.c_str(), "ab");
        if (!file_) fail(errno == ENOENT || errno == ENOTDIR ? ErrorKind::DeviceUnavailable
                                                             : ErrorKind::DeviceIoError);
        // Unbuffered: what the program has sent is in the file, also when a later byte fails.
        std::setvbuf(file_, nullptr, _IONBF, 0);
    }
    if (std::fwrite(bytes.data(), 1, bytes.size(), file_) != bytes.size()) {
        std::clearerr(file_);
        fail(ErrorKind::DeviceIoError);
    }
}

}  // namespace mustrina
