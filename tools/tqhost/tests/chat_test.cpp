// SPDX-License-Identifier: MIT
// The chat mode's checks of what a peer sends and of the account it reads, without a network, and of what
// its HTTP side does with a server's answer (a server of the test's own on loopback).
#include "chat/account.h"
#include "chat/address_guard.h"
#include "chat/chat_os.h"
#include "chat/http.h"
#include "chat/names.h"
#include "chat/servers.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <random>
#include <cstdio>
#include <thread>

#include <filesystem>
#include <fstream>

namespace fs = std::filesystem;
using namespace tqhost::chat;

// plainNameProblem answers with an empty string for a name that may be used and with a reason
// otherwise. The test looks only at whether the answer is empty, so the wording of a reason can
// change without touching it.
TEST(ChatNames, OnlyPlainNamesNameAFile) {
    // The last two sit right beside the device names refused below: "con1" and "comx" must pass,
    // so a device name has to match as a whole, with its digit, and not as a prefix.
    for (const char *good :
         {"ann-122626T051141.mov", "beach trip.jpg", "caf\xc3\xa9.mov", "a.b.c.mov", "con1.mov", "comx.jpg"})
        EXPECT_EQ(plainNameProblem(good), "") << good;
    // Plain letters throughout, so that the length is the only thing wrong with this name.
    const std::string longName(121, 'a');
    // The entries are std::string because one holds a NUL: its length of 7 is given, or the name
    // would end after "a". "\xc0\xaf" is an overlong UTF-8 form of "/", which a lenient decoder
    // would turn into a separator. The literal with \x9b is split because the "2" after it would
    // otherwise be read as part of the hex escape.
    for (const std::string &bad : {std::string(""),
                                   std::string("."),
                                   std::string(".."),
                                   std::string("..."),
                                   std::string("../x.mov"),
                                   std::string("a/b.mov"),
                                   std::string("a\\b.mov"),
                                   std::string("c:x.mov"),
                                   std::string(".hidden.mov"),
                                   std::string("x.mov."),
                                   std::string("x.mov "),
                                   std::string("CON"),
                                   std::string("nul.txt"),
                                   std::string("COM1.mov"),
                                   std::string("lpt9"),
                                   std::string("aux .mov"),
                                   std::string("a\nb.mov"),
                                   std::string("a\x7f.mov"),
                                   std::string("a\xc2\x9b"
                                               "2Jb.mov"),
                                   std::string("a\xff.mov"),
                                   std::string("\xc0\xaf.mov"),
                                   std::string("a\0b.mov", 7),
                                   std::string("a?.mov"),
                                   std::string("a\"b.mov"),
                                   longName})
        EXPECT_NE(plainNameProblem(bad), "") << '"' << bad << '"';
}

TEST(ChatNames, TextsAndLinksOfTheTranscript) {
    // Each "&" of the input is escaped once. Were it replaced after the angle brackets, "&lt;"
    // would come out as "&amp;lt;".
    EXPECT_EQ(htmlEscape("<b>a & \"b\" 'c'</b>"), "&lt;b&gt;a &amp; &quot;b&quot; &#39;c&#39;&lt;/b&gt;");
    EXPECT_EQ(percentEncode("a b&c.mov"), "a%20b%26c.mov");
    // The NUL lies inside the given length of 3, so the encoder must go by the string's size and
    // not stop at a terminator.
    EXPECT_EQ(percentEncode(std::string("a\0b", 3)), "a%00b");
    std::string out;
    EXPECT_TRUE(percentDecode("a%20b%2Fc", &out));
    EXPECT_EQ(out, "a b/c"); // decoded, then checked as a name: the separator is refused there
    // A percent sign needs two hex digits after it: none, one, two that are not hex, and one at
    // the end of a longer text all fail instead of being passed through.
    for (const char *bad : {"%", "%2", "%zz", "a%2"})
        EXPECT_FALSE(percentDecode(bad, &out)) << bad;
    // A cut never splits a character: "é" is two bytes.
    EXPECT_EQ(cutUtf8("ab\xc3\xa9", 3), "ab");
    // With a limit of 3 the cut would fall between the two bytes of the last character, so it
    // moves back to 2. A limit of 4 holds all the bytes, so nothing is dropped.
    EXPECT_EQ(cutUtf8("ab\xc3\xa9", 4), "ab\xc3\xa9");
    // The extension comes without its dot and in lower case, so callers can compare it directly.
    EXPECT_EQ(extensionOf("Clip.MOV"), "mov");
    // What a terminal would take for an escape (C1 controls) or cannot read (no UTF-8) is shown escaped.
    const std::string shown("caf\xc3\xa9 \xc2\x9b"
                            "2J \xff \0.mov",
                            18);
    EXPECT_EQ(terminalSafe(shown), "caf\xc3\xa9 \\u009b2J \\xff \\x00.mov");
}

// Gives each test an empty folder of its own process, named by the process id so that test
// programs running side by side do not share files.
class ChatAccount : public ::testing::Test {
  protected:
    // The folder is removed before it is made, since a run that broke off may have left one under
    // the same process id.
    void SetUp() override {
        folder = fs::temp_directory_path() / ("tqhost-chat-test-" + std::to_string(::getpid()));
        fs::remove_all(folder);
        fs::create_directories(folder);
    }
    void TearDown() override { fs::remove_all(folder); }
    // The mode defaults to 0600, which the password checks accept; a test that wants a file open
    // to others passes its own.
    std::string write(const std::string &name, const std::string &text, mode_t mode = 0600) {
        const fs::path p = folder / name;
        // The unnamed stream is destroyed at the end of this statement, so the text is on file
        // before the mode is set and the path handed out. The chmod then sets the mode exactly,
        // whatever the umask took away at creation.
        std::ofstream(p) << text;
        ::chmod(p.c_str(), mode);
        return p.string();
    }
    fs::path folder;
};

// The password file is given as a bare name and must come back joined to the account file's
// folder, not to the directory the test happens to run in.
TEST_F(ChatAccount, ReadsTheFileWithPathsFromItsFolder) {
    Account a;
    std::string error;
    ASSERT_TRUE(readAccount(write("ann.account", "# ann\naddress = ann@localhost\nport = 5299\n"
                                                 "password-file = ann.password\nca-file = ca.pem\n"
                                                 "stall-timeout = 3\nreconnect-tries = 0\nmax-rate = 1024\n"),
                            &a, &error))
        << error;
    EXPECT_EQ(a.localPart, "ann");
    // The file has no host line: with the default TLS mode the host is taken from the part of the
    // address after the "@".
    EXPECT_EQ(a.host, "localhost");
    EXPECT_EQ(a.port, 5299u);
    EXPECT_EQ(a.passwordFile, (folder / "ann.password").string());
    EXPECT_EQ(a.stallSeconds, 3);
    EXPECT_EQ(a.reconnectTries, 0);
    EXPECT_EQ(a.maxRate, 1024);
    // No line sets this either. The default is https on the address's domain, which here is the
    // same text as the host.
    EXPECT_EQ(a.uploadOrigin, "https://localhost");
}

TEST_F(ChatAccount, RefusesWhatWouldLeakOrBreak) {
    // The entries that carry both password-file and ca-file are complete but for one bad line, so
    // that line is what gets them refused: a port above 65535, a max-download of 2^32, an unknown
    // tls word, 101 tries, a rate of 10.
    const char *bad[] = {
        "address = ann@localhost\npassword = secret\n",
        "address = ann\n",
        "address = ann@localhost\nport = 70000\npassword-file = p\nca-file = c\n",
        "address = ann@localhost\nmax-download = 4294967296\npassword-file = p\nca-file = c\n",
        "address = ann@localhost\npassword-file = p\n",
        "address = ann@localhost\ntls = ssl\npassword-file = p\nca-file = c\n",
        "address = ann@localhost\nreconnect-tries = 101\npassword-file = p\nca-file = c\n",
        "address = ann@localhost\nmax-rate = 10\npassword-file = p\nca-file = c\n",
        "address = ann@localhost\nfoo = 1\n"};
    for (const char *text : bad) {
        // A new account and message for every text, so that nothing read from one entry can carry
        // over to the next.
        Account a;
        std::string error;
        EXPECT_FALSE(readAccount(write("bad.account", text), &a, &error)) << text;
        // This matters for the first entry, whose password value is "secret": the message may name
        // the key but must not repeat the value, as messages end up on screens and in logs.
        EXPECT_EQ(error.find("secret"), std::string::npos);
    }
}

// Direct TLS takes its own default port, and without a host (nor a port) leaves the servers to the
// domain's service records.
TEST_F(ChatAccount, TheTlsModeSetsWhereTheClientConnects) {
    // Has no tls, host or port line, so each row's lines are the only thing that decides the three
    // values compared below.
    const std::string base = "address = ann@north.example\npassword-file = p\nca-file = c\n";
    struct Row {
        const char *lines;
        TlsMode tls;
        // Empty when no server is fixed and the service records are to be asked. Naming only a
        // port is enough to prevent that: the host then falls back to the address's domain.
        const char *host;
        unsigned port;
    } rows[] = {
        {"", TlsMode::StartTls, "north.example", 5222},
        {"tls = starttls\n", TlsMode::StartTls, "north.example", 5222},
        {"tls = direct\n", TlsMode::Direct, "", 5223},
        {"tls = direct\nhost = 127.0.0.2\n", TlsMode::Direct, "127.0.0.2", 5223},
        {"tls = direct\nport = 5999\n", TlsMode::Direct, "north.example", 5999},
    };
    for (const Row &r : rows) {
        Account a;
        std::string error;
        // An assertion, not an expectation: after a failed read the comparisons would only
        // describe an account that was never filled in.
        ASSERT_TRUE(readAccount(write("tls.account", base + r.lines), &a, &error)) << error;
        EXPECT_EQ(a.tls, r.tls) << r.lines;
        EXPECT_EQ(a.host, r.host) << r.lines;
        EXPECT_EQ(a.port, r.port) << r.lines;
    }
}

TEST(ChatServers, OnlyHostNamesAreTargets) {
    // DNS allows 63 bytes in a label, so these two stand on either side of that limit.
    const std::string label63(63, 'a'), label64(64, 'a');
    // Three labels of 63, three dots and one label of 61: 189 + 3 + 61 = 253, the longest name
    // allowed.
    std::string longest = label63 + "." + label63 + "." + label63 + "." + std::string(61, 'b'); // 253
    // A single dot at the end marks the root and does not count towards the length, so the longest
    // name passes with it too, at 254 bytes.
    for (const std::string &good :
         {std::string("xmpp.example.org"), std::string("xmpp.example.org."), std::string("a-b.c9"),
          std::string("localhost"), label63, longest, longest + "."})
        EXPECT_TRUE(isHostName(good)) << good;
    // The longest name plus "b" has a last label of 62, still a legal one, so only the total of
    // 254 can refuse it.
    for (const std::string &bad :
         {std::string(""), std::string("."), std::string(".."), std::string("a..b"), std::string(".a"),
          std::string("-a.org"), std::string("a-.org"), std::string("a_b.org"), std::string("a b.org"),
          std::string("a/b"), std::string("caf\xc3\xa9.org"), std::string("a\nb.org"), std::string("a\0b", 3),
          std::string("a.org.."), label64, longest + "b", std::string("x\x1b[2J.org")})
        EXPECT_FALSE(isHostName(bad)) << '"' << bad << '"';
}

TEST(ChatServers, RecordsAreTriedByPriorityThenWeight) {
    using os::ServiceRecord;
    // These take the place of the random source. orderServers passes the sum of the weights still
    // to be placed and expects a number from 0 to that sum, both included.
    auto low = [](uint64_t) { return uint64_t(0); };
    auto high = [](uint64_t n) { return n; };
    auto hosts = [](const ServerOrder &o) {
        std::string s;
        for (const Server &server : o.servers)
            s += server.host + ":" + std::to_string(server.port) + " ";
        return s;
    };
    // The fields are priority, weight, port and target. The records are deliberately out of order,
    // and "b.example." must lose its final dot in the result.
    const std::vector<ServiceRecord> records = {{20, 0, 5223, "c.example"},
                                                {10, 1, 5223, "a.example"},
                                                {10, 3, 5224, "b.example."},
                                                {10, 0, 5225, "zero.example"},
                                                {30, 5, 5223, "d.example"}};
    // A draw of 0 takes the record of weight 0 first; the highest draw the last record of the running sum.
    EXPECT_EQ(hosts(orderServers(records, low)),
              "zero.example:5225 a.example:5223 b.example:5224 c.example:5223 d.example:5223 ");
    // At priority 10 the running sums are zero 0, a 1, b 4. A draw of 4 reaches b; the sums left
    // are 0 and 1, so a draw of 1 takes a, and zero comes last. Priorities 20 and 30 follow
    // whatever the draw.
    EXPECT_EQ(hosts(orderServers(records, high)),
              "b.example:5224 a.example:5223 zero.example:5225 c.example:5223 d.example:5223 ");
    // Over many draws the weights hold as the draw from 0 to the sum gives them: of the five draws for
    // weights 1 and 3, three take b first.
    std::mt19937_64 random(7);
    // Both ends belong to the distribution. For a sum of 4 that makes five values: 0 and 1 take a,
    // while 2, 3 and 4 take b.
    auto draw = [&](uint64_t n) { return std::uniform_int_distribution<uint64_t>(0, n)(random); };
    int bFirst = 0;
    for (int i = 0; i < 4000; ++i)
        bFirst += orderServers({{10, 1, 1, "a.example"}, {10, 3, 1, "b.example"}}, draw).servers[0].host ==
                  "b.example";
    // 4000 * 3/5 = 2400, with a standard deviation of about 31. The seed is fixed, but standard
    // libraries may map it to different numbers, hence the margin. A draw that left out 0 would
    // give 3/4, or 3000, and fail.
    EXPECT_NEAR(bFirst, 2400, 150);
}

TEST(ChatServers, WhatARecordMayNotDo) {
    using os::ServiceRecord;
    auto low = [](uint64_t) { return uint64_t(0); };
    // "." alone: the domain offers no such service.
    ServerOrder none = orderServers({{0, 0, 0, "."}}, low);
    // A refusal is told apart from a plain empty list, so a caller can know that the domain itself
    // said no.
    EXPECT_TRUE(none.refused);
    EXPECT_TRUE(none.servers.empty());
    // A target that is no host name or a port of 0 is left out, said safely; the rest is tried.
    ServerOrder some = orderServers(
        {{0, 0, 5223, "\x1b[2J../etc"}, {0, 0, 0, "b.example"}, {1, 0, 5223, "ok.example"}}, low);
    EXPECT_FALSE(some.refused);
    ASSERT_EQ(some.servers.size(), 1u);
    EXPECT_EQ(some.servers[0].host, "ok.example");
    // Both bad records are reported, one for its target and one for its port, and neither keeps
    // the good one from being used.
    ASSERT_EQ(some.skipped.size(), 2u);
    // The target came from the network, so the message about it must not carry its escape byte to
    // the terminal.
    EXPECT_EQ(some.skipped[0].find('\x1b'), std::string::npos) << some.skipped[0];
    // Bad records with "." are no refusal: what the domain meant cannot be told.
    EXPECT_FALSE(orderServers({{0, 0, 0, "."}, {0, 0, 5223, "a_b"}}, low).refused);
    // No more records are kept than the bound, however many the answer holds.
    std::vector<ServiceRecord> many(1000, ServiceRecord{0, 1, 5223, "x.example"});
    // The list is cut to the bound; a long answer is not rejected as a whole.
    EXPECT_EQ(orderServers(many, low).servers.size(), kMostServiceRecords);
}

// The same folder of files of the test's own.
using ChatFiles = ChatAccount;

TEST_F(ChatFiles, ACutDownloadGoesOnOnlyAtTheEndOfWhatItWrote) {
    const std::string part = write("clip.part", "clip");
    errno = 0;
    EXPECT_EQ(os::openToContinue(part, 3), nullptr);
    EXPECT_EQ(errno, ESPIPE);
    // The link leads to the right file, and 4 is its right size, so being a link is the only
    // reason left to refuse it.
    fs::create_symlink(part, folder / "link.part");
    EXPECT_EQ(os::openToContinue((folder / "link.part").string(), 4), nullptr);
    std::FILE *f = os::openToContinue(part, 4);
    ASSERT_NE(f, nullptr);
    ASSERT_GE(std::fputs("-end", f), 0);
    // Closing flushes the stream's buffer; without it the read below could miss the added bytes.
    std::fclose(f);
    std::ifstream in(part, std::ios::binary);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "clip-end");
}

TEST_F(ChatAccount, APasswordFileThatOthersCanReadIsRefused) {
    std::string password, error;
    EXPECT_FALSE(readPassword(write("open.password", "s3cret\n", 0644), &password, &error));
    // The message names the mode found, so the user can see what to change.
    EXPECT_NE(error.find("0644"), std::string::npos) << error;
    EXPECT_EQ(error.find("s3cret"), std::string::npos);
    EXPECT_FALSE(readPassword(write("empty.password", "", 0600), &password, &error));
    // Only the first line counts, and a carriage return before its newline is dropped, so a file
    // saved with Windows line ends gives the same password.
    ASSERT_TRUE(readPassword(write("own.password", "s3cret\r\nignored\n", 0600), &password, &error)) << error;
    EXPECT_EQ(password, "s3cret");
}

// What a peer's link may connect to: the public internet only, whatever form the address takes.
TEST(ChatAddressGuard, OnlyPublicAddressesMayBeReached) {
    struct Row {
        const char *address;
        const char *kind; // "" for an address that may be reached
    };
    const Row rows[] = {
        {"93.184.216.34", ""},
        {"8.8.8.8", ""},
        {"2606:2800:220:1:248:1893:25c8:1946", ""},
        {"::ffff:93.184.216.34", ""},
        {"64:ff9b::808:808", ""},
        {"127.0.0.1", "a loopback address"},
        {"127.255.255.254", "a loopback address"},
        {"::1", "a loopback address"},
        {"::ffff:127.0.0.1", "a loopback address"},
        {"::127.0.0.1", "a loopback address"},
        {"64:ff9b::7f00:1", "a loopback address"},
        {"0.0.0.0", "an unspecified address"},
        {"::", "an unspecified address"},
        {"::ffff:0.0.0.0", "an unspecified address"},
        {"10.1.2.3", "a private address"},
        {"172.16.0.1", "a private address"},
        {"172.31.255.255", "a private address"},
        {"192.168.1.1", "a private address"},
        {"100.64.0.1", "a private address"},
        {"::ffff:192.168.1.1", "a private address"},
        {"fd00::1", "a private address"},
        {"fc00::1", "a private address"},
        {"fec0::1", "a private address"},
        {"2002:c0a8:101::1", "a private address"},
        {"169.254.169.254", "a link-local address"},
        {"fe80::1", "a link-local address"},
        {"::ffff:169.254.169.254", "a link-local address"},
        {"224.0.0.1", "a multicast address"},
        {"239.255.255.250", "a multicast address"},
        {"ff02::1", "a multicast address"},
        {"255.255.255.255", "a reserved address"},
        {"::8.8.8.8", "a reserved address"},
        {"100::1", "a reserved address"},
    };
    EXPECT_EQ(forbiddenAddress(nullptr, 0), "no address");
    // Just outside the private ranges.
    for (const char *edge : {"172.15.255.255", "172.32.0.0", "100.63.255.255", "100.128.0.0", "11.0.0.0"}) {
        sockaddr_in in{};
        in.sin_family = AF_INET;
        ASSERT_EQ(inet_pton(AF_INET, edge, &in.sin_addr), 1) << edge;
        EXPECT_EQ(forbiddenAddress(reinterpret_cast<sockaddr *>(&in), sizeof in), "") << edge;
    }
    for (const Row &r : rows) {
        // Large enough and suitably aligned for either family; the two pointers below are views of
        // this same memory, and only one of them is filled in.
        sockaddr_storage storage{};
        socklen_t length = 0;
        auto *in = reinterpret_cast<sockaddr_in *>(&storage);
        auto *in6 = reinterpret_cast<sockaddr_in6 *>(&storage);
        if (inet_pton(AF_INET, r.address, &in->sin_addr) == 1) {
            in->sin_family = AF_INET;
            length = sizeof *in;
        } else {
            ASSERT_EQ(inet_pton(AF_INET6, r.address, &in6->sin6_addr), 1) << r.address;
            in6->sin6_family = AF_INET6;
            length = sizeof *in6;
        }
        const auto *sa = reinterpret_cast<const sockaddr *>(&storage);
        EXPECT_EQ(forbiddenAddress(sa, length), r.kind) << r.address;
        // A truncated record is no address at all.
        EXPECT_EQ(forbiddenAddress(sa, length - 1), "no internet address") << r.address;
    }
}

// A server's answer to an upload is its own text: it may hold escape sequences, and it is no line of
// the client's. It never reaches standard output; the client keeps its start for a failure's message.
TEST(ChatHttp, AnUploadsAnswerNeverReachesStandardOutput) {
    int listener = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in at{};
    at.sin_family = AF_INET;
    at.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof at;
    // The port is left at 0, so the system picks a free one; getsockname writes it back into `at`,
    // where the URL below takes it from.
    ASSERT_EQ(::bind(listener, reinterpret_cast<sockaddr *>(&at), sizeof at), 0);
    ASSERT_EQ(::listen(listener, 1), 0);
    ASSERT_EQ(::getsockname(listener, reinterpret_cast<sockaddr *>(&at), &length), 0);
    const std::string answer = "Upload successful.\x1b[2J\x1b]0;owned\x07";
    // Serves a single connection. It uses `listener` and `answer` by reference, so it must be
    // joined before either goes away.
    std::thread server([&] {
        int c = ::accept(listener, nullptr, nullptr);
        std::string request;
        char buffer[4096];
        // The headers, then the 1000 bytes of the body.
        while (request.find("\r\n\r\n") == std::string::npos ||
               request.size() < request.find("\r\n\r\n") + 4 + 1000) {
            ssize_t n = ::read(c, buffer, sizeof buffer);
            // A closed or failed connection ends the loop, so a client that gives up early does
            // not leave the thread spinning.
            if (n <= 0) break;
            request.append(buffer, size_t(n));
        }
        const std::string reply = "HTTP/1.1 201 Created\r\nContent-Length: " + std::to_string(answer.size()) +
                                  "\r\nConnection: close\r\n\r\n" + answer;
        (void)!::write(c, reply.data(), reply.size());
        ::close(c);
    });
    const fs::path folder = fs::temp_directory_path() / ("tqhost-chat-http-" + std::to_string(::getpid()));
    fs::create_directories(folder);
    const fs::path clip = folder / "clip.mov", out = folder / "stdout";
    // The 1000 bytes must agree with the size passed to startUpload and with the count the server
    // waits for.
    std::ofstream(clip, std::ios::binary) << std::string(1000, 'x');

    // Text already buffered must go out before the descriptor is switched; otherwise it would land
    // in the capture file and look like the server's answer.
    std::fflush(stdout);
    // Keeps the real standard output open so it can be put back after the transfer.
    const int saved = ::dup(STDOUT_FILENO);
    const int capture = ::open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    ::dup2(capture, STDOUT_FILENO);
    bool ended = false;
    Http::Result result;
    {
        // The client lives in a block of its own, so whatever it might print while being destroyed
        // is still captured.
        Http http(
            "", 10, [](uint64_t, int64_t) {},
            [&](uint64_t, const Http::Result &r) {
                // Copied, because the checks read it after the client and its transfer are gone.
                result = r;
                ended = true;
            });
        std::string error;
        const std::string url = "http://127.0.0.1:" + std::to_string(ntohs(at.sin_port)) + "/x.mov";
        EXPECT_NE(http.startUpload(url, {}, clip.string(), 1000, &error), 0u) << error;
        // A limit on the loop, so a transfer that never ends fails the check of `ended` instead of
        // going round for ever.
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (!ended && std::chrono::steady_clock::now() < end) {
            http.perform();
            http.wait(nullptr, 0, 50);
        }
    }
    // Flushed while the capture is still in place: output left in the buffer would otherwise slip
    // past the size check and appear on the real output.
    std::fflush(stdout);
    ::dup2(saved, STDOUT_FILENO);
    ::close(saved);
    ::close(capture);
    server.join();
    ::close(listener);
    EXPECT_TRUE(ended);
    EXPECT_EQ(result.failure, Http::Failure::None) << result.message;
    // The reply is kept byte for byte, escape sequences included, so code that shows it has to
    // escape it first.
    EXPECT_EQ(result.reply, answer);
    EXPECT_EQ(fs::file_size(out), 0u) << "the answer went to standard output";
    fs::remove_all(folder);
}

TEST(ChatNames, APrintableLineEscapesEveryControl) {
    // Line ends are escaped as well, so text from outside cannot start a line of its own in the
    // output.
    EXPECT_EQ(printableLine("ok \x1b[2J\r\n\x7f"), "ok \\x1b[2J\\x0d\\x0a\\x7f");
    EXPECT_EQ(printableLine("caf\xc3\xa9 \xc2\x9b"), "caf\xc3\xa9 \\u009b");
}
