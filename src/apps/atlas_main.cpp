// SPDX-FileCopyrightText: 2026 MUSTRINA developers
// SPDX-License-Identifier: GPL-2.0-or-later
// mustrina-atlas: many patterns side by side, each drawn exactly as mustrina-render draws it, on
// every processor; as a contact sheet that carries the options that make it again, or as a web
// page of thumbnails that open the full pictures and the web edition.
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <iostream>
#include <memory>
#include <mutex>
#include <numeric>
#include <string>
#include <thread>
#include <vector>

#include "apps/atlas_cli.h"
#include "apps/atlas_page.h"
#include "apps/atlas_sheet.h"
#include "apps/render_cli.h"
#include "engine/program.h"
#include "host/files/image_files.h"
#include "host/files/output_file.h"
#include "host/headless/headless_host.h"
#include "host/terminal_text.h"
#include "pattern/pattern_setup.h"
#include "pattern/recipe.h"
#include "pattern/web_address.h"

using namespace mustrina;
namespace fs = std::filesystem;

namespace {

// The cells are drawn on many threads, which look at this between pieces of work: a signal only
// notes itself, and the program stops where it can clean up (the hidden pictures folder).
volatile sig_atomic_t g_signal = 0;

void on_signal(int number) { g_signal = number; }

const std::string kSoftware = std::string("mustrina-atlas ") + MUSTRINA_VERSION;

// What a drawn cell leaves for the page.
struct CellResult {
    std::string recipe, address;
};

class Atlas {
public:
    Atlas(const AtlasRequest& request, ContactSheet* sheet, const std::string& folder)
        : r_(request), sheet_(sheet), folder_(folder), results_(request.cells.size()) {}

    // Draws every cell on r_.jobs threads, longest first; returns false when stopped by a signal
    // or a failure (failure() says which).
    bool run() {
        std::vector<std::int64_t> cost = costs();
        order_.resize(r_.cells.size());
        std::iota(order_.begin(), order_.end(), 0);
        std::stable_sort(order_.begin(), order_.end(),
                         [&](int a, int b) { return cost[a] > cost[b]; });
        total_ =
            std::max<std::int64_t>(1, std::accumulate(cost.begin(), cost.end(), std::int64_t{0}));
        const unsigned jobs = std::min<unsigned>(r_.jobs, static_cast<unsigned>(r_.cells.size()));
        std::vector<std::thread> threads;
        terminal_ = ::isatty(STDERR_FILENO) == 1;
        running_ = jobs;
        if (jobs == 1) {
            // One job is done here: a thread of its own would only wait to be scheduled.
            single_ = true;
            work();
        } else {
            for (unsigned j = 0; j < jobs; ++j) threads.emplace_back([this] { work(); });
            show_progress();
            for (std::thread& t : threads) t.join();
        }
        if (terminal_) std::fputs("\r\033[K", stderr);
        return !stopped();
    }

    bool stopped() const { return g_signal != 0 || failed_; }
    const std::string& failure() const { return failure_; }
    const std::vector<CellResult>& results() const { return results_; }

private:
    // Passes each cell runs, to hand out the longest first.
    std::vector<std::int64_t> costs() const {
        HeadlessHost host;
        Machine machine(host);
        Program program(machine, ProgramOptions{.intro = false});
        program.start_up();
        std::vector<std::int64_t> cost;
        for (const AtlasCell& cell : r_.cells) {
            ProgramState st = program.state();
            st.param_x = cell.pattern.values.x;
            st.param_y = cell.pattern.values.y;
            st.param_h = cell.pattern.values.h;
            const std::int64_t period = path_period(st);
            const RenderRequest& p = cell.pattern;
            cost.push_back((p.cycle    ? period
                            : p.passes ? *p.passes
                                       : period / 2) *
                               (p.mirror ? 2 : 1) +
                           1);
        }
        return cost;
    }

    void work() {
        for (;;) {
            const std::size_t k = next_.fetch_add(1);
            if (k >= order_.size() || stopped()) break;
            try {
                draw(order_[k]);
            } catch (const std::exception& e) {
                fail(e.what());
            } catch (...) {
                fail("the pattern failed");
            }
            {
                std::lock_guard lock(mutex_);
                ++cells_done_;
                if (single_) print_progress();
            }
            wake_.notify_one();
        }
        std::lock_guard lock(mutex_);
        --running_;
        wake_.notify_one();
    }

    void fail(const std::string& why) {
        std::lock_guard lock(mutex_);
        if (!failed_) failure_ = one_line(why);
        failed_ = true;
    }

    void draw(int index) {
        const AtlasCell& cell = r_.cells[index];
        HeadlessHost host;
        Machine machine(host);
        Program program(machine, ProgramOptions{.intro = false});
        program.start_up();
        std::int64_t left = set_up_pattern(program, cell.pattern);
        // In pieces, so that Ctrl+C stops a long pattern soon.
        constexpr std::int64_t kPiece = 8192;
        while (left > 0) {
            if (stopped()) return;
            const std::int64_t n = std::min(left, kPiece);
            run_passes(program, n);
            left -= n;
            passes_done_ += n * (cell.pattern.mirror ? 2 : 1);
            if (single_) print_progress();
        }
        const std::uint8_t* screen = machine.screen.pixels();
        const Picture reduced = reduce_work_area(screen, r_.cell_scale);
        if (sheet_) sheet_->put_cell(index, reduced);
        if (folder_.empty()) return;
        const std::vector<PngText> texts = picture_texts(program.state(), kSoftware);
        const Picture full{kScreenWidth, kScreenHeight, true,
                           std::vector<std::uint8_t>(screen, screen + kScreenPixels)};
        write_output(folder_ + "/" + picture_name(index, false), png_bytes(full, texts));
        write_output(folder_ + "/" + picture_name(index, true), png_bytes(reduced, texts));
        const auto recipe = drawn_recipe(program.state());
        results_[index] = {recipe ? recipe_text(*recipe) : "", pattern_address(program.state())};
    }

    void show_progress() {
        std::unique_lock lock(mutex_);
        while (running_ > 0) {
            wake_.wait_for(lock, std::chrono::milliseconds(100));
            print_progress();
        }
    }

    // Under the lock, or on the one thread there is.
    void print_progress() {
        if (!terminal_) return;
        const double part = std::min(1.0, double(passes_done_) / double(total_));
        const int width = 40, filled = static_cast<int>(part * width);
        std::fprintf(stderr, "\rmustrina-atlas [%s%s] %zu/%zu", std::string(filled, '#').c_str(),
                     std::string(width - filled, '.').c_str(), cells_done_, order_.size());
        std::fflush(stderr);
    }

public:
    static std::string picture_name(int index, bool small) {
        char name[32];
        std::snprintf(name, sizeof name, "%04d%s.png", index + 1, small ? "-small" : "");
        return name;
    }

private:
    const AtlasRequest& r_;
    ContactSheet* sheet_;
    std::string folder_;
    std::vector<CellResult> results_;
    std::vector<int> order_;
    std::atomic<std::size_t> next_{0};
    std::atomic<std::int64_t> passes_done_{0};
    std::int64_t total_ = 1;
    std::mutex mutex_;
    std::condition_variable wake_;
    std::size_t cells_done_ = 0;
    unsigned running_ = 0;
    std::atomic<bool> failed_{false};
    bool terminal_ = false, single_ = false;
    std::string failure_;
};

std::vector<std::string> words_of(const std::string& text) {
    std::vector<std::string> words;
    std::size_t start = 0;
    while (start < text.size()) {
        const std::size_t end = text.find(' ', start);
        words.push_back(text.substr(start, end - start));
        if (end == std::string::npos) break;
        start = end + 1;
    }
    return words;
}

// The lines under a cell: its title, then its values.
std::vector<std::string> cell_lines(const AtlasCell& cell, int chars) {
    std::vector<std::string> lines = label_lines(words_of(cell.title), chars);
    const std::vector<std::string> values = label_lines(cell.label, chars);
    lines.insert(lines.end(), values.begin(), values.end());
    return lines;
}

// The page's picture folder: the page's name without .html, and -pictures.
std::string picture_folder(const std::string& page) {
    std::string stem = fs::path(page).filename().string();
    if (stem.size() > 5 && stem.compare(stem.size() - 5, 5, ".html") == 0)
        stem.resize(stem.size() - 5);
    return stem + "-pictures";
}

// As the other tools end on a signal: one line, and 128 + the signal's number.
[[noreturn]] void stop_on_signal() {
    const int sig = g_signal;
    std::fprintf(stderr, "mustrina-atlas: stopped by %s; the output was not written\n",
                 sig == SIGINT    ? "SIGINT"
                 : sig == SIGTERM ? "SIGTERM"
                                  : "SIGHUP");
    std::exit(128 + sig);
}

}  // namespace

int main(int argc, char** argv) {
    AtlasRequest r;
    try {
        r = parse_atlas_options(std::vector<std::string>(argv + 1, argv + argc),
                                std::max(1u, std::thread::hardware_concurrency()));
    } catch (const AtlasUsageError& e) {
        std::cerr << "mustrina-atlas: " << e.what() << " (see --help)\n";
        return 2;
    }
    if (r.help) {
        std::fputs(kAtlasUsage, stdout);
        return 0;
    }
    if (r.version) {
        std::printf("mustrina-atlas %s\n", MUSTRINA_VERSION);
        return 0;
    }
    struct sigaction action {};
    action.sa_handler = on_signal;
    // A write to a slow pipe (--png -) goes on after the signal is noted.
    action.sa_flags = SA_RESTART;
    sigemptyset(&action.sa_mask);
    for (const int number : {SIGINT, SIGTERM, SIGHUP}) {
        // A signal ignored from the start stays ignored (nohup, a background job).
        struct sigaction old {};
        if (::sigaction(number, nullptr, &old) == 0 && old.sa_handler == SIG_IGN) continue;
        ::sigaction(number, &action, nullptr);
    }

    const int cells = static_cast<int>(r.cells.size());
    SheetLayout layout{.scale = r.cell_scale,
                       .columns = std::min(r.columns, cells),
                       .rows = (cells + r.columns - 1) / r.columns};
    std::vector<std::vector<std::string>> labels;
    for (const AtlasCell& cell : r.cells) {
        labels.push_back(cell_lines(cell, layout.cell_width() / 8));
        layout.label_lines = std::max(layout.label_lines, static_cast<int>(labels.back().size()));
    }
    const std::string command = "mustrina-atlas " + r.recipe;
    const std::vector<std::string> footer =
        label_lines(words_of(r.shown), (layout.width() - 2 * kSheetMargin) / 8);
    layout.footer_lines = static_cast<int>(footer.size());

    std::unique_ptr<ContactSheet> sheet;
    std::string folder, temp_folder;
    try {
        if (!r.png.empty()) sheet = std::make_unique<ContactSheet>(layout);
        if (!r.html.empty()) {
            const fs::path page(r.html);
            folder = (page.parent_path() / picture_folder(r.html)).string();
            std::string pattern =
                (page.parent_path() / ("." + picture_folder(r.html) + ".tmp-XXXXXX")).string();
            if (!::mkdtemp(pattern.data()))
                throw std::runtime_error("cannot write " + folder + ": " + std::strerror(errno));
            temp_folder = pattern;
            // mkdtemp makes it the owner's alone; the pictures are as public as any new file.
            const mode_t mask = ::umask(0);
            ::umask(mask);
            ::chmod(temp_folder.c_str(), 0777 & ~mask);
        }
    } catch (const std::exception& e) {
        std::cerr << "mustrina-atlas: " << one_line(e.what()) << "\n";
        return 1;
    }
    const auto clean_up = [&] {
        std::error_code ignored;
        if (!temp_folder.empty()) fs::remove_all(temp_folder, ignored);
    };

    Atlas atlas(r, sheet.get(), temp_folder);
    if (!atlas.run()) {
        clean_up();
        if (g_signal) stop_on_signal();
        std::cerr << "mustrina-atlas: " << atlas.failure() << "\n";
        return 1;
    }
    try {
        std::string sheet_bytes, html;
        if (sheet) {
            for (int k = 0; k < cells; ++k) sheet->put_label(k, labels[k]);
            sheet->put_footer(footer);
            const std::vector<PngText> texts = {
                {"Software", kSoftware, false},
                {kAtlasRecipeKeyword, r.recipe, true},
                {"Description",
                 "A MUSTRINA atlas of " + std::to_string(cells) + " patterns: " + command, true}};
            sheet_bytes = png_bytes(sheet->picture(), texts, r.jobs);
        }
        if (!temp_folder.empty()) {
            std::vector<PageCell> page;
            const std::string link_folder = address_of_name(picture_folder(r.html)) + "/";
            for (int k = 0; k < cells; ++k) {
                page.push_back(
                    {r.cells[k].title, r.cells[k].label, atlas.results()[k].recipe,
                     link_folder + Atlas::picture_name(k, false),
                     link_folder + Atlas::picture_name(k, true), layout.cell_width(),
                     layout.cell_height(),
                     r.web_url.empty() ? "" : r.web_url + "#" + atlas.results()[k].address});
            }
            html = atlas_page(r.title, command, page);
            const fs::file_status there = fs::symlink_status(folder);
            if (fs::exists(there) && !fs::is_directory(there))
                throw std::runtime_error("cannot write " + folder + ": it is not a folder");
        }
        // The last moment to stop with nothing written: from here on the outputs are put in
        // place whole, a signal or not.
        if (g_signal) {
            clean_up();
            stop_on_signal();
        }
        if (sheet) write_output(r.png, sheet_bytes);
        if (!temp_folder.empty()) {
            // The old folder makes way for the new one, which is whole by now.
            std::error_code err;
            std::string old;
            if (fs::exists(fs::symlink_status(folder))) {
                old = temp_folder + ".old";
                fs::rename(folder, old, err);
                if (err) throw std::runtime_error("cannot write " + folder + ": " + err.message());
            }
            fs::rename(temp_folder, folder, err);
            if (err) {
                std::error_code ignored;
                if (!old.empty()) fs::rename(old, folder, ignored);
                throw std::runtime_error("cannot write " + folder + ": " + err.message());
            }
            temp_folder.clear();
            if (!old.empty()) fs::remove_all(old, err);
            write_output(r.html, html);
        }
    } catch (const std::exception& e) {
        clean_up();
        std::cerr << "mustrina-atlas: " << one_line(e.what()) << "\n";
        return 1;
    }
    // Standard output may be the sheet itself: then the count goes where messages go.
    std::fprintf(!r.png.empty() && same_output(r.png, "-") ? stderr : stdout, "cells: %d\n", cells);
    return 0;
}
