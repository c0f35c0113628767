/*
 * Claims the lowest free number by creating an empty file, then has write_png fill it by path; a
 * failure to create or write comes back as a message.
 */
#include "host/screenshots.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <exception>

#include "host/image_files.h"
#include "platform/screen.h"

namespace mustrina {

ScreenshotResult save_screenshot(const std::string& folder, const std::uint8_t* pixels) {
    for (int n = 1; n <= 99999; ++n) {
        char name[32];
        // Three digits are a minimum: 7 gives 007, 1000 stays 1000.
        std::snprintf(name, sizeof name, "mustrina-%03d.png", n);
        const std::string path = folder + "/" + name;
        const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL, 0644);
        if (fd < 0) {
            // Just a taken name leads to the next number; a missing folder, say, ends the search.
            if (errno == EEXIST) continue;
            return {false, "cannot save the screen as " + path + ": " + std::strerror(errno)};
        }
        ::close(fd);
        try {
            write_png(path, pixels, kScreenWidth, kScreenHeight);
        } catch (const std::exception& ex) {
            ::unlink(path.c_str());
            return {false, ex.what()};
        }
        return {true, "screen saved as " + path};
    }
    return {false, "cannot save the screen: " + folder + " has no free numbered name"};
}

}  // namespace mustrina
