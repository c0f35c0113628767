// SPDX-FileCopyrightText: 2026 MUSTRINA developers
// SPDX-License-Identifier: GPL-2.0-or-later
// Printouts as PDF pages: what the print head does with the bytes, and the value list as it comes
// back out of the PDF through pdftotext, line by line, with its line-drawing characters and
// umlauts.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "extras/value_list.h"
#include "host/files/pdf_page.h"
#include "platform/cp437.h"
#include "run/replay.h"

namespace mustrina {
namespace {

namespace fs = std::filesystem;

// The first lines of a sheet that hold anything; the rest must be blank.
using Sheet = std::vector<std::string>;

// Each expected line is padded with blanks to the full width and each line past the list is taken
// as blank, so stray output anywhere on a sheet fails. The size checks come first because the
// loops index by the expected counts. They end only this function, and the caller goes on with its
// next case.
void expect_sheets(std::string_view bytes, const std::vector<Sheet>& expected) {
    const std::vector<PrintedSheet> sheets = lay_out_printout(bytes);
    ASSERT_EQ(sheets.size(), expected.size());
    for (std::size_t s = 0; s < sheets.size(); ++s) {
        ASSERT_EQ(sheets[s].size(), static_cast<std::size_t>(kPrinterLines));
        for (int line = 0; line < kPrinterLines; ++line) {
            std::string want = line < static_cast<int>(expected[s].size()) ? expected[s][line] : "";
            want.resize(kPrinterColumns, ' ');
            EXPECT_EQ(sheets[s][line], want) << "sheet " << s + 1 << ", line " << line + 1;
        }
    }
}

TEST(PrintoutLayout, ThePrintHeadMovesAsOnALinePrinter) {
    struct Case {
        const char* name;
        std::string bytes;
        std::vector<Sheet> sheets;
    };
    const std::string x80(80, 'x');
    std::string sixty_seven_lines;
    for (int i = 1; i <= 67; ++i) sixty_seven_lines += std::to_string(i) + "\r\n";
    // The numbers are parted by CR LF, so the first "67" found is the last line's own. The cut
    // keeps the CR LF after 66, which leaves the head just below a full sheet.
    const std::string sixty_six_lines = sixty_seven_lines.substr(0, sixty_seven_lines.find("67"));
    Sheet first_sixty_six;
    for (int i = 1; i <= 66; ++i) first_sixty_six.push_back(std::to_string(i));
    const Case cases[] = {
        {"CR LF ends a line", "AB\r\nCD\r\n", {{"AB", "CD"}}},
        {"LF alone also goes back to column 1", "AB\nCD", {{"AB", "CD"}}},
        {"blank lines", "A\r\n\r\n\r\nB", {{"A", "", "", "B"}}},
        {"CR alone prints over the line", "ABC\rX", {{"XBC"}}},
        {"a blank never erases", "ABC\r  D", {{"ABD"}}},
        {"FF ends the sheet", "A\fB", {{"A"}, {"B"}}},
        {"nothing after the last FF is no sheet", "A\r\n\f\r\n", {{"A"}}},
        {"FF alone is a blank sheet", "\f", {{}}},
        {"two FFs, two sheets", "\f\f", {{}, {}}},
        {"an empty printout is a blank sheet", "", {{}}},
        {"NUL is ignored", std::string("A\0B", 3), {{"AB"}}},
        {"other control bytes print their glyphs",
         "\x01\x07\x08\x09\x0b\x1b\x7f",
         {{"\x01\x07\x08\x09\x0b\x1b\x7f"}}},
        {"line-drawing characters and umlauts", cp437("┌─┐ Wünsche"), {{cp437("┌─┐ Wünsche")}}},
        {"a line of 80 fits", x80 + "\r\nB", {{x80, "B"}}},
        {"the 81st column goes on in the next line", x80 + "yz", {{x80, "yz"}}},
        {"the 67th line goes on the next sheet", sixty_seven_lines, {first_sixty_six, {"67"}}},
        {"a form feed after a full sheet adds no blank one",
         sixty_six_lines + "\f\r\nA",
         {first_sixty_six, {"", "A"}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        expect_sheets(c.bytes, c.sheets);
    }
}

// Joins the pieces in the order they are sent, so it does not matter how the program splits a
// printout into calls.
struct Recorder final : PrinterDevice {
    std::string bytes;
    void send(std::string_view b) override { bytes.append(b); }
};

// The bytes of `count` value lists as the program prints them on key D.
std::string value_lists(int count) {
    // Declared before the replay, which reaches it through a plain pointer, and so destroyed after
    // it.
    Recorder printer;
    ReplayOptions options;
    options.printer = &printer;
    options.program.intro = false;
    Replay replay(options);
    // The script waits after each key as well, so that the printing has time to run before the
    // next key or the end. For two lists it reads: wait 0.2, key D, wait 0.3, key D, wait 0.3.
    std::string script = "wait 0.2\n";
    for (int i = 0; i < count; ++i) script += "key D\nwait 0.3\n";
    replay.load(script);
    replay.run();
    return printer.bytes;
}

// The page as UTF-8 text, line by line, without the form feed's line.
std::vector<std::string> value_list_text() {
    std::vector<std::string> lines;
    for (const PrintedLine& l : value_list_page())
        if (l.text != "\f") lines.push_back(cp437_to_utf8(l.margin + l.text));
    return lines;
}

// Drops leading blanks, since `out` is still empty then, and shortens each later run to one blank;
// the one that may be left at the end is taken off last. "  a   b " becomes "a b". An empty or
// blank line becomes "".
std::string collapse_blanks(const std::string& line) {
    std::string out;
    for (char c : line) {
        if (c == ' ' && (out.empty() || out.back() == ' ')) continue;
        out += c;
    }
    while (!out.empty() && out.back() == ' ') out.pop_back();
    return out;
}

// Gives each test a folder of its own, named after the process and the test, so that test programs
// running side by side do not share files. TearDown also runs after a failed ASSERT, so the folder
// goes in either case.
struct PdfPages : ::testing::Test {
    fs::path dir;
    void SetUp() override {
        dir = fs::temp_directory_path() /
              ("mustrina-pdf-" + std::to_string(::getpid()) + "-" +
               ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::create_directories(dir);
    }
    void TearDown() override { fs::remove_all(dir); }

    // A poppler tool's standard output; the test fails if the tool is not there.
    std::string run(const std::string& command) {
        const fs::path out = dir / "out.txt";
        // The command goes to the shell as it stands, so callers quote their paths. Error output
        // lands in the same file, to be shown when the tool fails; a warning would thus also
        // become part of the returned text.
        const int status = std::system((command + " >'" + out.string() + "' 2>&1").c_str());
        std::stringstream ss;
        ss << std::ifstream(out).rdbuf();
        // The shell reports 127 for a command it cannot find. A tool ended by a signal has no exit
        // code and counts as -1, which fails the check for 0.
        const int code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        EXPECT_NE(code, 127) << command << ": not found (apt-get install poppler-utils)";
        EXPECT_EQ(code, 0) << command << ": " << ss.str();
        return ss.str();
    }
    // The text of each page, line by line.
    std::vector<std::vector<std::string>> pages_of(const std::string& text) {
        // pdftotext puts a form feed after each page, the last one included, so the split leaves
        // an empty page at the end, which is dropped. "a\nb\n\fc\n\f" gives {a, b} and {c}. A line
        // is stored only when its newline comes.
        std::vector<std::vector<std::string>> pages(1);
        std::string line;
        for (char c : text) {
            if (c == '\f') {
                pages.emplace_back();
            } else if (c == '\n') {
                pages.back().push_back(line);
                line.clear();
            } else {
                line += c;
            }
        }
        if (pages.back().empty()) pages.pop_back();
        return pages;
    }
};

TEST_F(PdfPages, TheValueListComesBackLineByLine) {
    const std::string bytes = value_lists(2);
    const fs::path pdf = dir / "value-list.pdf";
    write_printout_pdf(pdf.string(), bytes);

    const std::string info = run("pdfinfo '" + pdf.string() + "'");
    EXPECT_NE(info.find("Pages:           2\n"), std::string::npos) << info;
    EXPECT_NE(info.find("(A4)"), std::string::npos) << info;
    const std::string fonts = run("pdffonts '" + pdf.string() + "'");
    EXPECT_NE(fonts.find("Unifont"), std::string::npos) << fonts;

    // With the page's column pitch given, the text comes back column for column; pdftotext only
    // leaves out the margin of the sheet, the same for every line, and the blanks at the ends of
    // the lines, which leave no trace on paper.
    const std::vector<std::string> expected = value_list_text();
    // Pins the length of the list itself, so that a list cut short on both sides of the comparison
    // cannot pass.
    ASSERT_EQ(expected.size(), 59u);
    // The pitch is in points: 80 columns of 6.4 take 512, which fits the width of an A4 page,
    // about 595. It has to change together with the column width used for the PDF.
    const std::string fixed =
        run("pdftotext -layout -fixed 6.4 -enc UTF-8 '" + pdf.string() + "' -");
    const auto pages = pages_of(fixed);
    ASSERT_EQ(pages.size(), 2u) << fixed;
    for (const auto& page : pages) {
        ASSERT_EQ(page.size(), expected.size()) << fixed;
        // The lengths are unsigned: were the page's line the shorter one, the subtraction would
        // wrap round to a huge indent.
        ASSERT_GE(page[0].size(), expected[0].size());
        // The first line sets the indent for the whole page, so a line shifted against the others
        // shows up as a difference.
        const std::size_t indent = page[0].size() - expected[0].size();
        for (std::size_t i = 0; i < expected.size(); ++i) {
            std::string want = expected[i].empty() ? "" : std::string(indent, ' ') + expected[i];
            // For an empty or blank line nothing is found, and npos + 1 wraps to 0, so the whole
            // line is erased.
            want.erase(want.find_last_not_of(' ') + 1);
            EXPECT_EQ(page[i], want) << "line " << i + 1;
        }
    }

    // Without it, pdftotext guesses the spacing between words; the words are the page's.
    const std::string guessed = run("pdftotext -layout -enc UTF-8 '" + pdf.string() + "' -");
    const auto guessed_pages = pages_of(guessed);
    ASSERT_EQ(guessed_pages.size(), 2u) << guessed;
    for (const auto& page : guessed_pages) {
        // Blank lines count here too: only the spacing within a line may differ, not the number of
        // lines.
        ASSERT_EQ(page.size(), expected.size()) << guessed;
        for (std::size_t i = 0; i < expected.size(); ++i)
            EXPECT_EQ(collapse_blanks(page[i]), collapse_blanks(expected[i])) << "line " << i + 1;
    }
}

// This test does not call run(), whose out.txt would stay in the folder and get in the way of the
// look at its contents at the end.
TEST_F(PdfPages, ThePdfInMemoryIsTheFileAndAMissingFolderIsAClearError) {
    const std::string bytes = value_lists(1);
    const std::string pdf = printout_pdf(bytes);
    EXPECT_EQ(pdf.substr(0, 5), "%PDF-");
    EXPECT_NE(pdf.find("%%EOF"), std::string::npos);

    const std::string missing = (dir / "no-such-folder" / "mustrina-page-001.pdf").string();
    // The error has to name the full path and give the system's reason, so that a user can see
    // which folder is missing.
    try {
        write_printout_pdf(missing, bytes);
        FAIL() << "a PDF written into a missing folder";
    } catch (const std::runtime_error& e) {
        const std::string what = e.what();
        EXPECT_NE(what.find(missing), std::string::npos) << what;
        EXPECT_NE(what.find("No such file or directory"), std::string::npos) << what;
    }
    // The failed write must not have created the folder on its way.
    EXPECT_FALSE(fs::exists(dir / "no-such-folder"));

    const fs::path written = dir / "page.pdf";
    write_printout_pdf(written.string(), bytes);
    std::stringstream ss;
    ss << std::ifstream(written, std::ios::binary).rdbuf();
    // A rough lower bound, enough to tell a page with content from a bare header.
    EXPECT_GT(ss.str().size(), 1000u);
    EXPECT_EQ(ss.str().substr(0, 5), "%PDF-");
    EXPECT_EQ(fs::directory_iterator(dir)->path().filename(), "page.pdf");  // no temporary left
}

}  // namespace
}  // namespace mustrina
