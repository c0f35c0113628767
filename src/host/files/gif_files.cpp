// SPDX-FileCopyrightText: 2026 MUSTRINA developers
// SPDX-License-Identifier: GPL-2.0-or-later
#include "host/files/gif_files.h"

#include <gif_lib.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <memory>
#include <stdexcept>

namespace mustrina {

namespace {

GraphicsControlBlock control_block(int delay, int transparent) {
    GraphicsControlBlock gcb;
    gcb.DisposalMode = DISPOSE_DO_NOT;  // each frame is drawn over the last
    gcb.UserInputFlag = false;
    gcb.DelayTime = delay;
    gcb.TransparentColor = transparent;
    return gcb;
}

// --- The frames' LZW data. giflib compresses each line as it is given, which leaves no choice
// for the pixels of a frame that did not change: written as they are or as the transparent index,
// they show the same. This encoder makes that choice as it goes, to extend the string it is
// matching, and returns the data for giflib to write as it stands (EGifPutCode).

constexpr int kColourBits = 4;  // the 16-colour palette: codes start at 5 bits
constexpr int kClearCode = 1 << kColourBits, kEndCode = kClearCode + 1;
constexpr int kMaxCode = 4095;  // GIF's 12-bit codes

// How the pixels that did not change are written.
enum class Unchanged {
    AsTheyAre,          // the picture's own indices: the frame is opaque
    Transparent,        // all of them the transparent index
    PreferTransparent,  // whichever extends the current string, the transparent index first
    Longest,            // the longest string the table holds over either choice
};

}  // namespace

class GifLzwEncoder {
public:
    // `values` are the frame's indices, `unchanged` marks those that may be written as
    // `transparent` instead (ignored for AsTheyAre). Returns the data sub-blocks, each with its
    // length byte, without the block terminator.
    const std::vector<std::uint8_t>& encode(const std::uint8_t* values,
                                            const std::uint8_t* unchanged, std::size_t count,
                                            int transparent, Unchanged how) {
        out_.clear();
        block_start_ = 0;
        bits_ = 0;
        bit_count_ = 0;
        out_.push_back(0);
        clear_table();
        put(kClearCode);
        int cur = -1;
        bool first_after_clear = true;
        values_ = values;
        unchanged_ = unchanged;
        count_ = count;
        transparent_ = transparent;
        for (std::size_t i = 0; i < count;) {
            int before = -1;  // the string before this one, which gets an entry
            if (cur >= 0) {
                put(cur);
                first_after_clear = false;
                // A full table starts again; the entry the last code would have made is never
                // made, the decoder clears first.
                if (next_code_ == kMaxCode) {
                    put(kClearCode);
                    clear_table();
                    first_after_clear = true;
                } else {
                    before = cur;
                }
            }
            const Match next = next_string(i, how, before);
            cur = next.code;
            i += next.length;
        }
        if (cur >= 0) {
            put(cur);
            // The decoder adds an entry for this last code too, unless it came right after a
            // clear, and may widen its codes for the end code.
            if (!first_after_clear && next_code_ <= kMaxCode && next_code_ == (1 << width_) &&
                width_ < 12)
                ++width_;
        }
        put(kEndCode);
        if (bit_count_ > 0) byte(static_cast<std::uint8_t>(bits_));
        if (out_[block_start_] == 0) out_.pop_back();  // an empty last block
        return out_;
    }

private:
    std::uint16_t& child(int code, int symbol) {
        return children_[static_cast<std::size_t>(code) << kColourBits | symbol];
    }
    // The indices pixel i may be written as, the preferred one first; -1 for none.
    std::pair<int, int> choices(std::size_t i, Unchanged how) const {
        const int own = values_[i];
        if (how == Unchanged::AsTheyAre || !unchanged_[i] || transparent_ == own) return {own, -1};
        if (how == Unchanged::Transparent) return {transparent_, -1};
        return {transparent_, own};
    }
    int extend(int cur, std::size_t i, Unchanged how) {
        const auto [first, second] = choices(i, how);
        if (const int c = child(cur, first)) return c;
        if (second >= 0)
            if (const int c = child(cur, second)) return c;
        return -1;
    }
    // A string of the table that the pixels from some point on may be written as.
    struct Match {
        int code, first;  // its code and its first index
        std::size_t length;
    };
    // The string that starts at pixel i: the longest one the table holds over the choices the
    // pixels leave (Longest), or the one that the preferred choices find. `before` (or -1) is the
    // string before it, whose entry the decoder makes of it and this one's first index, and
    // which this string may already use (the decoder knows it as the entry being made).
    Match next_string(std::size_t i, Unchanged how, int before) {
        const auto [first, second] =
            choices(i, how == Unchanged::Longest ? Unchanged::PreferTransparent : how);
        Match best{-1, -1, 0};
        for (const int symbol : {first, second}) {
            if (symbol < 0 || (how != Unchanged::Longest && symbol != first)) continue;
            std::uint16_t kept = 0;
            if (before >= 0) {
                kept = child(before, symbol);
                child(before, symbol) = static_cast<std::uint16_t>(next_code_);
            }
            const Match m = how == Unchanged::Longest ? longest(symbol, i) : greedy(symbol, i, how);
            if (before >= 0) child(before, symbol) = kept;
            if (m.length > best.length) best = m;
        }
        if (before >= 0) {
            child(before, best.first) = static_cast<std::uint16_t>(next_code_);
            // The decoder adds this entry a code later; the width grows when it has.
            if (next_code_ == (1 << width_) && width_ < 12) ++width_;
            ++next_code_;
        }
        return best;
    }
    Match greedy(int first, std::size_t i, Unchanged how) {
        Match m{first, first, 1};
        for (std::size_t j = i + 1; j < count_; ++j) {
            const int next = extend(m.code, j, how);
            if (next < 0) break;
            m.code = next;
            ++m.length;
        }
        return m;
    }
    Match longest(int first, std::size_t i) {
        best_ = {first, first, 1};
        budget_ = kSearchBudget;
        search(first, first, i + 1, 1);
        return best_;
    }
    // The longest string in the table from pixel i on, through `node` (`length` pixels so far,
    // beginning with `first`). A path is followed in a loop while only one choice goes on; where
    // both do, the other is tried after it. The nodes looked at are limited, so a string of
    // pixels that leave many choices costs no more than kSearchBudget steps, and the paths set
    // aside nest at most kSearchDepth deep.
    void search(int node, int first, std::size_t i, std::size_t length, int depth = 0) {
        for (;;) {
            if (length > best_.length) best_ = {node, first, length};
            if (i == count_ || budget_ == 0) return;
            --budget_;
            const auto [one, other] = choices(i, Unchanged::PreferTransparent);
            const int a = child(node, one), b = other >= 0 ? child(node, other) : 0;
            if (a && b && depth < kSearchDepth) search(b, first, i + 1, length + 1, depth + 1);
            if (!a && !b) return;
            node = a ? a : b;
            ++i;
            ++length;
        }
    }
    void clear_table() {
        // Only the rows in use: the colours' own and those of the codes given out.
        const std::size_t used = static_cast<std::size_t>(std::max(next_code_, kEndCode + 1));
        std::fill(children_.begin(), children_.begin() + static_cast<long>(used << kColourBits), 0);
        next_code_ = kEndCode + 1;
        width_ = kColourBits + 1;
    }
    void put(int code) {
        bits_ |= static_cast<std::uint32_t>(code) << bit_count_;
        bit_count_ += width_;
        while (bit_count_ >= 8) {
            byte(static_cast<std::uint8_t>(bits_));
            bits_ >>= 8;
            bit_count_ -= 8;
        }
    }
    void byte(std::uint8_t b) {
        if (out_[block_start_] == 255) {
            block_start_ = out_.size();
            out_.push_back(0);
        }
        out_.push_back(b);
        ++out_[block_start_];
    }

    std::vector<std::uint16_t> children_ =
        std::vector<std::uint16_t>((kMaxCode + 1) << kColourBits);
    static constexpr int kSearchBudget = 4096;  // steps for one string: the longest one
    static constexpr int kSearchDepth = 64;
    const std::uint8_t* values_ = nullptr;
    const std::uint8_t* unchanged_ = nullptr;
    std::size_t count_ = 0;
    int transparent_ = -1, budget_ = 0;
    Match best_{};
    std::vector<std::uint8_t> out_;
    std::size_t block_start_ = 0;
    std::uint32_t bits_ = 0;
    int bit_count_ = 0;
    int next_code_ = kMaxCode + 1;  // the whole table is cleared first
    int width_ = kColourBits + 1;
};

GifWriter::GifWriter(const std::string& path, int width, int height)
    : GifWriter(OutputFile(path), width, height) {}

GifWriter::GifWriter(OutputFile out, int width, int height)
    : path_(out.name()),
      width_(width),
      height_(height),
      canvas_(static_cast<std::size_t>(width) * height),
      pending_(canvas_.size()),
      ready_(canvas_.size()),
      encoder_(std::make_unique<GifLzwEncoder>()) {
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

void GifWriter::finish(Ticks end, const std::string& comment) {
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
    if (!comment.empty()) put_comment(comment);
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

void GifWriter::put_comment(const std::string& comment) {
    // A comment extension is a chain of sub-blocks of at most 255 bytes.
    if (EGifPutExtensionLeader(gif_, COMMENT_EXT_FUNC_CODE) == GIF_ERROR)
        fail(GifErrorString(gif_->Error));
    for (std::size_t at = 0; at < comment.size(); at += 255) {
        const std::size_t n = std::min<std::size_t>(255, comment.size() - at);
        if (EGifPutExtensionBlock(gif_, static_cast<int>(n), comment.data() + at) == GIF_ERROR)
            fail(GifErrorString(gif_->Error));
    }
    if (EGifPutExtensionTrailer(gif_) == GIF_ERROR) fail(GifErrorString(gif_->Error));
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
    // The frame's pixels, and which of them a player shows already.
    const std::size_t w = static_cast<std::size_t>(width_);
    values_.clear();
    unchanged_.clear();
    int changed_to[16] = {}, kept[16] = {};
    for (int y = r.top; y < r.top + r.height; ++y) {
        const std::uint8_t* src = pixels + y * w + r.left;
        const std::uint8_t* shown = canvas_.data() + y * w + r.left;
        for (int x = 0; x < r.width; ++x) {
            const std::uint8_t v = src[x] & 15;
            const bool same = has_canvas_ && shown[x] == v;
            values_.push_back(v);
            unchanged_.push_back(same);
            ++(same ? kept : changed_to)[v];
        }
    }
    // The transparent index is one that no changed pixel takes, and of those the one most of the
    // unchanged pixels have: they are then the same either way.
    int transparent = NO_TRANSPARENT_COLOR;
    for (int c = 0; c < 16; ++c)
        if (changed_to[c] == 0 && (transparent < 0 || kept[c] > kept[transparent])) transparent = c;
    bool any_kept = false;
    for (int c = 0; c < 16; ++c) any_kept = any_kept || kept[c] > 0;
    // Each way encoded, the smallest kept.
    std::vector<Unchanged> ways{Unchanged::AsTheyAre};
    if (transparent >= 0 && any_kept)
        ways.insert(ways.end(),
                    {Unchanged::Transparent, Unchanged::PreferTransparent, Unchanged::Longest});
    bool opaque = true;
    best_.clear();
    for (const Unchanged how : ways) {
        const std::vector<std::uint8_t>& data =
            encoder_->encode(values_.data(), unchanged_.data(), values_.size(), transparent, how);
        if (!best_.empty() && data.size() >= best_.size()) continue;
        best_ = data;
        opaque = how == Unchanged::AsTheyAre;
    }

    const GraphicsControlBlock gcb =
        control_block(delay, opaque ? NO_TRANSPARENT_COLOR : transparent);
    GifByteType extension[4];
    EGifGCBToExtension(&gcb, extension);
    if (EGifPutExtension(gif_, GRAPHICS_EXT_FUNC_CODE, 4, extension) == GIF_ERROR ||
        EGifPutImageDesc(gif_, r.left, r.top, r.width, r.height, false, nullptr) == GIF_ERROR)
        fail(GifErrorString(gif_->Error));
    // giflib writes the data as it stands, block by block (each with its length byte first).
    for (std::size_t at = 0; at < best_.size(); at += best_[at] + 1u) {
        const int put = at == 0 ? EGifPutCode(gif_, kColourBits, &best_[at])
                                : EGifPutCodeNext(gif_, &best_[at]);
        if (put == GIF_ERROR) fail(GifErrorString(gif_->Error));
    }
    if (EGifPutCodeNext(gif_, nullptr) == GIF_ERROR) fail(GifErrorString(gif_->Error));
    for (int y = r.top; y < r.top + r.height; ++y) {
        const std::uint8_t* src = pixels + y * w + r.left;
        std::copy(src, src + r.width, canvas_.data() + y * w + r.left);
    }
    ++frames_written_;
}

}  // namespace mustrina

namespace mustrina {

bool is_gif_file(const std::string& path) {
    std::FILE* f = std::fopen(path.c_str(), "rb");
    if (!f) return false;
    char head[6] = {};
    const bool gif = std::fread(head, 1, sizeof head, f) == sizeof head &&
                     (std::memcmp(head, "GIF87a", 6) == 0 || std::memcmp(head, "GIF89a", 6) == 0);
    std::fclose(f);
    return gif;
}

std::vector<std::string> read_gif_comments(const std::string& path) {
    int err = 0;
    GifFileType* gif = DGifOpenFileName(path.c_str(), &err);
    if (!gif)
        throw std::runtime_error(
            "cannot read " + path + ": " +
            (err == D_GIF_ERR_OPEN_FAILED ? std::strerror(errno) : GifErrorString(err)));
    std::vector<std::string> comments;
    // Only the blocks are walked: the images' compressed data is passed over, never decoded.
    const auto walk = [&]() -> bool {
        for (;;) {
            GifRecordType type = UNDEFINED_RECORD_TYPE;
            if (DGifGetRecordType(gif, &type) == GIF_ERROR) return false;
            if (type == TERMINATE_RECORD_TYPE) return true;
            GifByteType* block = nullptr;
            if (type == IMAGE_DESC_RECORD_TYPE) {
                int code_size = 0;
                if (DGifGetImageDesc(gif) == GIF_ERROR ||
                    DGifGetCode(gif, &code_size, &block) == GIF_ERROR)
                    return false;
                while (block)
                    if (DGifGetCodeNext(gif, &block) == GIF_ERROR) return false;
                continue;
            }
            if (type != EXTENSION_RECORD_TYPE) return false;
            int code = 0;
            if (DGifGetExtension(gif, &code, &block) == GIF_ERROR) return false;
            std::string text;
            while (block) {
                if (code == COMMENT_EXT_FUNC_CODE && text.size() < (1u << 20))
                    text.append(reinterpret_cast<const char*>(block + 1), block[0]);
                if (DGifGetExtensionNext(gif, &block) == GIF_ERROR) return false;
            }
            if (code == COMMENT_EXT_FUNC_CODE) comments.push_back(std::move(text));
        }
    };
    const bool whole = walk();
    const int error = gif->Error;
    DGifCloseFile(gif, &err);
    if (!whole)
        throw std::runtime_error("cannot read " + path + ": " +
                                 (error ? GifErrorString(error) : "the picture is cut short"));
    return comments;
}

}  // namespace mustrina
