// SPDX-FileCopyrightText: 2026 MUSTRINA developers
// SPDX-License-Identifier: GPL-2.0-or-later
// Every file that the programs write goes out through OutputFile: written whole under a hidden
// temporary name in the target's folder and renamed into place, so that a file under a name the
// program gives is only ever seen whole; numbered names claimed without a race; links, devices,
// pipes and standard output treated as a shell's redirection treats them.
//
//   OutputFile out("picture.png");      // or OutputFile::numbered(folder, "mustrina-", ".png")
//   write the bytes through out.stream() (or out.write(...));
//   const std::string where = out.commit();   // the path it now has; throws OutputError
//
// What happens by what stands under the name when the OutputFile is made:
//   - nothing, or a regular file: a new file "FOLDER/.NAME.tmp-XXXXXXXX" (O_EXCL, never
//     following a link) takes the bytes; commit() renames it over the name. A failure, an
//     exception or the destructor before commit() removes it, and the name keeps what it held.
//   - a symbolic link to a regular file, or a dangling one: the link is opened for writing at
//     once, as open(2) follows it (so fs.protected_symlinks and the target's permissions decide,
//     as they do for "> NAME" in a shell), the bytes are kept in a file without a name
//     (O_TMPFILE, beside the link or in $TMPDIR), and commit() writes them through the link in
//     one go. The link stays a link.
//   - a device, a pipe, a socket, or the name "-" (standard output): written in place as the
//     bytes come; nothing is renamed.
//   - numbered(): commit() gives the bytes the first free name PREFIX + 001 + SUFFIX, 002, ...
//     with renameat2(RENAME_NOREPLACE) (link and unlink where the file system lacks it), so that
//     two programs saving at once never take one name and no name is ever overwritten.
//
// The temporary files of the moment are known to remove_outputs_on_signals(), which the tools
// call first: SIGINT, SIGTERM and SIGHUP then remove them and end the program with 128 + the
// signal's number and one line on standard error.
#pragma once

#include <cstdio>
#include <stdexcept>
#include <string>
#include <string_view>

namespace mustrina {

// A one-line message that names the output as the caller gave it: "cannot write NAME: reason".
// `error` is the errno of the cause (0 when there is none).
struct OutputError : std::runtime_error {
    OutputError(const std::string& message, int error)
        : std::runtime_error(message), error(error) {}
    int error;
};

class OutputFile {
public:
    // The output `path`; "-" is standard output. Throws OutputError when it cannot be opened.
    explicit OutputFile(const std::string& path);
    // An output that takes the first free PREFIX + NNN + SUFFIX in `folder` at commit() (three
    // digits or more: mustrina-001.png ... mustrina-999.png, mustrina-1000.png ...).
    static OutputFile numbered(const std::string& folder, const std::string& prefix,
                               const std::string& suffix);
    // Not committed: the temporary file is removed and the name keeps what it held.
    ~OutputFile();
    OutputFile(OutputFile&& other) noexcept;
    OutputFile& operator=(OutputFile&&) = delete;
    OutputFile(const OutputFile&) = delete;

    // Where the bytes go until commit(); a stream of the caller's for libraries that write to
    // one. Do not close it.
    std::FILE* stream() const { return stream_; }
    // Throws OutputError when the bytes cannot be written.
    void write(std::string_view bytes);
    // The bytes in place under the name (see above); returns the path the file now has (for a
    // numbered output the name it took; "-" for standard output). Throws OutputError, after
    // which nothing of it is left but what a device or a pipe took already. `detail` replaces
    // the errno's text in the message when a library knows better why the bytes are missing.
    std::string commit(const std::string& detail = "");
    // The name as the caller gave it (the folder for a numbered output), for messages.
    const std::string& name() const { return name_; }

private:
    enum class Kind { Renamed, Numbered, Through, InPlace };
    OutputFile() = default;
    void open_temporary(const std::string& folder, const std::string& base);
    void open_staging(const std::string& folder, const std::string& base);
    [[noreturn]] void fail(int error, const std::string& detail = "");
    void discard() noexcept;
    std::string claim_numbered();
    void copy_through();

    Kind kind_ = Kind::Renamed;
    std::string name_;  // as given
    std::string prefix_, suffix_;
    std::string temp_;  // the temporary file, "" when none
    int slot_ = -1;     // its entry among the files a signal removes
    std::FILE* stream_ = nullptr;
    int through_fd_ = -1;  // the target opened through a link
    bool committed_ = false;
};

// The whole of `contents` as the output `path`, as above.
void write_output(const std::string& path, std::string_view contents);

// Whether two output names given on one command line would write one file: the same name, or
// names of one existing file (a link and its target, "-" and a name of standard output).
bool same_output(const std::string& a, const std::string& b);

// From now on SIGINT, SIGTERM and SIGHUP remove the temporary files of every OutputFile not yet
// committed, print "PROGRAM: stopped by SIGNAL; the output was not written" and end the process
// with 128 + the signal's number. A signal that is ignored already (nohup, a background job of a
// shell without job control) stays ignored. For the tools; the window program ends its own way.
void remove_outputs_on_signals();
// What that signal handler does before it ends the process: every temporary file of an output
// not yet committed is removed (async-signal-safe; the outputs are left to fail at commit()).
void remove_unfinished_outputs() noexcept;

}  // namespace mustrina
