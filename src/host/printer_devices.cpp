#include "host/printer_devices.h"

#include <cerrno>
#include <charconv>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <linux/lp.h>
#include <poll.h>
#include <pthread.h>
#include <spawn.h>
#include <stdexcept>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

extern char** environ;

namespace mustrina {

namespace {

using Clock = std::chrono::steady_clock;

// Opening failed: the printer is not there (or not to be had by us), or something else broke.
ErrorKind open_failure(int error) {
    switch (error) {
        case ENOENT: case ENOTDIR: case ENXIO: case ENODEV: case EACCES: case EPERM:
        case EROFS: case EBUSY: case EISDIR: case ELOOP: case ENAMETOOLONG:
            return ErrorKind::DeviceUnavailable;
        default:
            return ErrorKind::DeviceIoError;
    }
}

// A write with SIGPIPE held back: a reader that has gone away is a failure number, not the end
// of the program.
ssize_t write_without_sigpipe(int fd, const char* data, std::size_t size, int& error) {
    sigset_t pipe_set, old;
    sigemptyset(&pipe_set);
    sigaddset(&pipe_set, SIGPIPE);
    pthread_sigmask(SIG_BLOCK, &pipe_set, &old);
    const ssize_t n = ::write(fd, data, size);
    error = errno;
    if (n < 0 && error == EPIPE && !sigismember(&old, SIGPIPE)) {
        sigset_t pending;
        sigpending(&pending);
        if (sigismember(&pending, SIGPIPE)) {
            const timespec zero{0, 0};
            sigtimedwait(&pipe_set, nullptr, &zero);
        }
    }
    pthread_sigmask(SIG_SETMASK, &old, nullptr);
    return n;
}

std::vector<std::string> split_words(std::string_view text) {
    std::vector<std::string> words;
    std::size_t i = 0;
    while (i < text.size()) {
        while (i < text.size() && (text[i] == ' ' || text[i] == '\t')) ++i;
        std::size_t j = i;
        while (j < text.size() && text[j] != ' ' && text[j] != '\t') ++j;
        if (j > i) words.emplace_back(text.substr(i, j - i));
        i = j;
    }
    return words;
}

}  // namespace

std::string printer_setting_from_environment() {
    const char* value = std::getenv("MUSTRINA_PRINTER");
    return value && *value ? std::string(value) : std::string(kDefaultPrinter);
}

std::unique_ptr<PrinterDevice> make_printer(const std::string& setting) {
    const std::string_view s = setting;
    if (s.starts_with("file:")) {
        const std::string path(s.substr(5));
        if (path.empty()) throw std::invalid_argument("printer 'file:' names no file");
        return std::make_unique<AppendFilePrinter>(path);
    }
    if (s.starts_with("command:")) {
        std::vector<std::string> words = split_words(s.substr(8));
        if (words.empty()) throw std::invalid_argument("printer 'command:' names no program");
        return std::make_unique<CommandPrinter>(std::move(words));
    }
    if (s.empty())
        throw std::invalid_argument(
            "the printer setting is empty: give a device path, file:PATH or command:PROGRAM");
    return std::make_unique<DevicePrinter>(setting);
}

// ---- The descriptor printer.

DescriptorPrinter::~DescriptorPrinter() { close_now(); }

void DescriptorPrinter::close_stream(int fd) { ::close(fd); }

void DescriptorPrinter::close_now() {
    if (fd_ >= 0) {
        const int fd = fd_;
        fd_ = -1;
        close_stream(fd);
    }
}

void DescriptorPrinter::send(std::string_view bytes) {
    if (bytes.empty()) return;
    if (fd_ < 0) fd_ = open_stream();

    std::size_t done = 0;
    Clock::time_point last_progress = Clock::now();
    while (done < bytes.size()) {
        check_ready(fd_);
        int error = 0;
        const ssize_t n = write_without_sigpipe(fd_, bytes.data() + done, bytes.size() - done, error);
        if (n > 0) {
            done += static_cast<std::size_t>(n);
            last_progress = Clock::now();
            continue;
        }
        if (n < 0 && error == EINTR) continue;
        if (n == 0 || error == EAGAIN || error == EWOULDBLOCK) {
            // Not taken yet: wait a little for the device, but not for ever.
            const auto waited = Clock::now() - last_progress;
            if (waited >= timeout_) fail(ErrorKind::DeviceTimeout);
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(timeout_ - waited);
            pollfd p{fd_, POLLOUT, 0};
            const int ready = ::poll(&p, 1, static_cast<int>(std::min<long long>(left.count() + 1, 20)));
            // Devices without a poll of their own always look ready; do not spin on them.
            if (ready > 0) std::this_thread::sleep_for(std::chrono::milliseconds(2));
            continue;
        }
        bool lost = false;
        const ErrorKind kind = write_failure(fd_, error, lost);
        if (lost) close_now();
        fail(kind);
    }
}

// ---- A printer device.

DevicePrinter::DevicePrinter(std::string path, std::chrono::milliseconds timeout)
    : DescriptorPrinter(timeout), path_(std::move(path)) {}

DevicePrinter::~DevicePrinter() { close_now(); }

int DevicePrinter::open_stream() {
    // Without O_NONBLOCK the parallel port driver would wait for an off-line printer for ever.
    const int fd = ::open(path_.c_str(), O_WRONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) fail(open_failure(errno));
    has_status_ = true;
    return fd;
}

void DevicePrinter::check_ready(int fd) {
    if (!has_status_) return;
    int status = 0;
    if (::ioctl(fd, LPGETSTATUS, &status) < 0) {
        const int error = errno;
        if (error == ENODEV || error == ENXIO) fail(ErrorKind::DeviceUnavailable);
        // Not a printer port (a file, a pipe, /dev/full): nothing to ask, ever. Any other
        // answer leaves the question to the write.
        if (error == ENOTTY || error == EINVAL || error == ENOSYS) has_status_ = false;
        return;
    }
    if (status & LP_POUTPA) fail(ErrorKind::OutOfPaper);
    if (!(status & LP_PSELECD)) fail(ErrorKind::DeviceTimeout);
    if (!(status & LP_PERRORP)) fail(ErrorKind::DeviceFault);
}

ErrorKind DevicePrinter::write_failure(int fd, int error, bool& lost) {
    // The port driver refuses a byte with a bare errno; its status says why.
    if (has_status_ && error != ENODEV && error != ENXIO) {
        check_ready(fd);
        if (error == ENOSPC) return ErrorKind::OutOfPaper;
    }
    lost = true;
    if (error == ENODEV || error == ENXIO) return ErrorKind::DeviceUnavailable;
    return ErrorKind::DeviceIoError;
}

// ---- A file.

AppendFilePrinter::AppendFilePrinter(std::string path)
    : DescriptorPrinter(kPrinterTimeout), path_(std::move(path)) {}

AppendFilePrinter::~AppendFilePrinter() { close_now(); }

int AppendFilePrinter::open_stream() {
    const int fd = ::open(path_.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_NOCTTY | O_CLOEXEC, 0666);
    if (fd < 0) fail(open_failure(errno));
    return fd;
}

ErrorKind AppendFilePrinter::write_failure(int, int, bool& lost) {
    // A full disk, a quota, a broken medium: the file is reopened at the next attempt.
    lost = true;
    return ErrorKind::DeviceIoError;
}

// ---- A program.

CommandPrinter::CommandPrinter(std::vector<std::string> words, std::chrono::milliseconds timeout)
    : DescriptorPrinter(timeout), words_(std::move(words)) {
    if (words_.empty()) throw std::invalid_argument("printer command names no program");
}

CommandPrinter::~CommandPrinter() { close_now(); }

int CommandPrinter::open_stream() {
    int pipe_fds[2];
    if (::pipe2(pipe_fds, O_CLOEXEC) < 0) fail(ErrorKind::DeviceIoError);

    std::vector<char*> argv;
    for (std::string& w : words_) argv.push_back(w.data());
    argv.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, pipe_fds[0], 0);
    // The program gets the ordinary signal dispositions, whatever this one holds.
    posix_spawnattr_t attr;
    posix_spawnattr_init(&attr);
    sigset_t none, pipe_set;
    sigemptyset(&none);
    sigemptyset(&pipe_set);
    sigaddset(&pipe_set, SIGPIPE);
    posix_spawnattr_setsigmask(&attr, &none);
    posix_spawnattr_setsigdefault(&attr, &pipe_set);
    posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);

    pid_t pid = -1;
    const int error = posix_spawnp(&pid, argv[0], &actions, &attr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attr);
    ::close(pipe_fds[0]);
    if (error != 0) {
        ::close(pipe_fds[1]);
        fail(error == ENOENT || error == ENOTDIR || error == EACCES || error == EPERM ||
                     error == ENOEXEC
                 ? ErrorKind::DeviceUnavailable
                 : ErrorKind::DeviceIoError);
    }
    child_ = pid;
    // Not blocking, so that a program that stops reading ends in a timeout, not a hang.
    ::fcntl(pipe_fds[1], F_SETFL, ::fcntl(pipe_fds[1], F_GETFL) | O_NONBLOCK);
    return pipe_fds[1];
}

ErrorKind CommandPrinter::write_failure(int, int, bool& lost) {
    // Mostly EPIPE: the program has stopped reading. It is started afresh at the next attempt.
    lost = true;
    return ErrorKind::DeviceIoError;
}

void CommandPrinter::close_stream(int fd) {
    ::close(fd);
    if (child_ > 0) {
        int status = 0;
        while (::waitpid(child_, &status, 0) < 0 && errno == EINTR) {
        }
        child_ = -1;
    }
}

// ---- The fault injector.

PrinterFault parse_printer_fault(std::string_view text) {
    const std::string shown(text);
    const std::size_t at = text.find('@');
    if (at == std::string_view::npos)
        throw std::invalid_argument("printer fault '" + shown + "' is not NUMBER@BYTE");
    auto whole = [&](std::string_view digits, std::int64_t& value) {
        if (digits.empty()) return false;
        const auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
        return ec == std::errc{} && end == digits.data() + digits.size();
    };
    std::int64_t number = 0, byte = 0;
    if (!whole(text.substr(0, at), number) || !whole(text.substr(at + 1), byte))
        throw std::invalid_argument("printer fault '" + shown + "' is not NUMBER@BYTE");
    if (number < 0 || number > 255 || !is_printer_failure(static_cast<int>(number)))
        throw std::invalid_argument("printer fault '" + shown +
                                    "': a printer fails with 24, 25, 27, 57 or 68");
    if (byte < 0)
        throw std::invalid_argument("printer fault '" + shown + "': BYTE must be 0 or more");
    return {static_cast<int>(number), byte};
}

FaultyPrinter::FaultyPrinter(PrinterDevice& inner, std::vector<PrinterFault> faults)
    : inner_(inner), faults_(std::move(faults)) {}

void FaultyPrinter::send(std::string_view bytes) {
    // A byte at a time, so that the offset counts exactly what went out.
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        for (auto it = faults_.begin(); it != faults_.end(); ++it) {
            if (it->byte == sent_) {
                const int number = it->number;
                faults_.erase(it);
                throw Failure{number};
            }
        }
        inner_.send(bytes.substr(i, 1));
        ++sent_;
    }
}

}  // namespace mustrina
