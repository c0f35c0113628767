// SPDX-FileCopyrightText: 2026 MUSTRINA developers
// SPDX-License-Identifier: GPL-2.0-or-later
// The PDF printers: each printout a one-page PDF, as a numbered file in a folder or on a
// program's standard input, with the printer question and its retry when delivery fails.
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "extras/value_list.h"
#include "host/files/pdf_page.h"
#include "host/printers/pdf_printer.h"
#include "host/printers/printer_devices.h"
#include "host/printers/printer_forms.h"
#include "platform/cp437.h"
#include "run/replay.h"
#include "support/failure_of.h"
#include "support/screen_views.h"

namespace mustrina {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using test_support::failure_of;
using test_support::panel_text_pixels;
using test_support::question_pixels;

struct TempDir {
    fs::path path;
    TempDir() {
        std::string templ = (fs::temp_directory_path() / "mustrina-pdf-printer-XXXXXX").string();
        path = mkdtemp(templ.data());
    }
    ~TempDir() { fs::remove_all(path); }
};

std::string read_file(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// Every name in the folder, hidden ones included: what a failure leaves behind shows here.
std::set<std::string> names_in(const fs::path& dir) {
    std::set<std::string> names;
    for (const auto& entry : fs::directory_iterator(dir)) names.insert(entry.path().filename());
    return names;
}

// The bytes of one value list, as the program sends them.
std::string page_bytes() {
    std::string out;
    for (const PrintedLine& l : value_list_page()) out += l.margin + l.text + "\r\n";
    return out;
}

// A PDF with its creation time taken out: the rest is the same for the same printout.
std::string without_date(std::string pdf) {
    const std::size_t at = pdf.find("/CreationDate (");
    if (at != std::string::npos) pdf.erase(at, pdf.find(')', at) + 1 - at);
    return pdf;
}

// Whether a file holds the PDF of these printed bytes (told briefly: a PDF is long).
testing::AssertionResult holds_pdf_of(const fs::path& file, std::string_view bytes) {
    const std::string got = without_date(read_file(file));
    const std::string want = without_date(printout_pdf(bytes));
    if (got == want) return testing::AssertionSuccess();
    return testing::AssertionFailure()
           << file.filename() << " holds " << got.size() << " bytes, not the " << want.size()
           << " of that printout's PDF";
}

// A program's standard output and its exit code.
std::string run(const std::string& command, int& code) {
    TempDir dir;
    const fs::path out = dir.path / "out.txt";
    const int status = std::system((command + " >'" + out.string() + "' 2>&1").c_str());
    code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return read_file(out);
}

// A page file is one A4 page whose text is the value list, line by line; pdftotext leaves out
// only the sheet's margin, the same for every line, and the blanks at the ends of the lines.
void expect_value_list_page(const fs::path& pdf) {
    SCOPED_TRACE(pdf.filename().string());
    int code = 0;
    const std::string info = run("pdfinfo '" + pdf.string() + "'", code);
    ASSERT_EQ(code, 0) << info << " (apt-get install poppler-utils)";
    EXPECT_NE(info.find("Pages:           1\n"), std::string::npos) << info;
    EXPECT_NE(info.find("(A4)"), std::string::npos) << info;

    const std::string text =
        run("pdftotext -layout -fixed 6.4 -enc UTF-8 '" + pdf.string() + "' -", code);
    ASSERT_EQ(code, 0) << text;
    std::vector<std::string> lines;
    std::istringstream in(text.substr(0, text.find('\f')));
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    std::vector<std::string> expected;
    for (const PrintedLine& l : value_list_page())
        if (l.text != "\f") expected.push_back(cp437_to_utf8(l.margin + l.text));
    ASSERT_EQ(lines.size(), expected.size()) << text;
    ASSERT_GE(lines[0].size(), expected[0].size()) << text;
    const std::size_t indent = lines[0].size() - expected[0].size();
    for (std::size_t i = 0; i < expected.size(); ++i) {
        std::string want = expected[i].empty() ? "" : std::string(indent, ' ') + expected[i];
        want.erase(want.find_last_not_of(' ') + 1);
        EXPECT_EQ(lines[i], want) << "line " << i + 1;
    }
}

// A spooler that keeps each document it is given as job-1.pdf, job-2.pdf ... in a folder, and
// with a third argument fails its first job: it reads 1,000 bytes and ends.
fs::path saving_spooler(const fs::path& dir) {
    const fs::path spool = dir / "save";
    std::ofstream(spool) << "#!/bin/sh\n"
                            "if [ -n \"$2\" ] && [ ! -e \"$2\" ]; then\n"
                            "  : > \"$2\"\n"
                            "  exec dd bs=1000 count=1 iflag=fullblock of=/dev/null status=none\n"
                            "fi\n"
                            "n=1\n"
                            "while [ -e \"$1/job-$n.pdf\" ]; do n=$((n + 1)); done\n"
                            "cat > \"$1/job-$n.pdf\"\n";
    fs::permissions(spool, fs::perms::owner_all);
    return spool;
}

TEST(PdfPrinterSetting, NamesAFolderOrAProgram) {
    for (const char* setting : {"pdf:/tmp/pages", "pdf:pages", "pdf-command:lp -d office"})
        EXPECT_NE(dynamic_cast<PdfPrinter*>(make_printer(setting).get()), nullptr) << setting;
    // The other forms are the plain printers'.
    EXPECT_NE(dynamic_cast<DevicePrinter*>(make_printer("/dev/lp0").get()), nullptr);
    EXPECT_NE(dynamic_cast<AppendFilePrinter*>(make_printer("file:pdf:x").get()), nullptr);
    EXPECT_NE(dynamic_cast<CommandPrinter*>(make_printer("command:lp").get()), nullptr);
    for (const char* bad : {"pdf:", "pdf-command:", "pdf-command: \t ", "", "file:"})
        EXPECT_THROW(make_printer(bad), std::invalid_argument) << "'" << bad << "'";
    // Every form of the table has its prefix, and is made by its own factory.
    for (const PrinterForm& form : kPrinterForms) {
        EXPECT_EQ(printer_form(std::string(form.prefix) + "x"), &form) << form.prefix;
        EXPECT_FALSE(form.description.empty());
        EXPECT_EQ(form.description.back(), '\n');
    }
    EXPECT_EQ(printer_form("lp0"), nullptr);
    EXPECT_EQ(pdf_page_name(1), "mustrina-page-001.pdf");
    EXPECT_EQ(pdf_page_name(1234), "mustrina-page-1234.pdf");
}

// ---- Through the replay tool.

const fs::path kReplay = fs::path(MUSTRINA_BINARY_DIR) / "mustrina-replay";

// Two printouts: two page files, numbered on from those there are, none overwritten; and two
// documents on a program's standard input, each the PDF of the page.
TEST(PdfReplayTool, EachPrintoutIsAPageOfItsOwn) {
    if (!fs::exists(kReplay)) GTEST_SKIP() << "mustrina-replay is not built";
    TempDir dir;
    const fs::path script = dir.path / "twice.txt";
    std::ofstream(script) << "key a\nwait 0.3\nkey D\nwait 1\nkey D\nwait 1\n";
    const fs::path pages = dir.path / "pages";
    fs::create_directory(pages);
    std::ofstream(pages / "mustrina-page-002.pdf") << "kept";

    int code = 0;
    const std::string said =
        run(kReplay.string() + " --printer pdf:" + pages.string() + " " + script.string(), code);
    EXPECT_EQ(code, 0) << said;
    EXPECT_EQ(said.find("mustrina-replay:"), std::string::npos) << said;
    EXPECT_EQ(names_in(pages),
              (std::set<std::string>{"mustrina-page-001.pdf", "mustrina-page-002.pdf",
                                     "mustrina-page-003.pdf"}));
    EXPECT_EQ(read_file(pages / "mustrina-page-002.pdf"), "kept");
    expect_value_list_page(pages / "mustrina-page-001.pdf");
    expect_value_list_page(pages / "mustrina-page-003.pdf");
    EXPECT_TRUE(holds_pdf_of(pages / "mustrina-page-001.pdf", page_bytes()));

    const fs::path jobs = dir.path / "jobs";
    fs::create_directory(jobs);
    const std::string spooled =
        run(kReplay.string() + " --printer 'pdf-command:" + saving_spooler(dir.path).string() +
                " " + jobs.string() + "' " + script.string(),
            code);
    EXPECT_EQ(code, 0) << spooled;
    EXPECT_EQ(names_in(jobs), (std::set<std::string>{"job-1.pdf", "job-2.pdf"}));
    for (const char* job : {"job-1.pdf", "job-2.pdf"})
        EXPECT_TRUE(holds_pdf_of(jobs / job, page_bytes())) << job;

    EXPECT_EQ(run(kReplay.string() + " --printer pdf: " + script.string(), code).empty(), false);
    EXPECT_EQ(code, 2);
}

// ---- The printer question.

ReplayOptions no_intro(PrinterDevice* printer) {
    ReplayOptions options;
    options.printer = printer;
    options.program.intro = false;
    return options;
}

// D at 0.2 s; the question is up at 1.1 s, when `mend` puts things right; then the answer, and
// at 3 s another D.
struct QuestionRun {
    std::string shown;
    bool ended_early = true;
    QuestionRun(PrinterDevice& printer, const char* answer, const std::function<void()>& mend) {
        Replay replay(no_intro(&printer));
        replay.load(std::string("wait 0.2\nkey D\nwait 1\nkey ") + answer +
                    "\nwait 1.8\nkey D\nwait 0.5");
        replay.at(parse_seconds("1.1"), [&] {
            shown = panel_text_pixels(replay.machine.screen, 41);
            mend();
        });
        ended_early = replay.run();
    }
};

// A folder that is missing or is not a folder is no printer: 68 on the page's last line; once
// the folder is there, the answer prints the whole page, once. Escape drops the page, and the
// next printout is the page again.
TEST(PdfFolderPrinter, AFolderThatIsNotThereIsAskedFor) {
    for (const bool is_a_file : {false, true}) {
        for (const char* answer : {"Space", "Esc"}) {
            SCOPED_TRACE(std::string(is_a_file ? "a file" : "missing") + ", " + answer);
            TempDir dir;
            const fs::path pages = dir.path / "pages";
            if (is_a_file) std::ofstream(pages) << "not a folder";
            PdfPrinter printer(std::make_unique<PdfFolder>(pages.string()));
            const QuestionRun run(printer, answer, [&] {
                fs::remove(pages);
                fs::create_directory(pages);
            });
            EXPECT_FALSE(run.ended_early);
            EXPECT_EQ(run.shown, question_pixels(68));
            const bool retried = std::string(answer) == "Space";
            std::set<std::string> expected = {"mustrina-page-001.pdf"};
            if (retried) expected.insert("mustrina-page-002.pdf");
            ASSERT_EQ(names_in(pages), expected);
            for (const std::string& name : expected)
                EXPECT_TRUE(holds_pdf_of(pages / name, page_bytes())) << name;
        }
    }
}

// A folder that cannot be written (here: a file size limit, as a full disk): 57, and nothing of
// the page is left there, neither a temporary file nor a claimed name; the answer once there
// is room again prints the page whole.
TEST(PdfFolderPrinter, AFolderThatCannotBeWrittenIs57AndKeepsNothingOfThePage) {
    TempDir dir;
    PdfPrinter printer(std::make_unique<PdfFolder>(dir.path.string()));
    rlimit before{};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &before), 0);
    rlimit small = before;
    small.rlim_cur = 1000;  // less than one page
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    const auto old_handler = std::signal(SIGXFSZ, SIG_IGN);  // the write fails instead
    std::set<std::string> left_at_question;
    const QuestionRun run(printer, "Space", [&] {
        left_at_question = names_in(dir.path);
        setrlimit(RLIMIT_FSIZE, &before);
    });
    setrlimit(RLIMIT_FSIZE, &before);
    std::signal(SIGXFSZ, old_handler);

    EXPECT_EQ(run.shown, question_pixels(57));
    EXPECT_EQ(left_at_question, std::set<std::string>{});
    EXPECT_EQ(names_in(dir.path),
              (std::set<std::string>{"mustrina-page-001.pdf", "mustrina-page-002.pdf"}));
    EXPECT_TRUE(holds_pdf_of(dir.path / "mustrina-page-001.pdf", page_bytes()));
}

// A program that fails its job: 57 on the page's last line, and the answer sends the whole
// page again as a new job, which arrives once.
TEST(PdfCommandPrinter, AJobThatFailsIsAskedAboutAndSentAgainWhole) {
    TempDir dir;
    const fs::path jobs = dir.path / "jobs";
    fs::create_directory(jobs);
    PdfPrinter printer(std::make_unique<PdfProgram>(std::vector<std::string>{
        saving_spooler(dir.path).string(), jobs.string(), (dir.path / "tried").string()}));
    const QuestionRun run(printer, "Space", [] {});
    EXPECT_EQ(run.shown, question_pixels(57));
    EXPECT_EQ(names_in(jobs), (std::set<std::string>{"job-1.pdf", "job-2.pdf"}));
    EXPECT_TRUE(holds_pdf_of(jobs / "job-1.pdf", page_bytes()));
}

// How a program's job is judged, each job afresh: a program that ends before it has read the
// whole document, or with another status, is 57; no such program 68; one that does not end 24.
TEST(PdfCommandPrinter, JudgesEachJobAsASpoolerIs) {
    struct Case {
        std::vector<std::string> words;
        int number;
    };
    const Case cases[] = {
        {{"dd", "bs=1000", "count=1", "iflag=fullblock", "of=/dev/null", "status=none"}, 57},
        {{"false"}, 57},
        {{"sh", "-c", "cat >/dev/null; exit 3"}, 57},
        {{"mustrina-no-such-spooler", "-x"}, 68},
        {{"/bin/sleep", "100000"}, 24},
        {{"dd", "of=/dev/null", "status=none"}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.words[0]);
        PdfPrinter printer(std::make_unique<PdfProgram>(c.words, 300ms, 300ms));
        for (int job = 0; job < 2; ++job) {
            printer.send(page_bytes());
            EXPECT_EQ(failure_of([&] { printer.end_printout(); }), c.number);
        }
    }
}

// A printout left unfinished is printed as far as it got: given up at the question (Escape) or
// still going at the end of the run. The next printout is a page of its own.
TEST(PdfFolderPrinter, APrintoutLeftUnfinishedIsPrintedAsFarAsItGot) {
    TempDir dir;
    const std::string whole = page_bytes();
    const std::size_t inside = whole.find("Fragen");
    {
        PdfPrinter pdf(std::make_unique<PdfFolder>(dir.path.string()));
        FaultyPrinter printer(pdf, {{27, static_cast<std::int64_t>(inside)}});
        const QuestionRun run(printer, "Esc", [] {});
        EXPECT_EQ(run.shown, question_pixels(27));
        pdf.send("half a page\r\n");
    }
    EXPECT_EQ(names_in(dir.path),
              (std::set<std::string>{"mustrina-page-001.pdf", "mustrina-page-002.pdf",
                                     "mustrina-page-003.pdf"}));
    EXPECT_TRUE(holds_pdf_of(dir.path / "mustrina-page-001.pdf", whole.substr(0, inside)));
    EXPECT_TRUE(holds_pdf_of(dir.path / "mustrina-page-002.pdf", whole));
    EXPECT_TRUE(holds_pdf_of(dir.path / "mustrina-page-003.pdf", "half a page\r\n"));
}

}  // namespace
}  // namespace mustrina
