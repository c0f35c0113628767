// Screen images as files: an indexed PNG with the 16-colour palette, or the raw colour indices
// (307,200 bytes, row by row). A file is written under a temporary name and renamed into place,
// so a failed write never leaves a partial file under the target name.
#pragma once

#include <cstdint>
#include <string>

namespace mustrina {

// Throw std::runtime_error with a message that names the file on failure.
void write_png(const std::string& path, const std::uint8_t* pixels, int width, int height);
void write_raw(const std::string& path, const std::uint8_t* pixels, int width, int height);
// Any other file, written the same way.
void write_file_atomically(const std::string& path, const std::string& contents);

}  // namespace mustrina
