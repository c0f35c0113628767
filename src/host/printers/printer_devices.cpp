// SPDX-FileCopyrightText: 2026 MUSTRINA developers
// SPDX-License-Identifier: GPL-2.0-or-later
#include "host/printers/printer_devices.h"

#include <fcntl.h>
#include <linux/lp.h>
#include <poll.h>
#include <pthread.h>
#include <spawn.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <stdexcept>

#include "host/device_wait.h"
#include "host/terminal_text.h"
#include "platform/host.h"

extern char** environ;

namespace mustrina {

namespace {

// A path as the person can find it again wherever they stand.
std::string absolute_path(const std::string& path) {
    if (path.empty() || path[0] == '/') return path;
    char here[4096];
    if (!::getcwd(here, sizeof here)) return path;
    std::string p = path;
    while (p.size() > 2 && p.compare(0, 2, "./") == 0) p.erase(0, 2);
    return std::string(here) + (p == "." ? "" : "/" + p);
}

// Opening failed: the printer is not there (or not to be had by us), or something else broke.
ErrorKind open_failure(int error) {
    switch (error) {
        case ENOENT:
        case ENOTDIR:
        case ENXIO:
        case ENODEV:
        case EACCES:
        case EPERM:
        case EROFS:
        case EBUSY:
        case EISDIR:
        case ELOOP:
        case ENAMETOOLONG:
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

bool is_fifo(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 && S_ISFIFO(st.st_mode);
}

}  // namespace

std::vector<std::string> split_command_words(std::string_view text) {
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

std::optional<ErrorKind> printer_status_failure(int status) {
    if (status & LP_POUTPA) return ErrorKind::OutOfPaper;
    if (!(status & LP_PSELECD)) return ErrorKind::DeviceTimeout;
    if (!(status & LP_PERRORP)) return ErrorKind::DeviceFault;
    return std::nullopt;
}

// ---- Waiting.

void WaitingPrinter::notice(const std::string& message) {
    if (host_) host_->device_notice(message);
}

bool WaitingPrinter::write_some(int fd, std::string_view bytes, std::size_t& done,
                                Clock::time_point& until, int& error,
                                std::chrono::milliseconds timeout) {
    const ssize_t n = write_without_sigpipe(fd, bytes.data() + done, bytes.size() - done, error);
    if (n > 0) {
        done += static_cast<std::size_t>(n);
        until = Clock::now() + timeout;
        return true;
    }
    if (n == 0) error = 0;  // errno is left over from before
    return n < 0 && error == EINTR;
}

void WaitingPrinter::wait_a_little(int fd, short events, Clock::time_point until,
                                   std::chrono::milliseconds longest) {
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(until - Clock::now());
    const auto most = std::clamp(left, std::chrono::milliseconds(0), longest);
    if (host_)
        host_->wait_for_device(fd, events, most);
    else
        wait_for_descriptor(fd, events, most);
}

// ---- A path: a printer device or a file.

PathPrinter::PathPrinter(std::string path, int open_flags, std::chrono::milliseconds timeout)
    : WaitingPrinter(timeout), path_(std::move(path)), open_flags_(open_flags) {}

PathPrinter::~PathPrinter() { close_path(); }

void PathPrinter::close_path() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
}

int PathPrinter::open_path() {
    const Clock::time_point until = deadline();
    bool told = false;
    for (;;) {
        // Never blocking: a FIFO without a reader, or a line that is not up, would hold the
        // open for ever.
        const int fd =
            ::open(path_.c_str(), open_flags_ | O_WRONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, 0666);
        if (fd >= 0) {
            opened();
            return fd;
        }
        const int error = errno;
        // A FIFO turns away a writer that will not wait until a reader comes; the wait for the
        // reader is the wait for a printer that is not ready.
        if (error != EINTR && !(error == ENXIO && is_fifo(path_))) fail(open_failure(error));
        if (error == ENXIO && !told) {
            // The program stands still meanwhile: the person is told why, at once.
            notice("the printer " + absolute_path(path_) +
                   " is a FIFO that nobody reads; waiting " +
                   std::to_string(timeout_.count() / 1000) + " s for a reader, then Fehler 24");
            told = true;
        }
        if (Clock::now() >= until) fail(ErrorKind::DeviceTimeout);
        wait_a_little(-1, 0, until);
    }
}

void PathPrinter::send(std::string_view bytes) {
    if (bytes.empty()) return;
    if (fd_ < 0) fd_ = open_path();

    std::size_t done = 0;
    Clock::time_point until = deadline();
    while (done < bytes.size()) {
        check_ready(fd_);
        int error = 0;
        if (write_some(fd_, bytes, done, until, error, timeout_)) continue;
        if (error == 0 || error == EAGAIN || error == EWOULDBLOCK) {
            // Not taken yet: wait for the device, but not for ever.
            if (Clock::now() >= until) fail(ErrorKind::DeviceTimeout);
            pollfd p{fd_, POLLOUT, 0};
            // Devices without a poll of their own always look ready: pause, do not spin.
            if (::poll(&p, 1, 0) > 0)
                wait_a_little(-1, 0, until, std::chrono::milliseconds(2));
            else
                wait_a_little(fd_, POLLOUT, until);
            continue;
        }
        const ErrorKind kind = write_failure(fd_, error);
        // The stream is gone with the failure (a full disk, a reader that has left): the next
        // attempt opens the path afresh.
        close_path();
        fail(kind);
    }
}

void PathPrinter::end_printout() {
    if (fd_ < 0) return;
    const int fd = fd_;
    fd_ = -1;
    // A file system that writes back late reports its failure here: the printout may not have
    // arrived.
    if (::close(fd) < 0 && errno != EINTR) fail(ErrorKind::DeviceIoError);
}

std::string PathPrinter::delivered_to() const { return absolute_path(path_); }

bool PathPrinter::abandon_printout() {
    close_path();
    return false;  // the same path, the same paper: the line left unfinished is still there
}

// ---- A printer device.

DevicePrinter::DevicePrinter(std::string path, std::chrono::milliseconds timeout)
    : PathPrinter(std::move(path), 0, timeout) {}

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
    if (const auto kind = printer_status_failure(status)) fail(*kind);
}

ErrorKind DevicePrinter::write_failure(int fd, int error) {
    // The port driver refuses a byte with a bare errno; its status says why.
    if (has_status_ && error != ENODEV && error != ENXIO) {
        check_ready(fd);
        if (error == ENOSPC) return ErrorKind::OutOfPaper;
    }
    if (error == ENODEV || error == ENXIO) return ErrorKind::DeviceUnavailable;
    return ErrorKind::DeviceIoError;
}

// ---- A file.

AppendFilePrinter::AppendFilePrinter(std::string path, std::chrono::milliseconds timeout)
    : PathPrinter(std::move(path), O_APPEND | O_CREAT, timeout) {}

ErrorKind AppendFilePrinter::write_failure(int, int) {
    // A full disk, a quota, a broken medium.
    return ErrorKind::DeviceIoError;
}

// ---- A program.

CommandPrinter::CommandPrinter(std::vector<std::string> words, std::chrono::milliseconds timeout,
                               std::chrono::milliseconds grace)
    : WaitingPrinter(timeout), words_(std::move(words)), grace_(grace) {
    if (words_.empty()) throw std::invalid_argument("printer command names no program");
}

CommandPrinter::~CommandPrinter() {
    // A printout in progress gets its end of input and the same grace as any other.
    close_job();
    reap_stragglers();
    const Clock::time_point until = Clock::now() + grace_;
    while (!stragglers_.empty() && Clock::now() < until) {
        // The host may be gone by now: a plain pause.
        wait_for_descriptor(-1, 0, std::chrono::milliseconds(10));
        reap_stragglers();
    }
    if (stragglers_.empty()) return;
    std::fprintf(stderr, "%s: the printer program %s has not ended; stopping it\n",
                 program_invocation_short_name, one_line(words_[0]).c_str());
    // Asked first, then made to; never waited for without a limit.
    for (const int sig : {SIGTERM, SIGKILL}) {
        for (const pid_t pid : stragglers_) ::kill(pid, sig);
        for (int i = 0; i < 50 && !stragglers_.empty(); ++i) {
            wait_for_descriptor(-1, 0, std::chrono::milliseconds(10));
            reap_stragglers();
        }
    }
}

void CommandPrinter::reap_stragglers() {
    std::erase_if(stragglers_, [](pid_t pid) {
        int status = 0;
        return ::waitpid(pid, &status, WNOHANG) != 0;
    });
}

void CommandPrinter::start_job() {
    reap_stragglers();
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
    if (error != 0) {
        ::close(pipe_fds[0]);
        ::close(pipe_fds[1]);
        fail(error == ENOENT || error == ENOTDIR || error == EACCES || error == EPERM ||
                     error == ENOEXEC
                 ? ErrorKind::DeviceUnavailable
                 : ErrorKind::DeviceIoError);
    }
    child_ = pid;
    // The reading end stays open here too: what the program leaves unread can be counted when
    // it has ended, however early it stopped reading.
    unread_ = pipe_fds[0];
    input_ = pipe_fds[1];
    ended_ = false;
    lost_ = false;
    status_ = 0;
    // Not blocking, so that a program that stops reading ends in a timeout, not a hang.
    ::fcntl(input_, F_SETFL, ::fcntl(input_, F_GETFL) | O_NONBLOCK);
}

bool CommandPrinter::job_ended() {
    if (ended_) return true;
    int status = 0;
    pid_t r;
    do r = ::waitpid(child_, &status, WNOHANG);
    while (r < 0 && errno == EINTR);
    if (r == 0) return false;
    ended_ = true;
    // No status to be had (the system reaps children by itself when this program was started
    // so): what the program left unread decides alone.
    status_ = r == child_ ? status : 0;
    return true;
}

void CommandPrinter::close_job() {
    if (input_ >= 0) ::close(input_);
    if (unread_ >= 0) ::close(unread_);
    input_ = unread_ = -1;
    if (child_ > 0 && !ended_) stragglers_.push_back(child_);
    child_ = -1;
    ended_ = lost_ = false;
}

void CommandPrinter::send(std::string_view bytes) {
    if (bytes.empty()) return;
    if (child_ < 0) start_job();
    // What a program that has ended cannot take is lost; the end of the printout says so.
    if (lost_) return;

    std::size_t done = 0;
    Clock::time_point until = deadline();
    while (done < bytes.size()) {
        int error = 0;
        if (write_some(input_, bytes, done, until, error, timeout_)) continue;
        if (error != 0 && error != EAGAIN && error != EWOULDBLOCK) {
            lost_ = true;
            return;
        }
        if (job_ended()) {
            lost_ = true;
            return;
        }
        // Alive, but not reading: as a printer that takes nothing.
        if (Clock::now() >= until) fail(ErrorKind::DeviceTimeout);
        wait_a_little(input_, POLLOUT, until);
    }
}

void CommandPrinter::end_printout() {
    if (child_ < 0) return;
    // The printout is complete: the program's input ends, and it has the timeout to finish.
    ::close(input_);
    input_ = -1;
    const Clock::time_point until = deadline();
    while (!job_ended()) {
        if (Clock::now() >= until) {
            // Given up, and stopped, so that a late end cannot print the page beside its retry.
            cancel_printout();
            fail(ErrorKind::DeviceTimeout);
        }
        wait_a_little(-1, 0, until);
    }
    int unread = 0;
    if (::ioctl(unread_, FIONREAD, &unread) < 0) unread = 0;
    const bool done = !lost_ && unread == 0 && WIFEXITED(status_) && WEXITSTATUS(status_) == 0;
    close_job();
    if (!done) fail(ErrorKind::DeviceIoError);
}

void CommandPrinter::cancel_printout() {
    if (child_ > 0 && !job_ended()) ::kill(child_, SIGTERM);
    close_job();
}

bool CommandPrinter::abandon_printout() {
    // The bytes sent stay sent: the program gets its end of input and may print them; its
    // result no longer matters.
    close_job();
    return true;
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

// ---- What becomes of each printout, for the person.

std::string printer_in_words(const std::string& setting) {
    const std::string_view s = setting;
    for (const std::string_view prefix : {"file:", "pdf:"})
        if (s.starts_with(prefix))
            return std::string(prefix) + absolute_path(std::string(s.substr(prefix.size())));
    if (s.starts_with("command:") || s.starts_with("pdf-command:")) return setting;
    return absolute_path(setting);
}

std::string printer_failure_notice(const std::string& setting, int number) {
    const char* cause = "failed";
    switch (number) {
        case 24:
            cause = "is not ready";
            break;
        case 25:
            cause = "reports a fault";
            break;
        case 27:
            cause = "is out of paper";
            break;
        case 57:
            cause = "failed";
            break;
        case 68:
            cause = "is not there";
            break;
        default:
            break;
    }
    return "the printer " + printer_in_words(setting) + " " + cause + " (Fehler " +
           std::to_string(number) + "); MUSTRINA_PRINTER chooses another printer";
}

void ReportingPrinter::attach(Host* host) {
    host_ = host;
    inner_->attach(host);
}

void ReportingPrinter::failed(const Failure& f) {
    if (host_) host_->device_notice(printer_failure_notice(setting_, static_cast<int>(f.kind)));
}

void ReportingPrinter::send(std::string_view bytes) {
    try {
        inner_->send(bytes);
    } catch (const Failure& f) {
        failed(f);
        throw;
    }
}

void ReportingPrinter::end_printout() {
    try {
        inner_->end_printout();
    } catch (const Failure& f) {
        failed(f);
        throw;
    }
    const std::string where = inner_->delivered_to();
    if (host_ && !where.empty()) host_->device_notice("printed to " + where);
}

}  // namespace mustrina
