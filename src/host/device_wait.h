// SPDX-FileCopyrightText: 2026 MUSTRINA developers
// SPDX-License-Identifier: GPL-2.0-or-later
// Waiting for a device outside the program in real time: the plain form of the host's
// wait_for_device, for hosts that have nothing to do meanwhile.
#pragma once

#include <chrono>

namespace mustrina {

// Waits until `fd` is ready for the poll(2) `events` or `most` has passed, whichever is first;
// with fd < 0 it only sleeps.
void wait_for_descriptor(int fd, short events, std::chrono::milliseconds most);

}  // namespace mustrina
