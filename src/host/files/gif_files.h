// SPDX-FileCopyrightText: 2026 MUSTRINA developers
// SPDX-License-Identifier: GPL-2.0-or-later
// Animated GIFs of the screen: frames of colour indices with the times they appear, streamed to
// an OutputFile (files/output_file.h) that is put in place when the animation is finished. One
// global palette (the screen's 16 colours); each frame stores only the rectangle that changed,
// with the pixels in it that stay as they were written as they are or as transparent, whichever
// compresses better.
#pragma once

#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "host/files/output_file.h"
#include "platform/clock.h"
#include "platform/screen.h"

struct GifFileType;  // giflib's

namespace mustrina {

class GifLzwEncoder;

// GIF delays are hundredths of a second; players show a delay of 0 or 1 as a tenth of a second,
// so a frame is never given less than this (see GifWriter::add_frame).
inline constexpr int kGifMinDelay = 2;
// The longest delay one GIF frame can carry.
inline constexpr int kGifMaxDelay = 65535;

// Each frame is shown from its time until the next frame's. Times are exact (host ticks); each
// boundary is rounded to hundredths of a second, so delays never drift: the delays up to a frame
// always add up to its time, rounded. Memory: about seven screens and the encoder's table of
// 128 kB, whatever the length of the film.
class GifWriter {
public:
    // Opens the output; throws OutputError (a std::runtime_error) naming `path` when it cannot.
    explicit GifWriter(const std::string& path, int width = kScreenWidth,
                       int height = kScreenHeight);
    // Into an output already made, a numbered one for instance.
    explicit GifWriter(OutputFile out, int width = kScreenWidth, int height = kScreenHeight);
    // Without finish(), nothing appears under the target name and the temporary file is removed.
    ~GifWriter();
    GifWriter(const GifWriter&) = delete;
    GifWriter& operator=(const GifWriter&) = delete;

    // The picture (width x height indices 0..15, row by row) appears at `at`, measured from the
    // first frame's time; times must not go back (std::invalid_argument). A frame equal to the one
    // before only lengthens it. A frame that would be shown for less than kGifMinDelay gives way
    // to the next one, which then appears up to that much early. Throws std::runtime_error naming
    // the file when it cannot be written; the writer is then finished, unwritten.
    void add_frame(const std::uint8_t* pixels, Ticks at);
    // The last frame stays until `end` (not before its own time; give more to hold it), the file
    // is completed and renamed into place. A last frame too short to be shown on its own takes
    // over the time of the one before. A `comment` (the recipe of the last frame) goes into a
    // comment extension after the frames. Throws as add_frame; at least one frame must be given.
    void finish(Ticks end, const std::string& comment = {});

    // The output's name; after finish(), the path the file took.
    const std::string& path() const { return path_; }
    // Frames stored so far (GIF images), and bytes written so far.
    int frames_written() const { return frames_written_; }
    std::int64_t bytes_written() const { return bytes_written_; }

private:
    struct Rect {
        int left = 0, top = 0, width = 0, height = 0;
    };
    void begin_file();
    void finish_file();
    void make_ready(std::int64_t delay);
    void put_frame(const std::uint8_t* pixels, std::int64_t delay);
    void put_image(const Rect& r, const std::uint8_t* pixels, int delay);
    void put_comment(const std::string& comment);
    Rect changed_rect(const std::uint8_t* pixels) const;
    [[noreturn]] void fail(const std::string& what);
    void discard();
    static int write_bytes(::GifFileType* gif, const unsigned char* data, int length);
    std::int64_t centiseconds(Ticks at) const;

    std::string path_;
    std::unique_ptr<OutputFile> out_;
    int width_, height_;
    std::FILE* file_ = nullptr;
    ::GifFileType* gif_ = nullptr;
    int write_errno_ = 0;
    bool done_ = false;

    // A picture is stored one step late: its delay is known when the next one begins, and the
    // film's last picture may still need to take over the time of the one before it.
    std::vector<std::uint8_t> canvas_;   // what a player shows after the stored frames
    std::vector<std::uint8_t> pending_;  // the latest picture given
    std::vector<std::uint8_t> ready_;    // the one before it, with its delay
    // A frame's pixels, which of them stay as they were, and the smallest encoding found.
    std::vector<std::uint8_t> values_, unchanged_, best_;
    std::unique_ptr<GifLzwEncoder> encoder_;
    bool has_pending_ = false;
    bool has_ready_ = false;
    std::int64_t ready_delay_ = 0;
    bool has_canvas_ = false;
    Ticks origin_ = 0, last_at_ = 0;
    std::int64_t pending_start_ = 0;  // hundredths of a second since the first frame
    int frames_written_ = 0;
    std::int64_t bytes_written_ = 0;
};

// Whether the file begins as a GIF does (false when it cannot be read).
bool is_gif_file(const std::string& path);

// The texts of every comment extension of a GIF, in file order. Throws std::runtime_error with a
// one-line message naming the file when it cannot be read or is not a GIF read whole.
std::vector<std::string> read_gif_comments(const std::string& path);

}  // namespace mustrina
