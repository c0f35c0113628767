// SPDX-FileCopyrightText: 2026 MUSTRINA developers
// SPDX-License-Identifier: GPL-2.0-or-later
#include "host/files/output_file.h"

#include <fcntl.h>
#include <linux/fs.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstring>

namespace mustrina {

namespace {

// ---- The temporary files a signal removes. A signal handler may only read plain memory and
// call unlink(2), so the names live in fixed slots, each taken and given back atomically.

constexpr int kSlots = 32;
constexpr std::size_t kSlotName = 4096;
struct Slot {
    std::atomic<int> state{0};  // 0 free, 1 being filled, 2 holds a name to remove
    char name[kSlotName];
};
Slot g_slots[kSlots];

int take_slot(const std::string& name) {
    if (name.size() >= kSlotName) return -1;
    for (int i = 0; i < kSlots; ++i) {
        int expected = 0;
        if (!g_slots[i].state.compare_exchange_strong(expected, 1)) continue;
        std::memcpy(g_slots[i].name, name.c_str(), name.size() + 1);
        g_slots[i].state.store(2);
        return i;
    }
    return -1;  // more at once than a program ever has: only the signal's clean-up misses it
}

void give_back(int slot) {
    if (slot >= 0) g_slots[slot].state.store(0);
}

extern "C" void remove_and_exit(int sig) {
    remove_unfinished_outputs();
    const char* what = sig == SIGINT ? "SIGINT" : sig == SIGTERM ? "SIGTERM" : "SIGHUP";
    const char* parts[] = {program_invocation_short_name, ": stopped by ", what,
                           "; the output was not written\n"};
    for (const char* p : parts) {
        const ssize_t ignored = ::write(STDERR_FILENO, p, std::strlen(p));
        (void)ignored;
    }
    ::_exit(128 + sig);
}

// Eight letters or digits that nobody can guess ahead of time.
std::string random_suffix() {
    static const char alphabet[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    unsigned char bytes[8];
    if (::getrandom(bytes, sizeof bytes, GRND_NONBLOCK) != static_cast<ssize_t>(sizeof bytes)) {
        // No kernel randomness: the name is still taken with O_EXCL, only less hard to guess.
        static std::atomic<unsigned> counter{0};
        auto mix = static_cast<unsigned long long>(
            std::chrono::steady_clock::now().time_since_epoch().count());
        mix ^= static_cast<unsigned long long>(::getpid()) << 32 ^ ++counter;
        for (unsigned char& b : bytes) {
            mix = mix * 6364136223846793005ULL + 1442695040888963407ULL;
            b = static_cast<unsigned char>(mix >> 56);
        }
    }
    std::string out;
    for (unsigned char b : bytes) out += alphabet[b % (sizeof alphabet - 1)];
    return out;
}

std::string folder_of(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    if (slash == std::string::npos) return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

std::string base_of(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

bool write_all(int fd, const char* data, std::size_t size) {
    while (size > 0) {
        const ssize_t n = ::write(fd, data, size);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return false;
        if (n == 0) {
            errno = EIO;
            return false;
        }
        data += n;
        size -= static_cast<std::size_t>(n);
    }
    return true;
}

// renameat2 with RENAME_NOREPLACE: 0, or the errno. EINVAL and ENOSYS mean the file system (or
// the kernel) cannot do it; the caller links instead.
int rename_noreplace(const std::string& from, const std::string& to) {
#ifdef SYS_renameat2
    if (::syscall(SYS_renameat2, AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) ==
        0)
        return 0;
    return errno;
#else
    (void)from;
    (void)to;
    return ENOSYS;
#endif
}

}  // namespace

OutputFile::OutputFile(const std::string& path) : name_(path) {
    struct stat st {};
    if (path == "-") {
        kind_ = Kind::InPlace;
        through_fd_ = ::fcntl(STDOUT_FILENO, F_DUPFD_CLOEXEC, 0);
        if (through_fd_ < 0) fail(errno);
    } else if (::lstat(path.c_str(), &st) == 0 && S_ISLNK(st.st_mode)) {
        // As "> NAME" opens it, without emptying it yet: what it holds stays until commit().
        through_fd_ = ::open(path.c_str(), O_WRONLY | O_CREAT | O_NOCTTY | O_CLOEXEC, 0666);
        if (through_fd_ < 0) fail(errno);
        struct stat target {};
        if (::fstat(through_fd_, &target) == 0 && S_ISREG(target.st_mode)) {
            kind_ = Kind::Through;
            open_staging(folder_of(path), base_of(path));
            return;
        }
        kind_ = Kind::InPlace;  // a link to a device or a pipe
    } else if (::stat(path.c_str(), &st) == 0 && !S_ISREG(st.st_mode)) {
        kind_ = Kind::InPlace;
        through_fd_ = ::open(path.c_str(), O_WRONLY | O_NOCTTY | O_CLOEXEC);
        if (through_fd_ < 0) fail(errno);
        struct stat now {};
        if (::fstat(through_fd_, &now) == 0 && S_ISREG(now.st_mode)) {
            // It became a regular file meanwhile: replaced like any other.
            ::close(through_fd_);
            through_fd_ = -1;
            kind_ = Kind::Renamed;
        }
    }
    if (kind_ == Kind::InPlace) {
        const int fd = ::fcntl(through_fd_, F_DUPFD_CLOEXEC, 0);
        stream_ = fd < 0 ? nullptr : ::fdopen(fd, "wb");
        if (!stream_) {
            const int err = errno;
            if (fd >= 0) ::close(fd);
            fail(err);
        }
        return;
    }
    open_temporary(folder_of(path), base_of(path));
}

OutputFile OutputFile::numbered(const std::string& folder, const std::string& prefix,
                                const std::string& suffix) {
    OutputFile out;
    out.kind_ = Kind::Numbered;
    out.name_ = folder;
    out.prefix_ = prefix;
    out.suffix_ = suffix;
    out.open_temporary(folder, prefix + "NNN" + suffix);
    return out;
}

OutputFile::OutputFile(OutputFile&& o) noexcept
    : kind_(o.kind_),
      name_(std::move(o.name_)),
      prefix_(std::move(o.prefix_)),
      suffix_(std::move(o.suffix_)),
      temp_(std::move(o.temp_)),
      slot_(o.slot_),
      stream_(o.stream_),
      through_fd_(o.through_fd_),
      committed_(o.committed_) {
    o.temp_.clear();
    o.slot_ = -1;
    o.stream_ = nullptr;
    o.through_fd_ = -1;
    o.committed_ = true;
}

OutputFile::~OutputFile() { discard(); }

void OutputFile::discard() noexcept {
    if (stream_) std::fclose(stream_);
    stream_ = nullptr;
    if (through_fd_ >= 0) ::close(through_fd_);
    through_fd_ = -1;
    if (!temp_.empty()) ::unlink(temp_.c_str());
    temp_.clear();
    give_back(slot_);
    slot_ = -1;
}

void OutputFile::open_temporary(const std::string& folder, const std::string& base) {
    // Hidden and not ending in the output's own extension, so that nothing watching the folder
    // for pictures or pages takes it for one. Mode 0666: the umask (or the folder's default
    // ACL) gives the usual permissions.
    for (int attempt = 0; attempt < 100; ++attempt) {
        const std::string temp = folder + "/." + base + ".tmp-" + random_suffix();
        // Known to the signal handler before it exists, so that no moment leaves it behind.
        slot_ = take_slot(temp);
        const int fd =
            ::open(temp.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
        if (fd < 0) {
            const int err = errno;
            give_back(slot_);
            slot_ = -1;
            if (err == EEXIST) continue;
            fail(err);
        }
        temp_ = temp;
        stream_ = ::fdopen(fd, "w+b");
        if (!stream_) {
            const int err = errno;
            ::close(fd);
            fail(err);
        }
        return;
    }
    fail(EEXIST, "no free temporary name beside it");
}

void OutputFile::open_staging(const std::string& folder, const std::string& base) {
    // The bytes wait in a file without a name, which no signal and no crash can leave behind:
    // beside the link, or where temporary files go when the link's folder takes none (/dev for
    // /dev/stdout).
    const char* tmpdir = std::getenv("TMPDIR");
    for (const std::string& where : {folder, std::string(tmpdir && *tmpdir ? tmpdir : "/tmp")}) {
        const int fd = ::open(where.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
        if (fd < 0) continue;
        stream_ = ::fdopen(fd, "w+b");
        if (stream_) return;
        const int err = errno;
        ::close(fd);
        fail(err);
    }
    // A file system without unnamed files: a hidden one beside the link.
    open_temporary(folder, base);
}

void OutputFile::fail(int error, const std::string& detail) {
    discard();
    committed_ = true;
    throw OutputError("cannot write " + name_ + ": " +
                          (detail.empty() ? std::strerror(error ? error : EIO) : detail),
                      error);
}

void OutputFile::write(std::string_view bytes) {
    if (!stream_ || committed_) fail(EBADF);
    if (!bytes.empty() && std::fwrite(bytes.data(), 1, bytes.size(), stream_) != bytes.size())
        fail(errno);
}

std::string OutputFile::commit(const std::string& detail) {
    if (committed_ || !stream_) fail(EBADF, detail);
    errno = 0;
    if (std::fflush(stream_) != 0 || std::ferror(stream_)) fail(errno ? errno : EIO, detail);
    if (kind_ == Kind::Through) copy_through();
    // A file system that writes back late reports its failure at the close.
    std::FILE* f = stream_;
    stream_ = nullptr;
    if (std::fclose(f) != 0) fail(errno, detail);
    std::string where = name_;
    if (kind_ == Kind::Renamed && std::rename(temp_.c_str(), name_.c_str()) != 0) fail(errno);
    if (kind_ == Kind::Numbered) where = claim_numbered();
    if (through_fd_ >= 0 && ::close(through_fd_) != 0) {
        through_fd_ = -1;
        fail(errno);
    }
    through_fd_ = -1;
    if (kind_ == Kind::Through && !temp_.empty()) ::unlink(temp_.c_str());
    temp_.clear();
    give_back(slot_);
    slot_ = -1;
    committed_ = true;
    return where;
}

void OutputFile::copy_through() {
    // The target is emptied only now, and gets the whole file at once.
    if (::ftruncate(through_fd_, 0) != 0 || ::lseek(through_fd_, 0, SEEK_SET) != 0) fail(errno);
    const int from = ::fileno(stream_);
    if (::lseek(from, 0, SEEK_SET) != 0) fail(errno);
    char buf[65536];
    for (;;) {
        const ssize_t n = ::read(from, buf, sizeof buf);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) fail(errno);
        if (n == 0) break;
        if (!write_all(through_fd_, buf, static_cast<std::size_t>(n))) fail(errno);
    }
}

std::string OutputFile::claim_numbered() {
    const std::string folder = name_;
    for (int n = 1; n <= 99999; ++n) {
        char number[16];
        std::snprintf(number, sizeof number, "%03d", n);
        const std::string path = folder + "/" + prefix_ + number + suffix_;
        int err = rename_noreplace(temp_, path);
        if (err == EINVAL || err == ENOSYS) {
            // No RENAME_NOREPLACE here: a hard link is made only if the name is free.
            err = ::link(temp_.c_str(), path.c_str()) == 0 ? 0 : errno;
            if (err == 0) ::unlink(temp_.c_str());
        }
        if (err == 0) return path;
        if (err != EEXIST) fail(err);
    }
    fail(EEXIST, folder + " has no free numbered name");
}

void write_output(const std::string& path, std::string_view contents) {
    OutputFile out(path);
    out.write(contents);
    out.commit();
}

bool same_output(const std::string& a, const std::string& b) {
    if (a == b) return true;
    struct stat sa {
    }, sb{};
    const auto identify = [](const std::string& p, struct stat& st) {
        return p == "-" ? ::fstat(STDOUT_FILENO, &st) == 0 : ::stat(p.c_str(), &st) == 0;
    };
    if (identify(a, sa) && identify(b, sb)) return sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
    if (a == "-" || b == "-") return false;
    // Names of files still to be made: the same base name in one folder.
    if (base_of(a) != base_of(b)) return false;
    const auto folder = [](const std::string& p, struct stat& st) {
        return ::stat(folder_of(p).c_str(), &st) == 0;
    };
    return folder(a, sa) && folder(b, sb) && sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
}

void remove_unfinished_outputs() noexcept {
    for (Slot& s : g_slots)
        if (s.state.load() == 2) ::unlink(s.name);
}

void remove_outputs_on_signals() {
    struct sigaction sa {};
    sa.sa_handler = remove_and_exit;
    sigfillset(&sa.sa_mask);  // one handler at a time: the first signal decides the status
    for (const int sig : {SIGINT, SIGTERM, SIGHUP}) {
        // A signal ignored from the start stays ignored: nohup, or a shell's background job,
        // wants the work to go on.
        struct sigaction old {};
        if (::sigaction(sig, nullptr, &old) == 0 && old.sa_handler == SIG_IGN) continue;
        ::sigaction(sig, &sa, nullptr);
    }
}

}  // namespace mustrina
