// SPDX-License-Identifier: MIT
// The configuration file as a host meets it: what each tqconfig.xml loads into, the warning for a
// broken one, the load's life cycle, and the queries over the service-level table.
#include "support/controls.h"
#include "support/host_fixture.h"

#include <cfloat>
#include <clocale>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

using namespace tqtest;

namespace {

// Compared with the whole captured text, so the leading and trailing newlines count, and anything
// else printed to standard error during a load fails the comparison.
const std::string kWarning =
    "\nWARNING: the xml configuration file appears to contain an error. Not all values are "
    "guaranteed to be set correctly.\n";

// The host steps an iterator through the cursor layout itself; no export advances it.
void step(TQListCursor *cursor) {
    // The old entry has to be saved before `current` moves on, and `current` must not be null
    // here. Stepping from the last entry leaves `current` null, which is how the loops below see
    // the end.
    cursor->previous = cursor->current;
    cursor->current = cursor->current->next;
}

// Each test puts a file where the library looks for it, loads it through the exported call and
// reads the result back through the exported queries. The helpers turn those results into strings,
// so one comparison covers a whole lookup or a whole table.
class ConfigFile : public HostTest {
  protected:
    std::string configPath() const { return join({appDir, "lumo", "resources", "tqconfig.xml"}); }

    // Loads `xml` as the configuration file; what went to standard error lands in `warning`.
    int32_t load(const std::string &xml) {
        // The file must be in place before the call, because the first load that succeeds is the
        // one that counts. Writing a new file after that changes nothing the queries return.
        writeFile(configPath(), xml);
        return loadAgain();
    }
    // Loads whatever is at the path now, without writing it. Tests use it for the installed file,
    // for a missing file or a folder in its place, and to show what a call after a release does.
    int32_t loadAgain() {
        ::testing::internal::CaptureStderr();
        // Nothing may leave the function between the start of the capture and its end: googletest
        // allows one capture of standard error at a time, and a capture left open would break the
        // next load. The result is therefore returned, not asserted here.
        int32_t result = tq.InitializeXmlConfigModule();
        warning = ::testing::internal::GetCapturedStderr();
        return result;
    }

    // A null result becomes the marker "<null>", since a std::string cannot be built from a null
    // pointer. This also keeps a parameter that was not found apart from one whose value is empty,
    // which comes back as "".
    std::string param(const char *block, const char *name) {
        const char *value = tq.TQGetConfigParam(block, name);
        return value ? value : "<null>";
    }

    // The whole service-level table on one line: level=boundary[cpu=boundary{item;...}...]...
    std::string levels() {
        TQListCursor *bandwidth = tq.TQGetBandwidthLevelIterator();
        if (!bandwidth) return "<none>";
        std::string out;
        // The walk moves the library's own cursor and leaves it past the end. A later call is
        // unaffected, because asking for the iterator again resets it to the first entry.
        for (; bandwidth->current; step(bandwidth)) {
            double b = tq.TQGetBandwidthLevelBoundary(bandwidth);
            char number[32];
            // %g keeps six significant digits, enough for the boundaries used here, and writes the
            // decimal point of the current LC_NUMERIC. The expected strings use a dot, so the
            // locale must be "C" when this runs.
            std::snprintf(number, sizeof number, "%g", b);
            out += std::string(tq.TQGetBandwidthLevelName(bandwidth)) + "=" +
                   (b == DBL_MAX ? "max" : number) + "[";
            // A null cursor and an empty list both leave the brackets empty. The CPU and item
            // cursors belong to other lists than the bandwidth cursor, so the nested walks do not
            // disturb the outer one.
            for (TQListCursor *cpu = tq.TQGetCPULevelIterator(bandwidth); cpu && cpu->current; step(cpu)) {
                out += std::string(tq.TQGetCPULevelName(cpu)) + "=" +
                       std::to_string(tq.TQGetCPULevelBoundary(cpu)) + "{";
                for (TQListCursor *item = tq.TQGetServiceLevelItemIterator(cpu); item && item->current;
                     step(item))
                    out += std::string(tq.TQGetServiceLevelItemName(item)) + ";";
                out += "}";
            }
            out += "]";
        }
        return out;
    }

    // What the most recent load printed; each load overwrites it, so check it before loading
    // again.
    std::string warning;
};

// One file per case, each loaded by a fresh library: the load happens once per process.
struct Lookup {
    std::string block, name, expected; // "<null>" when nothing is found
};
// One configuration file with what must be seen after loading it. The load itself must return 1 in
// each case, with or without a warning, so there is no field for the result.
struct FileCase {
    // Becomes part of the googletest name, so it must be unique in the table and made of letters,
    // digits and underscores.
    const char *what;
    std::string xml;
    bool warns;
    std::vector<Lookup> lookups;
    // In the notation of levels(). For example "b=2[c=3{i;}]" is bandwidth level b with boundary
    // 2, holding CPU level c with boundary 3, holding item i.
    std::string levels; // "<none>" without SERVICE_LEVELS
};

// Longer than the limits the table expects: 64 bytes for block names, parameter names and values,
// 32 for the names in the service-level table. kFiles copies these strings while it is
// initialised, which runs from top to bottom, so they must stay above it.
const std::string kLong70(70, 'n'), kLong40(40, 'l');
// Lengths that put a multi-byte character at the limit. 63 bytes plus a two-byte character make
// 65, so the character is dropped; 62 plus the same character make 64 and it stays. 29 plus a
// four-byte character make 33, over the limit of 32, while 29 plus a three-byte one just fit.
const std::string k63(63, 'a'), k62(62, 'b'), k29(29, 'c');

// Nothing is published before the root's end tag, so an error inside TQCONFIG loses the whole tree
// and one after it does not. A skipped nested element still closes its outer one: in
// WrongPlacesAreSkipped, p2 lands in "outer", the inner end tag closes "outer", and p3 is lost.
// CPU boundaries keep their low 16 bits, and zero then reads as 65535: 70000 gives 70000 - 65536 =
// 4464, 65537 gives 1, and 65536 gives 0 and so 65535.
const FileCase kFiles[] = {
    {"NoTqconfigElement",
     R"(<settings><CONFIGURATION><BLOCK name="a"><PARAMETER name="p" value="1"/></BLOCK></CONFIGURATION></settings>)",
     false,
     {{"a", "p", "<null>"}},
     "<none>"},
    {"OnlyOtherNames", "<settings><video rate=\"5\"/></settings>", false, {{"a", "p", "<null>"}}, "<none>"},
    {"CutOffInsideTqconfig",
     R"(<TQCONFIG><CONFIGURATION><BLOCK name="a"><PARAMETER name="p" value="1"/></BLOCK></CONFIGURATION>)",
     true,
     {{"a", "p", "<null>"}},
     "<none>"},
    {"ErrorInsideTqconfig",
     R"(<TQCONFIG><CONFIGURATION><BLOCK name="a"><PARAMETER name="p" value="1"/><PARAMETER name=></BLOCK></CONFIGURATION></TQCONFIG>)",
     true,
     {{"a", "p", "<null>"}},
     "<none>"},
    // Every document the parser finds bad warns, even when what came before the error was complete.
    {"ErrorAfterTqconfigClosed",
     R"(<x><TQCONFIG><CONFIGURATION><BLOCK name="a"><PARAMETER name="p" value="1"/></BLOCK></CONFIGURATION></TQCONFIG><oops></x>)",
     true,
     {{"a", "p", "1"}},
     "<none>"},
    {"EncodingTheParserDoesNotKnow",
     R"(<?xml version="1.0" encoding="x-tq-unknown"?><TQCONFIG><CONFIGURATION><BLOCK name="a">)"
     R"(<PARAMETER name="p" value="1"/></BLOCK></CONFIGURATION></TQCONFIG>)",
     true,
     {{"a", "p", "<null>"}},
     "<none>"},
    {"TqconfigInsideAnOuterElement",
     R"(<client><TQCONFIG><CONFIGURATION><BLOCK name="a"><PARAMETER name="p" value="1"/></BLOCK></CONFIGURATION></TQCONFIG></client>)",
     false,
     {{"a", "p", "1"}},
     "<none>"},
    {"OtherNamesInBetweenAreTransparent",
     R"(<TQCONFIG><group><CONFIGURATION><x><BLOCK name="a"><y><PARAMETER name="p" value="1"/></y></BLOCK></x></CONFIGURATION></group></TQCONFIG>)",
     false,
     {{"a", "p", "1"}},
     "<none>"},
    // Names one letter off an element's or an attribute's, of the same length or the same first letter,
    // are other names; only the letter case may differ.
    {"NamesThatOnlyResembleTheElements",
     R"(<TQCONFIG><CONFIGURATION><BLOCK name="a"><PARAMETERS name="x" value="9"/><PARAMETEr name="p" value="1"/>)"
     R"(<PARAMETER nam="r" value="4"/><CPU_LEVEL name="s" boundary="5"/></BLOCK><BLOCKS name="a">)"
     R"(<PARAMETER name="q" value="2"/></BLOCKS></CONFIGURATION><SERVICE_LEVEL/><SERVICE_LEVELS_ITEM/>)"
     R"(<service_levels><BANDWIDTH_LEVELS name="z" boundary="1"/><BANDWIDTH_LEVEL name="b" boundary="1">)"
     R"(<CPU_LEVEl name="c" boundary="2"><SERVICE_LEVEL_ITEMS name="j"/><Service_Level_Item name="i"/>)"
     R"(</CPU_LEVEl></BANDWIDTH_LEVEL></service_levels></TQCONFIG>)",
     false,
     {{"a", "p", "1"}, {"a", "x", "<null>"}, {"a", "q", "<null>"}, {"a", "r", "<null>"}},
     "b=1[c=2{i;}]"},
    // The inner TQCONFIG is skipped, so its CONFIGURATION replaces the outer one's; its end tag closes
    // and publishes the outer root, and what follows finds nothing open.
    {"TqconfigDirectlyInsideTqconfig",
     R"(<TQCONFIG><CONFIGURATION><BLOCK name="a"><PARAMETER name="p" value="1"/></BLOCK></CONFIGURATION>
        <TQCONFIG><CONFIGURATION><BLOCK name="b"><PARAMETER name="q" value="2"/></BLOCK></CONFIGURATION></TQCONFIG>
        <SERVICE_LEVELS><BANDWIDTH_LEVEL name="lan" boundary="1"/></SERVICE_LEVELS></TQCONFIG>)",
     false,
     {{"a", "p", "<null>"}, {"b", "q", "2"}},
     "<none>"},
    {"TqconfigDeeperInsideTqconfig",
     R"(<TQCONFIG><CONFIGURATION><BLOCK name="a"><TQCONFIG/><PARAMETER name="p" value="1"/></BLOCK></CONFIGURATION></TQCONFIG>)",
     false,
     {{"a", "p", "1"}},
     "<none>"},
    // Two roots side by side in an outer element: the later one is what stays published.
    {"ALaterTqconfigReplacesAnEarlierOne",
     R"(<x><TQCONFIG><CONFIGURATION><BLOCK name="a"><PARAMETER name="p" value="1"/></BLOCK></CONFIGURATION></TQCONFIG>
        <TQCONFIG><CONFIGURATION><BLOCK name="b"><PARAMETER name="q" value="2"/></BLOCK></CONFIGURATION></TQCONFIG></x>)",
     false,
     {{"a", "p", "<null>"}, {"b", "q", "2"}},
     "<none>"},
    {"LetterCaseOfElementsAndAttributes",
     R"(<tqconfig><Configuration><block Name="Video"><parameter NAME="Rate" VaLuE="5"/></block></Configuration>
        <service_levels><Bandwidth_Level NAME="lan" BOUNDARY="9"><cpu_level name="fast" Boundary="7">
        <Service_Level_Item nAmE="rec"/></cpu_level></Bandwidth_Level></service_levels></tqconfig>)",
     false,
     {{"video", "RATE", "5"}, {"VIDEO", "rate", "5"}},
     "lan=9[fast=7{rec;}]"},
    // Attributes count by position: value before name takes neither; a missing name is an empty one.
    {"AttributesByPosition",
     R"(<TQCONFIG><CONFIGURATION>
        <BLOCK><PARAMETER value="1" name="p"/><PARAMETER name="q" value="2" extra="x"/></BLOCK>
        <BLOCK id="7" name="b"><PARAMETER name="r"/><PARAMETER name="s" value="3"/></BLOCK>
        </CONFIGURATION><SERVICE_LEVELS><BANDWIDTH_LEVEL boundary="5" name="x"><CPU_LEVEL name="c"/>
        <CPU_LEVEL name="d" boundary="3" more="1"><SERVICE_LEVEL_ITEM title="t" name="i"/></CPU_LEVEL>
        </BANDWIDTH_LEVEL></SERVICE_LEVELS></TQCONFIG>)",
     false,
     {{"", "", ""}, {"", "p", "<null>"}, {"", "q", "2"}, {"", "s", "3"}, {"b", "s", "<null>"}},
     "=0[=0{}d=3{;}]"},
    // Defaults from a document type declaration are not written in the tag and do not count.
    {"DefaultedAttributesDoNotCount",
     R"(<!DOCTYPE TQCONFIG [<!ATTLIST BLOCK name CDATA "dflt"> <!ATTLIST PARAMETER value CDATA "dv">]>
        <TQCONFIG><CONFIGURATION><BLOCK><PARAMETER name="p"/></BLOCK></CONFIGURATION></TQCONFIG>)",
     false,
     {{"dflt", "p", "<null>"}, {"", "", ""}, {"", "p", "<null>"}},
     "<none>"},
    {"WrongPlacesAreSkipped",
     R"(<TQCONFIG><PARAMETER name="top" value="1"/><BANDWIDTH_LEVEL name="stray" boundary="1"/>
        <CONFIGURATION><PARAMETER name="loose" value="1"/><CPU_LEVEL name="c"/>
        <BLOCK name="outer"><PARAMETER name="p1" value="1"/><BLOCK name="inner"><PARAMETER name="p2" value="2"/></BLOCK>
        <PARAMETER name="p3" value="3"/></BLOCK><SERVICE_LEVELS/></CONFIGURATION>
        <SERVICE_LEVELS><CPU_LEVEL name="c"/><SERVICE_LEVEL_ITEM name="i"/><BLOCK name="sb"/>
        <BANDWIDTH_LEVEL name="b" boundary="2"><SERVICE_LEVEL_ITEM name="i"/><BLOCK name="bb"/>
        <CPU_LEVEL name="c" boundary="3"><BLOCK name="cb"/>
        <SERVICE_LEVEL_ITEM name="i"><PARAMETER name="ip" value="1"/><CONFIGURATION/></SERVICE_LEVEL_ITEM>
        <CPU_LEVEL name="cc" boundary="4"/><SERVICE_LEVEL_ITEM name="late"/>
        </CPU_LEVEL></BANDWIDTH_LEVEL></SERVICE_LEVELS></TQCONFIG>)",
     false,
     {{"outer", "p1", "1"},
      {"outer", "p2", "2"},
      {"outer", "p3", "<null>"},
      {"inner", "p2", "<null>"},
      {"", "loose", "<null>"}},
     "b=2[c=3{i;}]"},
    {"TwoConfigurationsKeepTheLater",
     R"(<TQCONFIG><CONFIGURATION><BLOCK name="a"><PARAMETER name="p" value="1"/></BLOCK></CONFIGURATION>
        <SERVICE_LEVELS><BANDWIDTH_LEVEL name="first" boundary="1"/></SERVICE_LEVELS>
        <CONFIGURATION><BLOCK name="b"><PARAMETER name="q" value="2"/></BLOCK></CONFIGURATION>
        <SERVICE_LEVELS><BANDWIDTH_LEVEL name="second" boundary="2"/></SERVICE_LEVELS></TQCONFIG>)",
     false,
     {{"a", "p", "<null>"}, {"b", "q", "2"}},
     "second=2[]"},
    {"BandwidthBoundaries",
     R"(<TQCONFIG><SERVICE_LEVELS><BANDWIDTH_LEVEL name="a" boundary="56.5"/><BANDWIDTH_LEVEL name="b" boundary="0"/>
        <BANDWIDTH_LEVEL name="c" boundary="fast"/><BANDWIDTH_LEVEL name="d"/><BANDWIDTH_LEVEL name="e" boundary=" 1e3kb"/>
        <BANDWIDTH_LEVEL name="f" boundary="-0.0"/><BANDWIDTH_LEVEL name="g" boundary="-2"/>
        <BANDWIDTH_LEVEL name="h" boundary="0x1.8p4"/><BANDWIDTH_LEVEL name="i" boundary="+.25"/>
        <BANDWIDTH_LEVEL name="j" boundary="0,5"/><BANDWIDTH_LEVEL name="k" boundary="1e-999"/></SERVICE_LEVELS></TQCONFIG>)",
     false,
     {},
     "a=56.5[]b=max[]c=max[]=0[]e=1000[]f=max[]g=-2[]h=24[]i=0.25[]j=max[]k=max[]"},
    {"CpuBoundaries",
     R"(<TQCONFIG><SERVICE_LEVELS><BANDWIDTH_LEVEL name="b" boundary="1">
        <CPU_LEVEL name="a" boundary="800"/><CPU_LEVEL name="b" boundary="0"/><CPU_LEVEL name="c" boundary="65536"/>
        <CPU_LEVEL name="d" boundary="65537"/><CPU_LEVEL name="e" boundary="70000"/><CPU_LEVEL name="f" boundary="-1"/>
        <CPU_LEVEL name="g" boundary="  42MHz"/><CPU_LEVEL name="h" boundary="slow"/><CPU_LEVEL name="i"/>
        <CPU_LEVEL name="j" boundary="99999999999"/><CPU_LEVEL name="k" boundary="-99999999999"/>
        <CPU_LEVEL name="l" boundary="2.9e3"/></BANDWIDTH_LEVEL></SERVICE_LEVELS></TQCONFIG>)",
     false,
     {},
     "b=1[a=800{}b=65535{}c=65535{}d=1{}e=4464{}f=65535{}g=42{}h=65535{}=0{}j=65535{}k=65535{}l=2{}]"},
    {"LongTextsAreCut",
     "<TQCONFIG><CONFIGURATION><BLOCK name=\"" + kLong70 + "\"><PARAMETER name=\"" + kLong70 + "\" value=\"" +
         kLong70 + "\"/></BLOCK></CONFIGURATION><SERVICE_LEVELS><BANDWIDTH_LEVEL name=\"" + kLong40 +
         "\" boundary=\"1\"><CPU_LEVEL name=\"" + kLong40 + "\" boundary=\"1\"><SERVICE_LEVEL_ITEM name=\"" +
         kLong40 + "\"/></CPU_LEVEL></BANDWIDTH_LEVEL></SERVICE_LEVELS></TQCONFIG>",
     false,
     {{kLong70.substr(0, 64), kLong70.substr(0, 64), kLong70.substr(0, 64)}, {kLong70, kLong70, "<null>"}},
     kLong40.substr(0, 32) + "=1[" + kLong40.substr(0, 32) + "=1{" + kLong40.substr(0, 32) + ";}]"},
    // A cut never splits a character: one that would straddle the limit goes whole.
    {"LongTextsAreCutAtWholeCharacters",
     "<TQCONFIG><CONFIGURATION><BLOCK name=\"" + k63 + "\xC3\xA9\"><PARAMETER name=\"" + k62 +
         "\xE2\x82\xAC\" value=\"" + k62 +
         "\xC3\xA9\xC3\xA9\"/></BLOCK></CONFIGURATION><SERVICE_LEVELS>"
         "<BANDWIDTH_LEVEL name=\"" +
         k29 + "\xF0\x9F\x98\x80\" boundary=\"1\"><CPU_LEVEL name=\"" + k29 +
         "\xE2\x82\xAC\" boundary=\"1\"/></BANDWIDTH_LEVEL></SERVICE_LEVELS></TQCONFIG>",
     false,
     {{k63, k62, k62 + "\xC3\xA9"}},
     k29 + "=1[" + k29 + "\xE2\x82\xAC=1{}]"},
    // Names reach the tree as the parser delivers them, in UTF-8, whatever the file's own encoding.
    {"TextsArriveInUtf8",
     "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?><TQCONFIG><CONFIGURATION><BLOCK name=\"caf\xE9\">"
     "<PARAMETER name=\"p\" value=\"\xE0&amp;\"/></BLOCK></CONFIGURATION></TQCONFIG>",
     false,
     {{"caf\xC3\xA9", "p", "\xC3\xA0&"}, {"caf\xE9", "p", "<null>"}},
     "<none>"},
};

// Cases print as their names in test listings.
void PrintTo(const FileCase &c, std::ostream *os) { *os << c.what; }

// Adds the table row to the fixture. It is a class of its own because the plain tests below use
// ConfigFile without a parameter.
class ConfigFiles : public ConfigFile, public ::testing::WithParamInterface<FileCase> {};

TEST_P(ConfigFiles, LoadAsTheirTagsSay) {
    const FileCase &c = GetParam();
    // A damaged file still counts as loaded and returns 1; the warning is what tells it apart. If
    // the load fails, the queries below would say nothing about the file, so the test stops here.
    ASSERT_EQ(load(c.xml), 1);
    EXPECT_EQ(warning, c.warns ? kWarning : "");
    // Shows the rule on attribute positions at work: in AttributesByPosition, `value="1" name="p"`
    // is not found under "p", while `name="q" value="2" extra="x"` is, because the extra attribute
    // comes after the two that count.
    for (const Lookup &l : c.lookups) {
        EXPECT_EQ(param(l.block.c_str(), l.name.c_str()), l.expected)
            << "block '" << l.block << "' parameter '" << l.name << "'";
    }
    // A boundary that is written but reads as zero or as no number becomes the largest value,
    // while a missing one stays 0. A level without a boundary also loses its name:
    // `<BANDWIDTH_LEVEL name="d"/>` is expected as "=0[]", not "d=0[]".
    EXPECT_EQ(levels(), c.levels);
    // param() and levels() return copies, so no pointer into the released tree is left in use.
    tq.ReleaseXmlConfigResources();
}

// Names each case after its row instead of its index, as in
// Table/ConfigFiles.LoadAsTheirTagsSay/CpuBoundaries, so inserting a row does not rename the
// others.
INSTANTIATE_TEST_SUITE_P(Table, ConfigFiles, ::testing::ValuesIn(kFiles),
                         [](const auto &info) { return std::string(info.param.what); });

TEST_F(ConfigFile, TheInstalledFileDescribesEveryLevel) {
    // loadAgain() and not load(), which would overwrite the installed file under test.
    ASSERT_EQ(loadAgain(), 1);
    EXPECT_EQ(warning, "");
    EXPECT_EQ(param("general", "max_clip_seconds"), "60");
    // Spelled in mixed case because lookups ignore letter case.
    EXPECT_EQ(param("Transfer", "Max_Concurrent"), "19");
    std::vector<std::string> names;
    // Starting from 0 makes the first boundary positive as well. It also catches a level without a
    // boundary, which reads as 0.
    double last = 0;
    for (TQListCursor *b = tq.TQGetBandwidthLevelIterator(); b && b->current; step(b)) {
        names.push_back(tq.TQGetBandwidthLevelName(b));
        double boundary = tq.TQGetBandwidthLevelBoundary(b);
        EXPECT_GT(boundary, last) << "levels rise from the slowest link";
        last = boundary;
        TQListCursor *cpu = tq.TQGetCPULevelIterator(b);
        // Must stop the test on failure, since the loop below reads cpu->current without a null
        // check. It also demands at least one CPU level in each bandwidth level.
        ASSERT_TRUE(cpu && cpu->current);
        uint16_t lastCpu = 0;
        for (; cpu->current; step(cpu)) {
            EXPECT_GT(tq.TQGetCPULevelBoundary(cpu), lastCpu);
            lastCpu = tq.TQGetCPULevelBoundary(cpu);
            TQListCursor *item = tq.TQGetServiceLevelItemIterator(cpu);
            ASSERT_TRUE(item && item->current);
            // Looks at the first item of each CPU level; the cursor is not stepped to later ones.
            EXPECT_NE(tq.TQGetServiceLevelItemParam(item, "video", "frame_rate"), nullptr);
        }
        // 0xFFFF is what a CPU boundary written as 0 reads as. Since the values must rise
        // strictly, no earlier level can have it.
        EXPECT_EQ(lastCpu, 0xFFFF) << "the last CPU level takes any processor";
    }
    EXPECT_EQ(names, (std::vector<std::string>{"modem", "isdn", "dsl", "cable", "lan"}));
    EXPECT_EQ(last, DBL_MAX) << "the last level takes any bandwidth";
    tq.ReleaseXmlConfigResources();
}

// The fixed warning says that something is wrong; the host's debug output says where and what.
TEST_F(ConfigFile, AnErrorIsReportedWithItsPlaceInTheDebugOutput) {
    // The recorder has to be in place before the load, which is when the message is sent. Its
    // lines are static and so outlive a single test, hence the clearing before the load.
    DebugRecorder::install(tq);
    DebugRecorder::lines.clear();
    // The newlines and the indentation fix the position expected below. On the third line, four
    // spaces and `<BLOCK>` fill columns 1 to 11 and `</` columns 12 and 13, so the mismatched name
    // starts at column 14.
    ASSERT_EQ(load("<TQCONFIG>\n  <CONFIGURATION>\n    <BLOCK></CONFIGURATION>\n</TQCONFIG>\n"), 1);
    EXPECT_EQ(warning, kWarning) << "the warning on standard error stays as it is";
    // Exactly one line, asserted because the next check indexes into the list.
    ASSERT_EQ(DebugRecorder::lines.size(), 1u);
    EXPECT_EQ(DebugRecorder::lines[0],
              "InitializeXmlConfigModule: " + configPath() + ": line 3, column 14: mismatched tag");
    tq.ReleaseXmlConfigResources();
}

TEST_F(ConfigFile, FilesThatCannotBeReadLeaveItUnloadedForALaterTry) {
    fs::remove(fs::u8path(configPath()));
    EXPECT_EQ(loadAgain(), 0) << "missing";
    // An empty file counts as unreadable and returns 0, unlike a malformed one, which returns 1
    // and warns.
    EXPECT_EQ(load(""), 0) << "empty";
    // The empty file has to go before a folder can take its path.
    fs::remove(fs::u8path(configPath()));
    fs::create_directory(fs::u8path(configPath()));
    EXPECT_EQ(loadAgain(), 0) << "a folder in its place";
    // The folder is removed again so that load() below can write a file at the same path.
    fs::remove(fs::u8path(configPath()));
    // With nothing loaded the queries answer null, so a host may call them after a failed load.
    EXPECT_EQ(tq.TQGetConfigParam("a", "p"), nullptr);
    EXPECT_EQ(tq.TQGetBandwidthLevelIterator(), nullptr);

    EXPECT_EQ(load(R"(<TQCONFIG><CONFIGURATION><BLOCK name="a"><PARAMETER name="p" value="1"/></BLOCK>)"
                   R"(</CONFIGURATION></TQCONFIG>)"),
              1);
    // The three failed tries did not use up the one load: the first readable file is taken.
    EXPECT_EQ(param("a", "p"), "1");
    tq.ReleaseXmlConfigResources();
}

TEST_F(ConfigFile, LoadsOnceAndStaysReleased) {
    tq.ReleaseXmlConfigResources(); // before any load: nothing to do
    ASSERT_EQ(
        load(R"(<TQCONFIG><CONFIGURATION><BLOCK name="a"><PARAMETER name="p" value="1"/></BLOCK>)"
             R"(</CONFIGURATION><SERVICE_LEVELS><BANDWIDTH_LEVEL name="x" boundary="1"/></SERVICE_LEVELS>)"
             R"(</TQCONFIG>)"),
        1);
    // A second call does not read the file again, even a broken one.
    EXPECT_EQ(load("<TQCONFIG><CONFIGURATION><BLOCK name=\"a\"><PARAMETER name=\"p\" value=\"2\"/>"), 1);
    // The file now on disk is cut off and would have warned if read. The empty warning and the old
    // value "1", not "2", show together that it was not.
    EXPECT_EQ(warning, "");
    EXPECT_EQ(param("a", "p"), "1");

    tq.ReleaseXmlConfigResources();
    // Release takes the tree away from the queries, which then answer as they do before any load.
    EXPECT_EQ(tq.TQGetConfigParam("a", "p"), nullptr);
    EXPECT_EQ(tq.TQGetBandwidthLevelIterator(), nullptr);
    // Releasing twice is allowed.
    tq.ReleaseXmlConfigResources();
    // Released stays released: the file is not read again.
    EXPECT_EQ(loadAgain(), 1);
    // The cut-off file is still on disk, so reading it would have printed the warning. The result
    // 1 after a release therefore does not mean that there is a configuration to query.
    EXPECT_EQ(warning, "");
    EXPECT_EQ(tq.TQGetConfigParam("a", "p"), nullptr);
}

// A host may run with any LC_NUMERIC; one with a decimal comma is what a number read by the locale
// gets wrong (0.5 would read as 0, and 0 as the largest double).
TEST_F(ConfigFile, NumbersReadTheSameUnderADecimalCommaLocale) {
    const char *chosen = nullptr;
    // Locale names differ between systems, so several spellings are tried and the first that works
    // is used.
    for (const char *name : {"de_DE.UTF-8", "de_DE.utf8", "fr_FR.UTF-8", "ru_RU.UTF-8", "ru_RU.CP1251",
                             "ru_RU.cp1251", "German_Germany.1252", "Russian_Russia.1251", "German"}) {
        // setlocale returns null for a locale that is not installed and then changes nothing, so
        // localeconv is asked only after a successful switch. Its answer is checked because the
        // name alone does not prove a decimal comma. On a match the locale stays in force for the
        // load below.
        if (std::setlocale(LC_NUMERIC, name) && std::strcmp(std::localeconv()->decimal_point, ",") == 0) {
            chosen = name;
            break;
        }
    }
    if (!chosen) {
        // A locale that was installed but had no decimal comma may still be set from the loop, so
        // it is put back before the test is skipped.
        std::setlocale(LC_NUMERIC, "C");
        GTEST_SKIP() << "no locale with a decimal comma is installed (localedef -i de_DE -f UTF-8 "
                        "de_DE.UTF-8 makes one)";
    }
    // The result is kept and checked later: an assertion failing here would leave the test with
    // the foreign locale still set.
    const int32_t result =
        load(R"(<TQCONFIG><SERVICE_LEVELS><BANDWIDTH_LEVEL name="a" boundary="0.5"/>)"
             R"(<BANDWIDTH_LEVEL name="b" boundary="2.5e1"/><BANDWIDTH_LEVEL name="c" boundary="1,5"/>)"
             R"(</SERVICE_LEVELS></TQCONFIG>)");
    // Must come before levels(), whose %g would otherwise print 0.5 as "0,5" and fail the
    // comparison although the value was read correctly.
    std::setlocale(LC_NUMERIC, "C");
    ASSERT_EQ(result, 1) << chosen;
    // "1,5" gives 1 because reading stops at the comma, even in a locale where the comma is the
    // decimal sign.
    EXPECT_EQ(levels(), "a=0.5[]b=25[]c=1[]") << "read under " << chosen;
    tq.ReleaseXmlConfigResources();
}

// Shared by the tests below, which depend on its details: two "video" blocks with different rates,
// an "audio" block without a rate, boundaries of 0 that read as the largest value, a first item
// without audio settings, and a "lan" level without CPU levels.
const char *const kTable = R"(<TQCONFIG>
  <CONFIGURATION>
    <BLOCK name="video"><PARAMETER name="rate" value="5"/></BLOCK>
    <BLOCK name="video"><PARAMETER name="rate" value="6"/><PARAMETER name="width" value="320"/></BLOCK>
    <BLOCK name="audio"><PARAMETER name="channels" value="1"/></BLOCK>
  </CONFIGURATION>
  <SERVICE_LEVELS>
    <BANDWIDTH_LEVEL name="modem" boundary="56">
      <CPU_LEVEL name="slow" boundary="400">
        <SERVICE_LEVEL_ITEM name="record">
          <BLOCK name="video"><PARAMETER name="rate" value="2"/></BLOCK>
        </SERVICE_LEVEL_ITEM>
        <SERVICE_LEVEL_ITEM name="play">
          <BLOCK name="video"><PARAMETER name="rate" value="4"/></BLOCK>
          <BLOCK name="audio"><PARAMETER name="rate" value="8000"/></BLOCK>
        </SERVICE_LEVEL_ITEM>
      </CPU_LEVEL>
      <CPU_LEVEL name="fast" boundary="0"/>
    </BANDWIDTH_LEVEL>
    <BANDWIDTH_LEVEL name="lan" boundary="0"/>
  </SERVICE_LEVELS>
</TQCONFIG>)";

TEST_F(ConfigFile, LookupsTakeTheFirstBlockThatHasTheParameter) {
    ASSERT_EQ(load(kTable), 1);
    // Both "video" blocks have a rate; the first in file order wins over the 6 in the second.
    EXPECT_EQ(param("VIDEO", "Rate"), "5");
    EXPECT_EQ(param("video", "width"), "320") << "a later block of the same name is searched too";
    // The item "play" does have an audio rate, so a null here shows that this lookup stays within
    // CONFIGURATION.
    EXPECT_EQ(param("audio", "rate"), "<null>");
    EXPECT_EQ(param("nothing", "rate"), "<null>");
    EXPECT_EQ(tq.TQGetConfigParam(nullptr, "rate"), nullptr);
    EXPECT_EQ(tq.TQGetConfigParam("video", nullptr), nullptr);

    // Each iterator call returns a cursor on the first entry of its list, so the chain leads to
    // the items of "modem" and "slow", standing on "record".
    TQListCursor *items =
        tq.TQGetServiceLevelItemIterator(tq.TQGetCPULevelIterator(tq.TQGetBandwidthLevelIterator()));
    ASSERT_NE(items, nullptr);
    // The item's own value, not the 5 that CONFIGURATION holds under the same names.
    EXPECT_STREQ(tq.TQGetServiceLevelItemParam(items, "Video", "RATE"), "2");
    // "record" has no audio block, and the lookup falls back neither to the next item nor to
    // CONFIGURATION.
    EXPECT_EQ(tq.TQGetServiceLevelItemParam(items, "audio", "rate"), nullptr);
    step(items);
    EXPECT_STREQ(tq.TQGetServiceLevelItemParam(items, "audio", "rate"), "8000");
    EXPECT_STREQ(tq.TQGetServiceLevelItemName(items), "play") << "a lookup leaves the items' cursor alone";
    // Steps off the last item. The cursor itself stays valid, with a null `current`, and the
    // lookup must accept that.
    step(items);
    EXPECT_EQ(tq.TQGetServiceLevelItemParam(items, "video", "rate"), nullptr) << "past the end";
    EXPECT_EQ(tq.TQGetServiceLevelItemParam(nullptr, "video", "rate"), nullptr);
    tq.ReleaseXmlConfigResources();
}

TEST_F(ConfigFile, IteratorsAreTheListsOwnCursors) {
    ASSERT_EQ(load(kTable), 1);
    TQListCursor *bandwidth = tq.TQGetBandwidthLevelIterator();
    TQListCursor *cpu = tq.TQGetCPULevelIterator(bandwidth);
    step(cpu);
    EXPECT_STREQ(tq.TQGetCPULevelName(cpu), "fast");
    // Written as 0 in the table, which stands for no upper limit and reads as the largest 16-bit
    // value.
    EXPECT_EQ(tq.TQGetCPULevelBoundary(cpu), 0xFFFF);
    // The same list gives the same cursor, reset under its earlier holder.
    TQListCursor *again = tq.TQGetCPULevelIterator(bandwidth);
    // A list has one cursor, so two walks over the same list at once would disturb each other.
    // Here `cpu`, left on "fast", is back on "slow" without having been touched directly.
    EXPECT_EQ(again, cpu);
    EXPECT_STREQ(tq.TQGetCPULevelName(cpu), "slow");
    EXPECT_EQ(cpu->previous, nullptr);

    // Moving the outer cursor does not affect `cpu`, which belongs to the list inside "modem" and
    // is used again below.
    step(bandwidth);
    EXPECT_STREQ(tq.TQGetBandwidthLevelName(bandwidth), "lan");
    EXPECT_EQ(tq.TQGetBandwidthLevelBoundary(bandwidth), DBL_MAX);
    TQListCursor *none = tq.TQGetCPULevelIterator(bandwidth);
    ASSERT_NE(none, nullptr) << "a level without CPU levels has an empty list";
    EXPECT_EQ(none->current, nullptr);
    // The name query accepts a cursor without an entry and gives null.
    EXPECT_EQ(tq.TQGetCPULevelName(none), nullptr);
    // Besides comparing the pointer, this call puts the cursor back on "modem", which the next
    // line relies on.
    EXPECT_EQ(tq.TQGetBandwidthLevelIterator(), bandwidth);
    EXPECT_STREQ(tq.TQGetBandwidthLevelName(bandwidth), "modem");

    // The name serves every level.
    EXPECT_STREQ(tq.TQGetBandwidthLevelName(cpu), "slow");
    // Names can be read through the accessor of another level, unlike boundaries and inner lists,
    // which the next test shows to be tied to their own level.
    EXPECT_STREQ(tq.TQGetServiceLevelItemName(bandwidth), "modem");
    tq.ReleaseXmlConfigResources();
}

TEST_F(ConfigFile, AccessorsGivenNoEntryOrTheWrongLevelGiveEmptyResults) {
    ASSERT_EQ(load(kTable), 1);
    TQListCursor *bandwidth = tq.TQGetBandwidthLevelIterator();
    TQListCursor *cpu = tq.TQGetCPULevelIterator(bandwidth);
    TQListCursor *items = tq.TQGetServiceLevelItemIterator(cpu);
    // Zero-initialised, so its `current` is null, like a cursor that has been stepped past the
    // end.
    TQListCursor end{};
    // The cast gives both elements of the list the same pointer type, without which the loop would
    // not compile.
    for (TQListCursor *c : {static_cast<TQListCursor *>(nullptr), &end}) {
        EXPECT_EQ(tq.TQGetBandwidthLevelName(c), nullptr);
        EXPECT_EQ(tq.TQGetCPULevelName(c), nullptr);
        EXPECT_EQ(tq.TQGetServiceLevelItemName(c), nullptr);
        EXPECT_EQ(tq.TQGetBandwidthLevelBoundary(c), 0.0);
        EXPECT_EQ(tq.TQGetCPULevelBoundary(c), 0);
        EXPECT_EQ(tq.TQGetCPULevelIterator(c), nullptr);
        EXPECT_EQ(tq.TQGetServiceLevelItemIterator(c), nullptr);
        EXPECT_EQ(tq.TQGetServiceLevelItemParam(c, "video", "rate"), nullptr);
    }
    // A cursor over another level reads as one with no entry of the level asked for.
    EXPECT_EQ(tq.TQGetBandwidthLevelBoundary(cpu), 0.0);
    // These cursors do stand on an entry, so a null check is not enough: the accessor has to tell
    // which level the entry belongs to before reading from it.
    EXPECT_EQ(tq.TQGetCPULevelIterator(items), nullptr);
    EXPECT_EQ(tq.TQGetCPULevelBoundary(bandwidth), 0);
    EXPECT_EQ(tq.TQGetServiceLevelItemIterator(bandwidth), nullptr);
    EXPECT_EQ(tq.TQGetServiceLevelItemParam(cpu, "video", "rate"), nullptr);
    tq.ReleaseXmlConfigResources();
}

} // namespace
