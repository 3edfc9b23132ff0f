// SPDX-License-Identifier: MIT
// The archive's steps with injected faults: failed conversions, files that cannot be opened or written,
// and the code each failing step leaves.
#include "archive/page_template.h"
#include "archive/text_conversion.h"
#include "archive/transcript.h"
#include "api/module_state.h"
#include "platform/platform.h"
#include "quenda.h"
#include "support/host_fixture.h"
#include "support/host_ops.h"
#include "tqsessionmanager_host.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <random>
#include <string>

using namespace tqtest;

namespace {

// quenda's conversion, failing where a test says so, with a count of the texts made and freed.
struct CountingConversion {
    // The conversion table holds plain functions, so what a test asks for and what the hooks count
    // are static and outlive the test; install() clears them, or one test's counts would reach the
    // next.
    static inline std::string failFor;
    static inline bool failAll = false;
    static inline int made = 0, freed = 0;
    static int32_t convert(const char *text, char **out, int32_t flags) {
        // A refusal returns before quenda makes any text, and a negative result from quenda is not
        // counted either. So `made` counts texts that the caller must release, and a balanced run
        // ends with `made` equal to `freed`.
        if (failAll || (text && failFor == text)) return -1;
        int32_t n = quenda_1609(text, out, flags);
        if (n >= 0) ++made;
        return n;
    }
    static void release(char *text) {
        ++freed;
        quenda_1611(text);
    }
    static void install() {
        failFor.clear();
        failAll = false;
        made = freed = 0;
        tq::textConversion() = {&convert, &release};
    }
};

// The page's content policy: the same for every page, wherever its folder lies or goes.
const std::string kPolicy = "<meta http-equiv=\"Content-Security-Policy\" content=\"default-src 'none'; "
                            "img-src 'self'; media-src 'self'; style-src 'unsafe-inline'; base-uri 'none'; "
                            "form-action 'none'\">";

// Gives each test a folder of its own and a counted conversion. Tests may replace entries of the
// platform table without putting them back, since TearDown restores the whole table whatever the
// outcome.
class ArchiveSteps : public ::testing::Test {
  protected:
    void SetUp() override {
        CountingConversion::install();
        const auto *info = ::testing::UnitTest::GetInstance()->current_test_info();
        // The random suffix keeps two runs of the same test at the same moment out of each other's
        // folder.
        dir = fs::temp_directory_path() /
              (std::string("tq-unit-") + info->name() + "-" + std::to_string(std::random_device{}()));
        fs::remove_all(dir);
        fs::create_directories(dir);
    }
    void TearDown() override {
        tq::restoreTextConversion();
        tq::restoreDefaultPlatform();
        // With an error code, remove_all reports a failed removal there instead of throwing out of
        // TearDown.
        std::error_code ec;
        fs::remove_all(dir, ec);
    }
    std::string path(const std::string &name) const { return (dir / name).string(); }
    // Opens through the platform table, not the standard library, so an openFile that a test has
    // replaced is used here too.
    tq::File *open(const std::string &name, const char *mode) {
        return tq::platform().openFile(path(name).c_str(), mode);
    }

    // Writes `templateText` through the page writer and returns the page, policy included.
    std::string page(const std::string &templateText, const tq::PageValues &values, const char *transcript,
                     tq::Expansion expected = tq::kExpansionWhole) {
        // The template makes a full trip through real files: written, opened in binary so that
        // line ends keep their bytes, expanded, closed, and read back only after both files are
        // closed.
        writeFile(path("template"), templateText);
        tq::File *in = open("template", "rb"), *out = open("page", "wb");
        tq::CopyTable copies;
        tq::PageTranscript text{
            {"", "", "ann", "bob", &copies}, transcript, transcript ? int32_t(std::strlen(transcript)) : 0};
        {
            // The inner block ends the PageOutput before its file is closed, so the output object
            // never outlives the file it was given.
            tq::PageOutput output(out);
            tq::Expansion result;
            tq::writePageFromTemplate(result, output, in, values, text);
            EXPECT_EQ(result, expected);
            // ok() must hold even where the test expects a failed expansion: the failure used
            // there is a read of the template, which is no fault of the output.
            EXPECT_TRUE(output.ok());
        }
        tq::platform().closeFile(in);
        tq::platform().closeFile(out);
        return readFile(path("page"));
    }

    // Set by SetUp, the root of what a test writes; path() and open() take names relative to it,
    // and TearDown removes it whole.
    fs::path dir;
};

// Calls the expansion directly, without a template, to see its three outcomes: 0 failed, 1 whole,
// 2 stopped early. An early stop still gives the success code, and what was read is written
// escaped: the 12 characters of `a <A HREF="b` come out as text.
TEST_F(ArchiveSteps, TheTranscriptExpansionFailsWithItsStepsCodeAndAlwaysReleasesTheText) {
    struct Case {
        const char *name, *transcript;
        int32_t length;
        bool conversionFails;
        int result;
        int32_t code;
        std::string written;
    } const cases[] = {
        {"null transcript", nullptr, 5, false, 0, kTQErrorNullPointer, ""},
        {"zero length", "x", 0, false, 0, kTQErrorFailure, ""},
        {"negative length", "x", -3, false, 0, kTQErrorFailure, ""},
        {"failed conversion", "x", 1, true, 0, kTQErrorFailure, ""},
        {"no closing quote", "a <A HREF=\"b", 12, false, 2, kTQErrorSuccess, "a &lt;A HREF=&quot;b"},
        {"no host to ask", "<A HREF=\"c?lumo\">", 17, false, 1, kTQErrorSuccess,
         "<A HREF=\"http://c?lumo\">"},
    };
    tq::CopyTable copies;
    tq::ArchiveSides sides{"", "", "ann", "bob", &copies};
    for (const auto &c : cases) {
        // Each case starts from fresh counts, so the comparison of made and freed below speaks for
        // that case alone; install() also clears failAll, which is why failAll is set after it.
        CountingConversion::install();
        CountingConversion::failAll = c.conversionFails;
        int32_t code = 99;
        tq::File *out = open("page", "wb");
        {
            tq::PageOutput output(out);
            tq::Expansion result;
            code = tq::expandTranscript(result, output, sides, c.transcript, c.length);
            EXPECT_EQ(result, c.result) << c.name;
            EXPECT_TRUE(output.ok());
        }
        tq::platform().closeFile(out);
        EXPECT_EQ(code, c.code) << c.name;
        EXPECT_EQ(readFile(path("page")), c.written) << c.name;
        EXPECT_EQ(CountingConversion::made, CountingConversion::freed) << c.name;
    }
}

TEST_F(ArchiveSteps, AValueWhoseConversionFailsIsLeftOutAndThePageGoesOnSayingSo) {
    CountingConversion::failFor = "T";
    tq::PageValues values{"T", "ann", "bob", "1/2/03", "04:05"};
    EXPECT_EQ(page("[TQ_SESSION_TITLE|TQ_SESSION_LOCAL_NAME|TQ_SESSION_TEXT|TQ_SESSION_TIME]\n", values, "hi",
                   tq::kExpansionPartial),
              kPolicy + "[|ann|hi|04:05]\n");
    EXPECT_EQ(CountingConversion::made, 3);
    EXPECT_EQ(CountingConversion::freed, 3);
}

TEST_F(ArchiveSteps, DateAndTimeGoWhereTheirPlaceholdersStandInAnyOrder) {
    tq::PageValues values{"T", "ann", "bob", "1/2/03", "04:05"};
    EXPECT_EQ(page("TQ_SESSION_TIME TQ_SESSION_DATE TQ_SESSION_TITLE", values, "x"),
              kPolicy + "04:05 1/2/03 T");
}

// The template is read a block at a time: a placeholder stands whole across a block's end, in lines
// long and short, and a read that fails after the first block fails the page.
struct FailingSecondRead {
    // Counts reads across calls, so a test must set it to zero before it installs read(); from the
    // third read on, calls succeed again.
    static inline int reads = 0;
    static intptr_t read(tq::File *file, void *out, size_t size) {
        return ++reads == 2 ? -1 : tq::defaultPlatform().readFile(file, out, size);
    }
};

TEST_F(ArchiveSteps, ALongTemplateIsReadWholeAndAFailedReadFailsIt) {
    tq::PageValues values{"T", "ann", "bob", "1/2/03", "04:05"};
    const std::string tail = std::string(300, 'y') + "\n" + std::string(5000, 'z') + "\n";
    for (size_t at : {4096 - 10, 4096 - 1, 4096, 8192 - 5}) {
        std::string lines;
        while (lines.size() + 100 < at)
            lines += std::string(99, 'x') + "\n";
        const std::string before = lines + std::string(at - lines.size(), 'x');
        EXPECT_EQ(page(before + "TQ_SESSION_TITLE" + tail, values, "x"), kPolicy + before + "T" + tail)
            << "a placeholder at " << at;
    }
    FailingSecondRead::reads = 0;
    tq::platform().readFile = &FailingSecondRead::read;
    const std::string first(5000, 'x');
    EXPECT_EQ(page(first + "TQ_SESSION_TITLE" + tail, values, "x", tq::kExpansionFailed).substr(0, 4096),
              (kPolicy + first).substr(0, 4096));
}

// The policy opens the head: after the template's <head> tag and a charset right after it, else where
// the browser opens the head itself; never inside a tag or a comment, never after a transcript. "@"
// marks where it goes.
TEST_F(ArchiveSteps, ThePolicyOpensTheHeadBeforeAnyTranscript) {
    const std::string longComment = "<!--" + std::string(1100, '-') + "-->";
    const std::string cases[] = {
        "<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\">@\n<title>T</title>",
        "\xEF\xBB\xBF<!-- a > b --> <!doctype html><HTML><HEAD>@<meta name=x content=charset>",
        "<head><META Charset='utf-8'/>@<meta http-equiv=\"refresh\" content=\"0; charset=x\">",
        "<head>@<meta http-equiv=\"refresh\" content=\"0\" charset=\"x\">",
        "<html title='a>b' lang=\"ann\"><head title=\"<head>\">@hi",
        "<html lang=\"TQ_SESSION_LOCAL_NAME\">@<body>hi",
        "<!DOCTYPE html><?x?><!---->@<body>hi",
        "<!-->@hi",
        "@<header>",
        "@<htmlx><head>",
        "<html>@<!-- TQ_SESSION_TEXT --><head>",
        "@<html TQ_SESSION_TEXT><head>",
        "@TQ_SESSION_TEXT<head>",
        "<html>@<body>TQ_SESSION_TEXT<head>",
        "<!DOCTYPE html>@" + longComment + "<head>",
        "<html>@<head title=\"" + std::string(1100, 'x') + "\">",
        "@",
    };
    tq::PageValues values{"T", "ann", "bob", "d", "t"};
    for (const std::string &c : cases) {
        size_t at = c.find('@');
        std::string tmpl = c.substr(0, at) + c.substr(at + 1), expected = tmpl;
        expected.insert(at, kPolicy);
        for (size_t p; (p = expected.find("TQ_SESSION_LOCAL_NAME")) != std::string::npos;)
            expected.replace(p, 21, "ann");
        for (size_t p; (p = expected.find("TQ_SESSION_TEXT")) != std::string::npos;)
            expected.replace(p, 15, "hi");
        EXPECT_EQ(page(tmpl, values, "hi"), expected) << c;
    }
}

// What the page refuses of a transcript is dropped, not shown: a meta element (a refresh leaves the page
// for anywhere; the chat client's transcripts open with a charset) and every other element that is no
// formatting of text, with its tags; the template's own elements stay as they are.
TEST_F(ArchiveSteps, EveryMetaElementOfTheTranscriptIsDropped) {
    tq::PageValues values{"T", "ann", "bob", "d", "t"};
    const char *transcript =
        "<HTML><HEAD><META charset=\"utf-8\"></HEAD><BODY>\n"
        "<meta http-equiv=\"refresh\" content=\"0;url=http://x/\"><META\nhttp-equiv=refresh>"
        "<Meta/><meta><metadata><meta-x> <meta";
    EXPECT_EQ(page("<head><meta name=viewport>TQ_SESSION_TEXT", values, transcript),
              "<head>" + kPolicy + "<meta name=viewport><HTML><HEAD></HEAD><BODY>\n ");
}

// The page lets its own pictures load from any file, so that it keeps them wherever its folder goes: a
// transcript can load nothing at all. Each element that fetches, each attribute that names something to
// fetch or runs script, is dropped; what formats text stays, each tag written anew from what a browser
// reads of it; the text of the conversation stays, and what a browser would never show of it goes.
TEST_F(ArchiveSteps, NothingInATranscriptCanLoadAnything) {
    tq::PageValues values{"T", "ann", "bob", "d", "t"};
    const std::string share = "\\\\host\\share\\x.gif";
    struct Case {
        std::string transcript, expected;
        tq::Expansion result = tq::kExpansionWhole;
    } const cases[] = {
        // Formatting stays as it was written.
        {"<P><B>ann:</B> Hi <i>bob</i><BR>\r\n</P>", "<P><B>ann:</B> Hi <i>bob</i><BR>\r\n</P>"},
        {"<FONT COLOR=red FACE='Arial' size=+1 style=\"background:url(x)\">f</FONT>",
         "<FONT COLOR=red FACE='Arial' size=+1>f</FONT>"},
        {"<table border=1 background=\"" + share +
             "\"><tr><td background=x bgcolor=red nowrap>c</td></tr></table>",
         "<table border=1><tr><td bgcolor=red nowrap>c</td></tr></table>"},
        {"<body background=\"" + share + "\" onload=\"x()\" class=c><html manifest=m>", "<body><html>"},
        {"<p id=transcript style=\"background-image:url('" + share + "')\" title='a \"b\" <c>'>t</p>",
         "<p title=\"a &quot;b&quot; &lt;c&gt;\">t</p>"},
        {"<b onmouseover=x() title=a title=b>d</b foo=\"<img src=x>\">", "<b title=a>d</b>"},
        // Elements that fetch go with their tags.
        {"<img src=\"" + share + "\"><IMG SRC=x onerror=alert(1)><image href=x><img srcset=\"y 1x\">", ""},
        {"<picture><source srcset=\"x 1x\"><img></picture>", ""},
        {"<video poster=p src=v><source src=s><track src=t></video><audio src=a></audio>", ""},
        {"<object data=\"file://host/share/o\"><param name=movie value=x><embed src=y>fallback</object>",
         "fallback"},
        {"<link rel=stylesheet href=\"" + share + "\"><link rel=icon href=i>", ""},
        {"<base href=\"file://host/share/\"><form action=x><input type=image src=x>"
         "<button formaction=y>b</button></form>",
         "b"},
        {"<svg><image href=\"" + share + "\"/><use xlink:href=x /><a href=y><text>s</text></a></svg>",
         "<a href=y>s</a>"},
        {"<math><mi href=x>m</mi></math><frameset><frame src=x></frameset><marquee>mq</marquee>", "mmq"},
        {"<input value=\"<a href=x>\"><textarea><b>t</b></textarea><xmp><i>x</i></xmp>", "<b>t</b><i>x</i>"},
        // What a browser never shows goes with them.
        {"<style>@import url(x); body { background: url(" + share + ") }</style>after", "after"},
        {"a<script>document.write(\"<img src=x>\")</script>b<SCRIPT SRC=x></SCRIPT >c", "abc"},
        {"<iframe src=x srcdoc=\"<img src=y>\">fallback <b>text</b></iframe>t", "t"},
        {"<noscript><img src=x></noscript><noembed>n</noembed><noframes>f</noframes><title>T</title>t", "t"},
        {"<script>left open <b>t</b>", "left open <b>t</b>"},
        // Comments, doctypes and the like show nothing; a '<' that opens no markup is text.
        {"a<!-- <img src=x> -->b<!-->c<!--->d<!-- x --!>e", "abcde"},
        {"<!DOCTYPE html><?xml x?><![CDATA[<img src=x>]]></>t</1>", "]]>t"},
        {"a<!-- never closed <b>b</b>", "a never closed <b>b</b>"},
        {"1 < 2 <= 3 <", "1 &lt; 2 &lt;= 3 &lt;"},
        {"a</", "a&lt;/"},
        // A tag that the transcript leaves open is dropped: the template goes on as markup.
        {"a<b title=\"x", "a"},
        {"a<img src=x", "a"},
        // Links: an anchor keeps its target, unless a browser would run it.
        {"<a href=x.html>x</a><a href='y.html'>y</a>", "<a href=x.html>x</a><a href='y.html'>y</a>"},
        {"<a href=\"x.html\" ping=\"http://h/p\" target=_blank name=n style=s>x</a>",
         "<a href=\"x.html\" target=_blank name=n>x</a>"},
        {"<a href=\"&#106;ava&#x0A;script&colon;x()\">j</a><a/href=' javascript:x()'>k</a><a "
         "href=data:x>l</a>",
         "<a href=\"#\">j</a><a href=\"#\">k</a><a href=\"#\">l</a>", tq::kExpansionPartial},
        {"<a href=\"x\" href=\"javascript:y\">d</a><a href=\"java&amp;script:x\">e</a>",
         "<a href=\"x\">d</a><a href=\"java&amp;script:x\">e</a>"},
        {"<A HREF=\"x\" srcset=\"y 1x\" onclick=z title=t <img src=y HREF=\"javascript:w\">l</A>",
         "<A HREF=\"http://x\" title=t>l</A>"},
        {"<A HREF=\"x\" title=\"open", "<A HREF=\"http://x\">"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(page("TQ_SESSION_TEXT", values, c.transcript.c_str(), c.result), kPolicy + c.expected)
            << c.transcript;
}

// A whole save through the export, on an install of the test's own.
class SaveSteps : public ArchiveSteps {
  protected:
    // The path the library believes it was loaded from. No file is made there: it serves to place
    // the install in the test's app folder.
    static inline std::string moduleFile;
    static int moduleFilePath(void *, char *out, int size) {
        // The ending zero needs a place too, so a path exactly as long as the buffer is refused
        // with 0; otherwise the result is the length without that zero.
        if (int(moduleFile.size()) >= size) return 0;
        std::memcpy(out, moduleFile.c_str(), moduleFile.size() + 1);
        return int(moduleFile.size());
    }
    // The path the save dialog gives back; empty stands for a user who cancels.
    static inline std::string answer;
    static int32_t dialog(void *, TQFileDialog *d) {
        if (answer.empty()) return 0;
        std::memcpy(d->file, answer.c_str(), answer.size() + 1);
        return 1;
    }
    static inline tq::File *(*realOpen)(const char *, const char *) = nullptr;
    static tq::File *openPageFails(const char *p, const char *mode) {
        // Only opens for writing fail. The template is still opened and read, so the save gets as
        // far as making its page.
        return std::strcmp(mode, "wb") == 0 ? nullptr : realOpen(p, mode);
    }
    // A disk that is full: nothing written is taken.
    static inline size_t (*realWrite)(tq::File *, const void *, size_t) = nullptr;
    static size_t writeFails(tq::File *, const void *, size_t) { return 0; }

    // Order matters: the base makes the folder, the install is copied into it, and the module path
    // and documents folder are set before the manager starts. The copy lets tests rename resources
    // without touching the stage folder.
    void SetUp() override {
        ArchiveSteps::SetUp();
        fs::create_directories(dir / "app");
        fs::copy(fs::u8path(TQ_STAGE_DIR) / "lumo", dir / "app" / "lumo", fs::copy_options::recursive);
        fs::create_directories(dir / "home");
        prepareDocuments((dir / "home").string());
        moduleFile = (dir / "app" / "library").string();
        tq::platform().moduleFilePath = &moduleFilePath;
        // Taken before any test replaces them, so that openPageFails can pass calls on and a case
        // can undo its change.
        realOpen = tq::platform().openFile;
        realWrite = tq::platform().writeFile;
        ASSERT_EQ(InitSessionManager(), kTQErrorSuccess);
        ASSERT_EQ(TQCreateSession(1, 0, 0, "ann", "bob"), kTQErrorSuccess);
        setDialogProcs(TQHostGetOps, TQHostSetOps, &dialog, nullptr);
    }
    // The manager closes while the test's platform entries and folders still stand; the base then
    // restores the one and removes the other.
    void TearDown() override {
        setDialogProcs(TQHostGetOps, TQHostSetOps, nullptr, nullptr);
        CloseSessionManager();
        ArchiveSteps::TearDown();
    }
    std::string resource(const std::string &name) {
        return (dir / "app" / "lumo" / "resources" / name).string();
    }
};

// The cases run in one session, one after another, so each must undo what it changed; the last, a
// plain save, shows that the failures before it left the library usable.
TEST_F(SaveSteps, EachFailingStepLeavesItsCode) {
    struct Case {
        const char *name;
        std::function<void()> prepare, undo;
        const char *transcript;
        int32_t result, code;
    };
    const std::string image = resource((fs::path("images") / "TQLogo.gif").string());
    const std::string page = resource("readme.html");
    auto hide = [](const std::string &p) { fs::rename(p, p + ".away"); };
    auto unhide = [](const std::string &p) { fs::rename(p + ".away", p); };
    const Case cases[] = {
        {"null transcript", [] {}, [] {}, nullptr, 0, kTQErrorNullPointer},
        {"dialog cancelled", [] { answer.clear(); }, [] {}, "hi", 0, kTQErrorFailure},
        {"archive exists", [] { fs::create_directories(fs::u8path(answer)); }, [] {}, "hi", 0,
         kTQErrorFailure},
        {"an image is missing", [&] { hide(image); }, [&] { unhide(image); }, "hi", 0, kTQErrorFailure},
        {"the template is missing", [&] { hide(page); }, [&] { unhide(page); }, "hi", 0,
         kTQErrorResourceAllocationError},
        {"the page cannot be opened", [] { tq::platform().openFile = &openPageFails; },
         [] { tq::platform().openFile = realOpen; }, "hi", 0, kTQErrorResourceAllocationError},
        {"the name has no dot", [] { answer = answer.substr(0, answer.size() - 10); }, [] {}, "hi", 0,
         kTQErrorNullPointer},
        {"the page cannot be written", [] { tq::platform().writeFile = &writeFails; },
         [] { tq::platform().writeFile = realWrite; }, "hi", 0, kTQErrorFailure},
        {"the transcript stops early", [] {}, [] {}, "<A HREF=\"x", 2, kTQErrorSuccess},
        {"saved", [] {}, [] {}, "hi", 1, kTQErrorSuccess},
    };
    int n = 0;
    for (const auto &c : cases) {
        // A new name for each case, set before prepare() runs, because prepare() may clear it,
        // make a folder of that name, or cut off the 10 characters of ".tqsession".
        answer = path("s" + std::to_string(n++) + ".tqsession");
        c.prepare();
        // A value that no case expects, so a save that never sets LastError is caught, on success
        // as well as on failure.
        tq::setLastError(99);
        // Read after prepare(): in the "archive exists" case the folder is there beforehand, and
        // the failed save must leave it standing, not remove it.
        bool existed = fs::exists(fs::u8path(answer));
        // The null transcript gets a length of 2, so that the code it leaves comes from the
        // pointer and not from an empty length.
        int32_t length = c.transcript ? int32_t(std::strlen(c.transcript)) : 2;
        EXPECT_EQ(TQSaveWholeSession(1, c.transcript, length), c.result) << c.name;
        EXPECT_EQ(tq::lastError(), c.code) << c.name;
        // A cancelled dialog leaves no name to look for, so that case checks the result and the
        // code alone.
        if (c.result == 0 && !answer.empty()) {
            EXPECT_EQ(fs::exists(fs::u8path(answer)), existed) << c.name << ": a failed save leaves nothing";
        }
        c.undo();
    }
}

// Every platform call of a save with clips, failing in turn: the save either fails and leaves nothing
// behind, or saves a complete page (a clip that could not be copied only loses its link).
struct FailingCall {
    // One count runs through all the hooks below, so call n is the nth of any kind in the save.
    // Opening, reading and closing files are not replaced and not counted.
    static inline int calls = 0, failAt = 0;
    static bool next() { return ++calls != failAt; }
    static inline tq::Platform real{};
    static void *allocate(size_t n) { return next() ? real.allocate(n) : nullptr; }
    static int createDirectory(const char *p) { return next() ? real.createDirectory(p) : 0; }
    static int copyFile(const char *f, const char *t, int x) { return next() ? real.copyFile(f, t, x) : 0; }
    static size_t writeFile(tq::File *file, const void *data, size_t size) {
        // A write that fails midway: part of it taken, then an error.
        return next() ? real.writeFile(file, data, size) : size / 2;
    }
    static int moveFile(const char *f, const char *t) { return next() ? real.moveFile(f, t) : 0; }
    static int32_t convert(const char *text, char **out, int32_t flags) {
        return next() ? quenda_1609(text, out, flags) : -1;
    }
    static void install() {
        calls = 0;
        // Must come before the entries are replaced, or the hooks would call themselves. It keeps
        // the table as the test had set it up, module path included, so remove() returns to that
        // and not to the defaults.
        real = tq::platform();
        tq::platform().allocate = &allocate;
        tq::platform().createDirectory = &createDirectory;
        tq::platform().copyFile = &copyFile;
        tq::platform().moveFile = &moveFile;
        tq::platform().writeFile = &writeFile;
        tq::textConversion() = {&convert, &quenda_1611};
    }
    static void remove() {
        tq::platform() = real;
        tq::restoreTextConversion();
    }
};

int32_t resolveForSweep(HostEvent *e) {
    // Static because the event receives a pointer into this string, which must still be valid
    // after the procedure returns.
    static std::string path;
    if (e->eventCode != kTQEventResolveLink) return 0;
    std::string link = static_cast<const char *>(TQ_EVENT_LINK_TEXT(e));
    // Drops the "?" and what follows, so ".../x/clip.mov?lumo" resolves to ".../x/clip.mov"; a
    // link without "?" is taken whole.
    path = link.substr(0, link.find('?'));
    TQ_EVENT_RESOLVED_PATH(e) = const_cast<char *>(path.c_str());
    e->word12 = 1;
    TQ_EVENT_WORD(e, 16) = 1;
    return 0;
}

// The two clips share a file name but not a folder, so a clean save must keep both, as "clip.mov"
// and "clip 2.mov" under the sender's folder "ann".
TEST_F(SaveSteps, AFailureAtAnyPlatformCallLeavesNothingOrAWholePage) {
    fs::create_directories(dir / "x");
    fs::create_directories(dir / "y");
    writeFile(path("x/clip.mov"), "movie x");
    writeFile(path("y/clip.mov"), "movie y");
    const std::string transcript = "<A HREF=\"" + path("x/clip.mov") + "?lumo\">a</A> <A HREF=\"" +
                                   path("y/clip.mov") + "?lumo\">b</A> end";
    TQInstallEventProc(&resolveForSweep);
    int saved = 0;
    for (int n = 1; n < 500; ++n) {
        // A name for each round, so an archive saved in an earlier round cannot make this one fail
        // as already existing.
        answer = path("sweep" + std::to_string(n) + ".tqsession");
        FailingCall::install();
        FailingCall::failAt = n;
        int32_t result = TQSaveWholeSession(1, transcript.c_str(), int32_t(transcript.size()));
        // Read before the hooks are removed, and used at the end of the round to tell whether call
        // n was reached.
        int calls = FailingCall::calls;
        FailingCall::remove();
        const fs::path archive = fs::u8path(answer);
        if (result == 0) {
            EXPECT_FALSE(fs::exists(archive)) << "call " << n;
        } else {
            ASSERT_TRUE(result == 1 || result == 2) << "call " << n;
            std::string page = readFile((archive / "readme.html").string());
            // "end" is the last word of the transcript, so finding it shows that the page was
            // written past both links.
            EXPECT_NE(page.find("end"), std::string::npos) << "call " << n << ": the page is whole";
            EXPECT_EQ(entries(archive.string()),
                      (std::vector<std::string>{"ann", "bob", "images", "readme.html"}))
                << "call " << n << ": nothing half-made beside the page";
            for (const char *copy : {"clip.mov", "clip 2.mov"}) {
                fs::path made = archive / "ann" / copy;
                // A copy that exists must start with its movie text; one that is missing is
                // accepted only when the save said so with 2.
                EXPECT_TRUE(fs::exists(made) ? readFile(made.string()).rfind("movie ", 0) == 0 : result == 2)
                    << "call " << n << ": " << copy;
            }
            ++saved;
        }
        // Fewer than n calls means that nothing failed in this round, so it was also the clean run
        // that closes the sweep; 500 is just a bound on the loop.
        if (calls < n) break; // every call has been failed once
    }
    // Guards against a sweep in which each save failed, where the checks on a finished archive
    // would never have run.
    EXPECT_GT(saved, 0);
    TQInstallEventProc(nullptr);
}

} // namespace
