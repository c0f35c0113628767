#include "host/files/gif_files.h"

#include <gif_lib.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <stdexcept>

namespace mustrina {

namespace {

GraphicsControlBlock control_block(int delay) {
    GraphicsControlBlock gcb;
    gcb.DisposalMode = DISPOSE_DO_NOT;  // each frame is drawn over the last
    gcb.UserInputFlag = false;
    gcb.DelayTime = delay;
    gcb.TransparentColor = NO_TRANSPARENT_COLOR;
    return gcb;
}

}  // namespace

GifWriter::GifWriter(const std::string& path, int width, int height)
    : GifWriter(OutputFile(path), width, height) {}

GifWriter::GifWriter(OutputFile out, int width, int height)
    : path_(out.name()),
      width_(width),
      height_(height),
      canvas_(static_cast<std::size_t>(width) * height),
      pending_(canvas_.size()),
      ready_(canvas_.size()),
      row_(static_cast<std::size_t>(width)) {
    if (width <= 0 || height <= 0 || width > 65535 || height > 65535)
        throw std::invalid_argument("a GIF frame is 1..65535 pixels each way");
    out_ = std::make_unique<OutputFile>(std::move(out));
    file_ = out_->stream();
    try {
        begin_file();
    } catch (...) {
        discard();
        throw;
    }
}

GifWriter::~GifWriter() { discard(); }

void GifWriter::discard() {
    done_ = true;
    if (gif_) {
        int err = 0;
        EGifCloseFile(gif_, &err);
        gif_ = nullptr;
    }
    // Not committed: the temporary file goes with it.
    file_ = nullptr;
    out_.reset();
}

void GifWriter::fail(const std::string& what) {
    const std::string message = "cannot write " + path_ + ": " +
                                (write_errno_ ? std::string(std::strerror(write_errno_)) : what);
    discard();
    throw std::runtime_error(message);
}

int GifWriter::write_bytes(GifFileType* gif, const unsigned char* data, int length) {
    auto* self = static_cast<GifWriter*>(gif->UserData);
    const std::size_t n = std::fwrite(data, 1, static_cast<std::size_t>(length), self->file_);
    if (n != static_cast<std::size_t>(length) && !self->write_errno_)
        self->write_errno_ = errno ? errno : EIO;
    self->bytes_written_ += static_cast<std::int64_t>(n);
    return static_cast<int>(n);
}

void GifWriter::begin_file() {
    int err = 0;
    gif_ = EGifOpen(this, &GifWriter::write_bytes, &err);
    if (!gif_) fail(GifErrorString(err));
    // The delays and the loop need GIF89a; giflib only picks it by itself for whole files.
    EGifSetGifVersion(gif_, true);
    GifColorType colours[16];
    for (int i = 0; i < 16; ++i) {
        colours[i].Red = static_cast<GifByteType>(kPalette[i] >> 16);
        colours[i].Green = static_cast<GifByteType>(kPalette[i] >> 8);
        colours[i].Blue = static_cast<GifByteType>(kPalette[i]);
    }
    ColorMapObject* map = GifMakeMapObject(16, colours);
    if (!map) fail("out of memory");
    const int put = EGifPutScreenDesc(gif_, width_, height_, 8, 0, map);
    GifFreeMapObject(map);  // the screen descriptor keeps its own copy
    if (put == GIF_ERROR) fail(GifErrorString(gif_->Error));

    // The application extension that makes players loop for ever (a count of 0).
    static const GifByteType loop[3] = {1, 0, 0};
    if (EGifPutExtensionLeader(gif_, APPLICATION_EXT_FUNC_CODE) == GIF_ERROR ||
        EGifPutExtensionBlock(gif_, 11, "NETSCAPE2.0") == GIF_ERROR ||
        EGifPutExtensionBlock(gif_, 3, loop) == GIF_ERROR ||
        EGifPutExtensionTrailer(gif_) == GIF_ERROR)
        fail(GifErrorString(gif_->Error));
}

std::int64_t GifWriter::centiseconds(Ticks at) const {
    // Rounded half up, in two parts so that no product overflows however long the film is.
    const Ticks t = at - origin_;
    const Ticks whole = t / kTicksPerSecond, rest = t % kTicksPerSecond;
    return whole * 100 + (rest * 200 + kTicksPerSecond) / (2 * kTicksPerSecond);
}

void GifWriter::add_frame(const std::uint8_t* pixels, Ticks at) {
    if (done_) throw std::logic_error("GifWriter: a frame after the end");
    const std::size_t size = pending_.size();
    if (!has_pending_) {
        origin_ = last_at_ = at;
        std::copy(pixels, pixels + size, pending_.begin());
        pending_start_ = 0;
        has_pending_ = true;
        return;
    }
    if (at < last_at_) throw std::invalid_argument("GifWriter: frame times go back");
    last_at_ = at;
    // An unchanged frame is the same picture shown longer: nothing to store.
    if (std::memcmp(pixels, pending_.data(), size) == 0) return;
    const std::int64_t start = centiseconds(at);
    if (start - pending_start_ >= kGifMinDelay) {
        make_ready(start - pending_start_);
        pending_start_ = start;
    }
    std::copy(pixels, pixels + size, pending_.begin());
}

void GifWriter::make_ready(std::int64_t delay) {
    if (has_ready_) put_frame(ready_.data(), ready_delay_);
    std::swap(ready_, pending_);
    ready_delay_ = delay;
    has_ready_ = true;
}

void GifWriter::finish(Ticks end) {
    if (done_) throw std::logic_error("GifWriter: finished twice");
    if (!has_pending_) throw std::logic_error("GifWriter: an animation without frames");
    if (end < last_at_) throw std::invalid_argument("GifWriter: the end before the last frame");
    const std::int64_t rest = centiseconds(end) - pending_start_;
    if (rest >= kGifMinDelay || !has_ready_) {
        make_ready(std::max<std::int64_t>(rest, kGifMinDelay));
        put_frame(ready_.data(), ready_delay_);
    } else {
        // Too short to be shown on its own: the last picture takes over the time of the one
        // before it, so that the film still ends on it and on time.
        put_frame(pending_.data(), ready_delay_ + rest);
    }
    finish_file();
}

void GifWriter::finish_file() {
    int err = 0;
    const int closed = EGifCloseFile(gif_, &err);
    gif_ = nullptr;
    if (closed == GIF_ERROR) fail(GifErrorString(err));
    if (write_errno_) fail("");
    file_ = nullptr;
    const std::unique_ptr<OutputFile> out = std::move(out_);
    done_ = true;
    path_ = out->commit();  // throws OutputError, and leaves nothing behind
}

GifWriter::Rect GifWriter::changed_rect(const std::uint8_t* pixels) const {
    const std::size_t w = static_cast<std::size_t>(width_);
    auto row_differs = [&](int y) {
        return std::memcmp(pixels + y * w, canvas_.data() + y * w, w) != 0;
    };
    int top = 0;
    while (top < height_ && !row_differs(top)) ++top;
    if (top == height_) return {};
    int bottom = height_ - 1;
    while (!row_differs(bottom)) --bottom;
    int left = width_, right = -1;
    for (int y = top; y <= bottom; ++y) {
        const std::uint8_t* a = pixels + y * w;
        const std::uint8_t* b = canvas_.data() + y * w;
        for (int x = 0; x < left; ++x)
            if (a[x] != b[x]) {
                left = x;
                break;
            }
        for (int x = width_ - 1; x > right; --x)
            if (a[x] != b[x]) {
                right = x;
                break;
            }
    }
    return {left, top, right - left + 1, bottom - top + 1};
}

void GifWriter::put_frame(const std::uint8_t* pixels, std::int64_t delay) {
    Rect r = has_canvas_ ? changed_rect(pixels) : Rect{0, 0, width_, height_};
    // Nothing changed since the last stored frame (a replaced frame went back to it): one pixel,
    // unchanged, carries the delay.
    if (r.width == 0) r = {0, 0, 1, 1};
    // A delay longer than one frame can carry goes on in one-pixel frames; none of the pieces is
    // shorter than the players' minimum.
    bool first = true;
    while (first || delay > 0) {
        std::int64_t piece = std::min<std::int64_t>(delay, kGifMaxDelay);
        if (delay > kGifMaxDelay && delay - piece < kGifMinDelay) piece = delay - kGifMinDelay;
        put_image(first ? r : Rect{0, 0, 1, 1}, pixels, static_cast<int>(piece));
        delay -= piece;
        first = false;
    }
    has_canvas_ = true;
}

void GifWriter::put_image(const Rect& r, const std::uint8_t* pixels, int delay) {
    const GraphicsControlBlock gcb = control_block(delay);
    GifByteType extension[4];
    EGifGCBToExtension(&gcb, extension);
    if (EGifPutExtension(gif_, GRAPHICS_EXT_FUNC_CODE, 4, extension) == GIF_ERROR ||
        EGifPutImageDesc(gif_, r.left, r.top, r.width, r.height, false, nullptr) == GIF_ERROR)
        fail(GifErrorString(gif_->Error));
    const std::size_t w = static_cast<std::size_t>(width_);
    for (int y = r.top; y < r.top + r.height; ++y) {
        const std::uint8_t* src = pixels + y * w + r.left;
        std::uint8_t* dst = canvas_.data() + y * w + r.left;
        std::copy(src, src + r.width, dst);
        std::copy(src, src + r.width, row_.begin());
        if (EGifPutLine(gif_, row_.data(), r.width) == GIF_ERROR) fail(GifErrorString(gif_->Error));
    }
    ++frames_written_;
}

}  // namespace mustrina
