// SPDX-FileCopyrightText: 2026 MUSTRINA developers
// SPDX-License-Identifier: GPL-2.0-or-later
// Run-time failures of platform operations. A failing operation throws a Failure carrying its
// number; the program's one error handler decides what happens next. Nothing returns error codes.
#pragma once

namespace mustrina {

enum class ErrorKind : int {
    IllegalFunctionCall = 5,
    OutOfStringSpace = 14,
    DeviceTimeout = 24,
    DeviceFault = 25,
    OutOfPaper = 27,
    DeviceIoError = 57,
    DeviceUnavailable = 68,
};

// The failures that a printer reports: the error handler asks whether to try again.
constexpr bool is_printer_failure(int kind) {
    switch (static_cast<ErrorKind>(kind)) {
        case ErrorKind::DeviceTimeout:
        case ErrorKind::DeviceFault:
        case ErrorKind::OutOfPaper:
        case ErrorKind::DeviceIoError:
        case ErrorKind::DeviceUnavailable:
            return true;
        default:
            return false;
    }
}

struct Failure {
    int kind;
};

[[noreturn]] inline void fail(ErrorKind kind) { throw Failure{static_cast<int>(kind)}; }
[[noreturn]] inline void fail_illegal_call() { fail(ErrorKind::IllegalFunctionCall); }

// end_program: unwinds to whoever started the program, so that every device is closed in order.
struct ProgramEnd {};

}  // namespace mustrina
