// SPDX-License-Identifier: MIT
// The host's own commands of the shell: variables and checks, the host's answers to the library's
// questions, video controls, and files inside the work folder. One function each.
#include "commands.h"

#include "common/text.h"

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <system_error>
#include <thread>

namespace fs = std::filesystem;

namespace tqhost {

namespace {

Result help(Call &c) {
    // An empty name stands for no name at all and asks for the whole list.
    printHelp(c.shell, c.args.empty() ? std::string() : c.args[0].text);
    return none();
}

Result exports(Call &c) {
    const Library &L = c.tq();
    say(format("  %s defines all %zu exports", L.path.c_str(), L.exportCount()));
    return none();
}

Result set(Call &c) {
    // The name is checked in full before anything is stored, because a variable whose name has
    // other characters could not be written as $name later.
    const std::string &name = c.at(0).text;
    for (char ch : name)
        if (!isNameChar(ch)) throw CommandError{"a variable name holds letters, digits and _ only"};
    // An empty name passes the loop above, which has no character to object to, so it needs its
    // own test.
    if (name.empty()) throw CommandError{"a variable needs a name"};
    c.shell.variables[name] = c.at(1).text;
    return none();
}

// The words are name, a, operator, b, so the operands are words 1 and 3. "calc n 7 / 2" sets n to
// 3, as whole-number division drops the fraction.
Result calc(Call &c) {
    int64_t a = c.number(1, INT64_MIN, INT64_MAX);
    int64_t b = c.number(3, INT64_MIN, INT64_MAX);
    const std::string &op = c.at(2).text;
    int64_t v = 0;
    bool overflow = false;
    // The builtins return true when the exact result does not fit and leave a wrapped value in v.
    // A plain signed overflow would be undefined behaviour and could not be tested for afterwards.
    if (op == "+")
        overflow = __builtin_add_overflow(a, b, &v);
    else if (op == "-")
        overflow = __builtin_sub_overflow(a, b, &v);
    else if (op == "*")
        overflow = __builtin_mul_overflow(a, b, &v);
    else if (op == "/" && b != 0)
        v = a / b;
    else
        throw CommandError{"calc takes + - * or / (and no division by 0), not " + quoted(op.c_str())};
    // Tested before the variable is set, so a failed calculation leaves its old value:
    // 9223372036854775807 + 1 ends here.
    if (overflow) throw CommandError{"the result does not fit in 64 bits"};
    c.shell.variables[c.at(0).text] = std::to_string(v);
    return none();
}

Result echo(Call &c) {
    std::string line;
    // A space is added only once the line has text, so empty words at the start leave no gap.
    for (const Token &t : c.args)
        line += (line.empty() ? "" : " ") + t.text;
    say("  " + line);
    return none();
}

// With one word the last result is checked, with two the first word is checked against the second.
// A mismatch is thrown as a CommandError, like any other failure of a command.
Result expect(Call &c) {
    if (c.args.empty() || c.args.size() > 2) throw CommandError{"expect takes one or two words"};
    std::string actual;
    if (c.args.size() == 2) {
        actual = c.args[0].text;
    } else {
        if (!c.shell.haveResult) throw CommandError{"there is no result to check yet"};
        actual = c.shell.lastResult;
    }
    // The last word is the expected one in both forms.
    const std::string &expected = c.args.back().text;
    bool match = actual == expected;
    // A code result reads "6 kTQErrorNullPointer": either word matches.
    if (!match && c.args.size() == 1)
        for (const std::string &part : words(actual))
            match = match || part == expected;
    if (!match)
        throw CommandError{"expected " + quoted(expected.c_str()) + ", got " + quoted(actual.c_str())};
    say("  ok");
    return none();
}

Result answer(Call &c) {
    const std::string &what = c.at(0).text;
    const std::string &value = c.at(1).text;
    Host &host = c.host();
    if (what == "dialog") {
        Host::DialogAnswer a;
        // Quotes make the difference between a keyword and a path: cancel closes the dialog, while
        // "cancel" in quotes picks a file of that name.
        if (value == "cancel" && !c.at(1).quoted)
            a.cancel = true;
        else if (value == "proposed" && !c.at(1).quoted)
            a.proposed = true;
        else
            a.path = value;
        // Added at the end, so several answers can be queued before the one export that asks for
        // them.
        host.dialogAnswers.push_back(a);
    } else if (what == "box") {
        // Other words have to be a number, which is passed as the button's value.
        host.boxAnswers.push_back(value == "ok" ? TQ_IDOK : value == "cancel" ? TQ_IDCANCEL : c.i32(1));
    } else {
        throw CommandError{"answer dialog ... or answer box ..., not answer " + what};
    }
    return none();
}

Result hostAnswers(Call &c) {
    const std::string &what = c.at(0).text;
    // n counts the first word as well, so "host link" needs 4 in all, and the message says 3
    // because it names that first word itself.
    auto takes = [&](size_t n) {
        if (c.args.size() != n) throw CommandError{format("host %s takes %zu words", what.c_str(), n - 1)};
    };
    Host &host = c.host();
    if (what == "bandwidth") {
        takes(2);
        host.bandwidth = c.i32(1);
    } else if (what == "cpu") {
        takes(2);
        host.cpuSpeed = c.i32(1);
    } else if (what == "diag") {
        takes(2);
        host.diagResult = c.i32(1);
    } else if (what == "session") {
        takes(3);
        // Kept per user, so naming the same user again replaces the earlier answer.
        host.sessionAnswers[c.at(1).text] = c.i32(2);
    } else if (what == "link") {
        takes(4);
        // The key is the link as it stands in the transcript, and the value is the path and side
        // the host gives for it.
        host.links[c.at(1).text] = {c.at(2).text, c.i32(3)};
    } else {
        throw CommandError{"host takes bandwidth, cpu, diag, session or link, not " + quoted(what.c_str())};
    }
    return none();
}

Result control(Call &c) {
    const std::string &name = c.at(0).text;
    // Checked before the control is made, so a bad name leaves no control behind.
    if (name.empty() || !std::all_of(name.begin(), name.end(), isNameChar))
        throw CommandError{"a control's name holds letters, digits and _ only (it becomes $name)"};
    intptr_t answer = 0;
    bool giveContext = true;
    for (size_t i = 1; i < c.args.size(); ++i) {
        // Takes the next word as its number and skips it. A closing "answer" without a number
        // fails the size test and falls through to the error.
        if (c.args[i].text == "answer" && i + 1 < c.args.size())
            answer = c.i32(++i);
        else if (c.args[i].text == "nocontext")
            giveContext = false;
        else
            throw CommandError{"control NAME takes answer N and nocontext, not " +
                               quoted(c.args[i].text.c_str())};
    }
    Host &host = c.host();
    // A name that exists already is reused: the command then changes that control and makes no
    // second one.
    Host::Control *control = host.findControl(name);
    if (!control) {
        std::string error;
        // A handle of 0 means that no control was made, and error then says why.
        uint32_t made = host.createControl(name, &error);
        if (!made) throw CommandError{error};
        control = host.findControl(made);
    }
    // Both settings are written each time, so leaving a word out brings its default back: "control
    // cam answer 5" followed by "control cam" ends with answer 0 and the context given.
    control->answer = answer;
    control->giveContext = giveContext;
    c.shell.variables[name] = std::to_string(control->handle);
    say(format("  $%s = %u (%s)", name.c_str(), control->handle,
               control->window ? "a window" : "an attached procedure"));
    return none();
}

// The iterators stand on the first entry of their list; the host reaches the later ones through the
// cursor's layout, as the list itself steps.
Result step(Call &c) {
    TQListCursor *cursor = c.cursor(0);
    if (!cursor) throw CommandError{"step needs a cursor, not null"};
    // At the end nothing is changed, so previous still points to the last entry and the command
    // can be repeated.
    if (!cursor->current) {
        say("  the cursor is at its end");
        return integer(0);
    }
    // Has to come before current moves on. In a list of A and B, the first step leaves previous A
    // and current B with result 1, and the second leaves previous B and current null with result
    // 0.
    cursor->previous = cursor->current;
    cursor->current = cursor->current->next;
    say(cursor->current ? "  the cursor stands on its next entry" : "  the cursor is now at its end");
    return integer(cursor->current ? 1 : 0);
}

// Throws instead of returning a flag, so a caller that goes on has passed the check. It has to be
// called before the file is opened.
void mustBeInsideWorkFolder(const Call &c, const std::string &path) {
    const std::string &work = c.shell.workspace.folder;
    if (!isInside(path, work))
        throw CommandError{"the host writes files inside its work folder " + work + " only"};
}

Result write(Call &c) {
    const std::string &path = c.at(0).text;
    mustBeInsideWorkFolder(c, path);
    // Opening empties an existing file. Binary mode keeps line ends as given, and missing parent
    // folders are not made.
    std::ofstream f(fs::path(path), std::ios::binary);
    f << c.at(1).text;
    // A failed opening leaves the stream in its failed state, so this one test covers that as well
    // as the writing.
    if (!f) throw CommandError{"cannot write " + quoted(path.c_str())};
    return none();
}

Result copy(Call &c) {
    // Just the target is checked: the source may lie anywhere, since it is only read.
    mustBeInsideWorkFolder(c, c.at(1).text);
    std::error_code ec;
    // Without overwrite_existing a target that is already there would be an error.
    fs::copy_file(fs::path(c.at(0).text), fs::path(c.at(1).text), fs::copy_options::overwrite_existing, ec);
    if (ec) throw CommandError{"cannot copy " + quoted(c.at(0).text.c_str()) + ": " + ec.message()};
    return none();
}

Result size(Call &c) {
    std::error_code ec;
    auto n = fs::file_size(fs::path(c.at(0).text), ec);
    // Has to come before n is used: on failure file_size returns the largest value of its type,
    // which would turn into -1 below.
    if (ec) throw CommandError{"no size for " + quoted(c.at(0).text.c_str()) + ": " + ec.message()};
    return integer(int64_t(n));
}

Result read(Call &c) {
    std::ifstream f(fs::path(c.at(1).text), std::ios::binary);
    if (!f) throw CommandError{"cannot read " + quoted(c.at(1).text.c_str())};
    std::stringstream s;
    // An empty file sets the fail state of s, because nothing was inserted, but its text is still
    // empty: the variable becomes empty and the result is 0.
    s << f.rdbuf();
    c.shell.variables[c.at(0).text] = s.str();
    return integer(int64_t(s.str().size()));
}

Result tree(Call &c) {
    std::error_code ec;
    fs::path root = fs::path(c.at(0).text);
    // With ec given, a path that is missing or can't be read gives false and no exception, and
    // ends in the same message.
    if (!fs::is_directory(root, ec)) throw CommandError{quoted(c.at(0).text.c_str()) + " is not a folder"};
    say("  " + root.string());
    for (const std::string &l : treeLines(root.string()))
        say("    " + l);
    return none();
}

Result sleep(Call &c) {
    // Limited to 60000, one minute, so that a mistyped number can't hold up a script for long.
    std::this_thread::sleep_for(std::chrono::milliseconds(c.number(0, 0, 60000)));
    return none();
}

Result quit(Call &c) {
    // Just sets a flag: the command still returns normally and nothing is torn down here.
    c.shell.quit = true;
    return none();
}

} // namespace

// In the words, square brackets mark what may be left out, "|" separates choices and "..." stands
// for more words. These texts are for the reader; each function checks its own words.
const Command kHostCommands[] = {
    {"help", "[command]", "lists the commands, or explains one", help},
    {"exports", "", "which exports this library file defines", exports},
    {"set", "name value", "sets a variable ($name)", set},
    {"calc", "name a op b", "sets $name to a + - * or / b (whole numbers)", calc},
    {"echo", "text...", "prints its words", echo},
    {"expect", "[actual] expected",
     "fails unless the last result (or actual) is expected; a code matches its number or its name", expect},
    {"answer", "dialog|box answer",
     "queues an answer: dialog PATH, dialog proposed, dialog cancel; box ok, box cancel, box N", answer},
    {"host", "what value...",
     "sets the host's answers: bandwidth N, cpu N, diag N, session USER ID (event 4), link LINK PATH SIDE "
     "(event 11)",
     hostAnswers},
    {"control", "name [answer N] [nocontext]",
     "makes a video control and sets $name to its handle; answer N makes it refuse starting transfers",
     control},
    {"step", "cursor", "moves a cursor to its next entry through its layout, as the list does", step},
    {"write", "path text", "writes a file (inside the work folder)", write},
    {"copy", "from to", "copies a file, as a recording or a download would (to inside the work folder)",
     copy},
    {"size", "path", "the size of a file in bytes", size},
    {"read", "name path", "reads a file into a variable", read},
    {"tree", "folder", "prints a folder and everything in it", tree},
    {"sleep", "milliseconds", "waits, so that transfer rates have time to show", sleep},
    {"quit", "", "leaves the shell", quit},
};
const size_t kHostCommandCount = std::size(kHostCommands);

} // namespace tqhost
