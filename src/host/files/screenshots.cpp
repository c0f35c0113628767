#include "host/files/screenshots.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <exception>

#include "platform/screen.h"

namespace mustrina {

std::string claim_numbered_file(const std::string& folder, const std::string& extension,
                                std::string& why) {
    for (int n = 1; n <= 99999; ++n) {
        char name[32];
        std::snprintf(name, sizeof name, "mustrina-%03d.%s", n, extension.c_str());
        const std::string path = folder + "/" + name;
        const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL, 0644);
        if (fd >= 0) {
            ::close(fd);
            return path;
        }
        if (errno == EEXIST) continue;
        why = "as " + path + ": " + std::strerror(errno);
        return "";
    }
    why = ": " + folder + " has no free numbered name";
    return "";
}

ScreenshotResult save_screenshot(const std::string& folder, const std::uint8_t* pixels,
                                 const std::vector<PngText>& texts) {
    std::string why;
    const std::string path = claim_numbered_file(folder, "png", why);
    if (path.empty()) return {false, "cannot save the screen " + why};
    try {
        write_png(path, pixels, kScreenWidth, kScreenHeight, texts);
    } catch (const std::exception& ex) {
        ::unlink(path.c_str());
        return {false, ex.what()};
    }
    return {true, "screen saved as " + path};
}

}  // namespace mustrina
