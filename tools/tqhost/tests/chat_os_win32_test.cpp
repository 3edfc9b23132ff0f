// SPDX-License-Identifier: MIT
// The chat client's file system on Windows: the password file judged by its access list, a download's
// file made fresh and published without replacing.
#include "chat/chat_os.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <aclapi.h>

#include <filesystem>
#include <fstream>
#include <vector>

namespace fs = std::filesystem;
using namespace tqhost::chat;

namespace {

std::vector<unsigned char> wellKnown(WELL_KNOWN_SID_TYPE type) {
    std::vector<unsigned char> sid(SECURITY_MAX_SID_SIZE);
    DWORD size = DWORD(sid.size());
    EXPECT_TRUE(CreateWellKnownSid(type, nullptr, sid.data(), &size));
    return sid;
}

std::vector<unsigned char> currentUser() {
    HANDLE token = nullptr;
    EXPECT_TRUE(OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &token));
    DWORD size = 0;
    GetTokenInformation(token, TokenUser, nullptr, 0, &size);
    std::vector<unsigned char> buffer(size);
    EXPECT_TRUE(GetTokenInformation(token, TokenUser, buffer.data(), size, &size));
    CloseHandle(token);
    auto *user = reinterpret_cast<TOKEN_USER *>(buffer.data());
    auto *sid = static_cast<unsigned char *>(user->User.Sid);
    return std::vector<unsigned char>(sid, sid + GetLengthSid(user->User.Sid));
}

bool underWine() {
    HMODULE ntdll = GetModuleHandleA("ntdll.dll");
    return ntdll && GetProcAddress(ntdll, "wine_get_version");
}

// Gives `file` an access list of its own, inherited from nothing, that allows `readers` to read it.
void allowOnly(const std::string &file, const std::vector<std::vector<unsigned char>> &readers) {
    std::vector<EXPLICIT_ACCESSA> entries;
    for (const auto &sid : readers) {
        EXPLICIT_ACCESSA e{};
        e.grfAccessPermissions = GENERIC_READ | GENERIC_WRITE;
        e.grfAccessMode = SET_ACCESS;
        e.Trustee.TrusteeForm = TRUSTEE_IS_SID;
        e.Trustee.ptstrName = reinterpret_cast<LPSTR>(const_cast<unsigned char *>(sid.data()));
        entries.push_back(e);
    }
    PACL acl = nullptr;
    ASSERT_EQ(SetEntriesInAclA(ULONG(entries.size()), entries.data(), nullptr, &acl), DWORD(ERROR_SUCCESS));
    ASSERT_EQ(SetNamedSecurityInfoA(const_cast<char *>(file.c_str()), SE_FILE_OBJECT,
                                    DACL_SECURITY_INFORMATION | PROTECTED_DACL_SECURITY_INFORMATION, nullptr,
                                    nullptr, acl, nullptr),
              DWORD(ERROR_SUCCESS));
    LocalFree(acl);
}

class ChatFilesWin32 : public ::testing::Test {
  protected:
    void SetUp() override {
        folder = fs::temp_directory_path() / ("tqhost-chat-os-" + std::to_string(GetCurrentProcessId()));
        fs::remove_all(folder);
        fs::create_directories(folder);
    }
    void TearDown() override { fs::remove_all(folder); }
    std::string write(const std::string &name, const std::string &text) {
        const fs::path p = folder / name;
        std::ofstream(p, std::ios::binary) << text;
        return p.string();
    }
    fs::path folder;
};

} // namespace

TEST_F(ChatFilesWin32, APasswordFileIsJudgedByItsAccessList) {
    const auto self = currentUser();
    const auto system = wellKnown(WinLocalSystemSid);
    const auto admins = wellKnown(WinBuiltinAdministratorsSid);
    const auto everyone = wellKnown(WinWorldSid);
    const auto users = wellKnown(WinBuiltinUsersSid);
    std::string error;

    // The files a user keeps for themselves: theirs alone, and what Windows gives a file in their profile.
    // Wine keeps a file's access list as its Unix mode, which can say the user or everyone but no other
    // account, and not always what was set: it cannot make these, and the conversation under Wine reads
    // a password file of mode 0600 instead.
    if (!underWine()) {
        const std::string own = write("own.password", "s3cret\n");
        allowOnly(own, {self});
        EXPECT_TRUE(os::passwordFileIsPrivate(own, &error)) << error;
        const std::string profile = write("profile.password", "s3cret\n");
        allowOnly(profile, {self, system, admins});
        EXPECT_TRUE(os::passwordFileIsPrivate(profile, &error)) << error;
    }

    for (const auto &other : {everyone, users}) {
        const std::string open = write("open.password", "s3cret\n");
        allowOnly(open, {self, other});
        error.clear();
        EXPECT_FALSE(os::passwordFileIsPrivate(open, &error));
        EXPECT_NE(error.find("may be read by"), std::string::npos) << error;
        fs::remove(open);
    }

    // No access list at all lets everyone in.
    const std::string bare = write("bare.password", "s3cret\n");
    ASSERT_EQ(SetNamedSecurityInfoA(const_cast<char *>(bare.c_str()), SE_FILE_OBJECT,
                                    DACL_SECURITY_INFORMATION, nullptr, nullptr, nullptr, nullptr),
              DWORD(ERROR_SUCCESS));
    EXPECT_FALSE(os::passwordFileIsPrivate(bare, &error));

    EXPECT_FALSE(os::passwordFileIsPrivate(folder.string(), &error));
    EXPECT_NE(error.find("no plain file"), std::string::npos) << error;
    EXPECT_FALSE(os::passwordFileIsPrivate((folder / "missing").string(), &error));
    EXPECT_NE(error.find("cannot read"), std::string::npos) << error;
}

TEST_F(ChatFilesWin32, ADownloadIsMadeFreshAndNeverReplacesAName) {
    const std::string temp = (folder / ".part").string();
    std::FILE *f = os::createNewFile(temp);
    ASSERT_NE(f, nullptr);
    ASSERT_GE(std::fputs("clip", f), 0);
    std::fclose(f);
    errno = 0;
    EXPECT_EQ(os::createNewFile(temp), nullptr);
    EXPECT_EQ(errno, EEXIST);

    // A cut download goes on at the end of its part, and only where the part holds what was written.
    errno = 0;
    EXPECT_EQ(os::openToContinue(temp, 3), nullptr);
    EXPECT_EQ(errno, ESPIPE);
    EXPECT_EQ(os::openToContinue((folder / "missing").string(), 0), nullptr);
    f = os::openToContinue(temp, 4);
    ASSERT_NE(f, nullptr);
    ASSERT_GE(std::fputs("-end", f), 0);
    std::fclose(f);

    const char *step = "";
    const std::string taken = write("taken.mov", "theirs");
    EXPECT_EQ(os::publishDurably(temp, taken, &step), EEXIST);
    std::ifstream kept(taken, std::ios::binary);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(kept), {}), "theirs");

    const std::string path = (folder / "clip.mov").string();
    EXPECT_EQ(os::publishDurably(temp, path, &step), 0) << step;
    EXPECT_FALSE(fs::exists(temp));
    std::ifstream published(path, std::ios::binary);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(published), {}), "clip-end");
}
