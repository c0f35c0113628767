// SPDX-FileCopyrightText: 2026 MUSTRINA developers
// SPDX-License-Identifier: GPL-2.0-or-later
#include "host/device_wait.h"

#include <poll.h>

#include <algorithm>

namespace mustrina {

void wait_for_descriptor(int fd, short events, std::chrono::milliseconds most) {
    pollfd p{fd, events, 0};
    // A signal ends the wait early; the caller looks at the clock and comes back.
    ::poll(&p, 1, static_cast<int>(std::max<std::chrono::milliseconds::rep>(most.count(), 0)));
}

}  // namespace mustrina
