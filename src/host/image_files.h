// Screen images as files: an indexed PNG with the 16-colour palette, or the raw colour indices
// (307,200 bytes, row by row). A file is written as a new file of its own beside the target and
// renamed into place, so a failed write never leaves a partial file under the target name.
#pragma once

#include <cstdint>
#include <string>

namespace mustrina {

// Throw std::runtime_error with a one-line message that names the file on failure. A target that
// is not a regular file (a device, a pipe) is written in place, never replaced.
void write_png(const std::string& path, const std::uint8_t* pixels, int width, int height);
void write_raw(const std::string& path, const std::uint8_t* pixels, int width, int height);
// Any other file, written the same way.
void write_file_atomically(const std::string& path, const std::string& contents);

}  // namespace mustrina
