#include "platform/files/folderitem.h"

#include "platform/base/exceptions.h"
#include "platform/files/atomic_file.h"
#include "platform/process/application.h"
#include "support/scoped_env.h"
#include "support/temp_folder.h"

#include <gtest/gtest.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QString>
#include <QtGlobal>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace fs = std::filesystem;

using namespace platform;
using testsupport::ReadAll;
using testsupport::TempFolder;

TEST(FolderItemTest, NamesAndRelatives) {
    const FolderItem f("/a/b/skin.xml");
    EXPECT_EQ(f.Name(), "skin.xml");
    EXPECT_EQ(f.Parent().NativePath(), "/a/b");
    EXPECT_EQ(f.Parent().Child("x.png").NativePath(), "/a/b/x.png");
    EXPECT_TRUE(IsAbsolutePath("/x"));
    EXPECT_TRUE(IsAbsolutePath("C:\\x"));
    EXPECT_FALSE(IsAbsolutePath("x/y"));
    EXPECT_FALSE(IsAbsolutePath(""));
}

TEST(FolderItemTest, ReadRefusesBeforeAllocating) {
    TempFolder dir;
    const auto p = dir.Write("big.xml", std::string(1000, 'x'));
    EXPECT_EQ(ReadFileBytes(p, 1000).size(), 1000u);
    try {
        ReadFileBytes(p, 999);
        FAIL() << "no exception";
    } catch (const IOException& e) {
        EXPECT_EQ(e.ErrorNumber(), EFBIG);
    }
    EXPECT_THROW(ReadFileBytes(dir / "missing.xml", 10), NilObjectException);
    EXPECT_THROW(ReadFileBytes(dir.Path(), 10), IOException);
}

TEST(FolderItemTest, ReadRefusesANamedPipeWithoutWaitingForAWriter) {
    TempFolder dir;
    const auto pipe = dir / "pipe.lng";
    ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
    try {
        ReadFileBytes(pipe, 1000);
        FAIL() << "no exception";
    } catch (const IOException& e) {
        EXPECT_EQ(e.ErrorNumber(), EINVAL);
        EXPECT_NE(std::string(e.what()).find("is not a regular file"), std::string::npos);
    }
}

TEST(FolderItemTest, WritesReplaceAppendAndFailIntoMissingFolders) {
    TempFolder dir;
    const auto p = dir / "out.txt";
    WriteFileReplacing(p, "one");
    WriteFileReplacing(p, "two");
    EXPECT_EQ(ReadAll(p), "two");
    AppendToFile(p, "+3");
    EXPECT_EQ(ReadAll(p), "two+3");
    WriteFileAtomic(p, "atomic");
    EXPECT_EQ(ReadAll(p), "atomic");
    EXPECT_EQ(FolderItem(dir.Path()).Count(), 1);  // no temporary file left behind
    EXPECT_THROW(WriteFileReplacing(dir / "no" / "such.txt", "x"), IOException);
    EXPECT_THROW(WriteFileAtomic(dir / "no" / "such.txt", "x"), IOException);
    // A folder standing where the file should go.
    FolderItem(dir / "taken").CreateAsFolder();
    EXPECT_THROW(WriteFileReplacing(dir / "taken", "x"), IOException);
}

TEST(FolderItemTest, FolderListingAndCopy) {
    TempFolder dir;
    dir.Write("b.txt", "B");
    dir.Write("a.txt", "A");
    const FolderItem folder(dir.Path());
    EXPECT_EQ(folder.Count(), 2);
    EXPECT_EQ(folder.Item(1).Name(), "a.txt");
    EXPECT_THROW(folder.Item(3), OutOfBoundsException);
    folder.Child("a.txt").CopyFileTo(folder.Child("b.txt"));
    EXPECT_EQ(ReadAll(dir / "b.txt"), "A");
    folder.Child("a.txt").Delete();
    EXPECT_FALSE(folder.Child("a.txt").Exists());
}

namespace {

struct SameFileCase {
    const char* name;
    const char* a;  // relative to a folder holding "in.xml", its hard link "hard.xml" and
    const char* b;  // the link "soft.xml" to it, and a folder "sub"
    bool byName;
    bool byIdentity;
};

const SameFileCase kSameFileCases[] = {
    // clang-format off
    {"EqualTexts",              "in.xml",  "in.xml",         true,  true},
    {"DotDotResolved",          "in.xml",  "sub/../in.xml",  true,  true},
    {"SymbolicLinkResolved",    "in.xml",  "soft.xml",       true,  true},
    {"HardLinkOnlyByIdentity",  "in.xml",  "hard.xml",       false, true},
    {"OtherFile",               "in.xml",  "sub",            false, false},
    {"MissingNamesResolved",    "new.xml", "sub/../new.xml", true,  true},
    {"CaseCounts",              "in.xml",  "IN.XML",         false, false},
    // clang-format on
};

}  // namespace

TEST(SameFileTest, ByNameAndByIdentity) {
    TempFolder dir;
    const fs::path in = dir.Write("in.xml", "x");
    fs::create_hard_link(in, dir / "hard.xml");
    fs::create_symlink("in.xml", dir / "soft.xml");
    fs::create_directory(dir / "sub");
    for (const SameFileCase& c : kSameFileCases) {
        const std::string a = (dir / c.a).string();
        const std::string b = (dir / c.b).string();
        EXPECT_EQ(SameFile(a, b, SameFileTest::Name), c.byName) << c.name;
        EXPECT_EQ(SameFile(a, b, SameFileTest::Identity), c.byIdentity) << c.name;
        EXPECT_EQ(SameFile(b, a), c.byIdentity) << c.name << " (either order)";
    }
    // An empty path names no file, not even an empty one.
    EXPECT_FALSE(SameFile("", ""));
    EXPECT_FALSE(SameFile("", in.string()));
}

TEST(ApplicationFoldersTest, EnvironmentOverrides) {
    TempFolder dir;
    {
        const ScopedEnv app("MALVOREN_APP_DIR", dir.Path().string());
        EXPECT_EQ(AppFolder().NativePath(), dir.Path().string());
    }
    {
        const ScopedEnv noApp("MALVOREN_APP_DIR", std::nullopt);
        EXPECT_NE(AppFolder().NativePath(), dir.Path().string());
    }
    const ScopedEnv config("XDG_CONFIG_HOME", "/cfg");
    EXPECT_EQ(PreferencesFolder().NativePath(), "/cfg");
    const ScopedEnv data("XDG_DATA_HOME", "/data");
    EXPECT_EQ(UserDataFolder().NativePath(), "/data/Malvoren Tool");
}

// The home and the XDG folders under any environment: an unset or relative HOME gives the
// password database's home for the user, never a shared folder; a relative XDG variable is
// ignored. "{pw}" stands for the password database's home of the user running the test.
struct HomeCase {
    const char* rule;
    std::optional<std::string> home;
    std::optional<std::string> configHome;
    std::optional<std::string> dataHome;
    const char* preferences;
    const char* data;
};

const HomeCase kHomeCases[] = {
    // clang-format off
    {"HomeAndXdgAsGiven",        "/h",         "/cfg",   "/dat",   "/cfg",          "/dat/Malvoren Tool"},
    {"XdgUnsetGoesUnderHome",    "/h",         std::nullopt, std::nullopt, "/h/.config", "/h/.local/share/Malvoren Tool"},
    {"XdgEmptyGoesUnderHome",    "/h",         "",       "",       "/h/.config",    "/h/.local/share/Malvoren Tool"},
    {"RelativeXdgIsIgnored",     "/h",         "cfg",    "./dat",  "/h/.config",    "/h/.local/share/Malvoren Tool"},
    {"HomeUnsetIsThePasswdHome", std::nullopt, std::nullopt, std::nullopt, "{pw}/.config", "{pw}/.local/share/Malvoren Tool"},
    {"HomeEmptyIsThePasswdHome", "",           std::nullopt, std::nullopt, "{pw}/.config", "{pw}/.local/share/Malvoren Tool"},
    {"RelativeHomeIsIgnored",    "tmp",        std::nullopt, std::nullopt, "{pw}/.config", "{pw}/.local/share/Malvoren Tool"},
    {"AbsoluteXdgWithoutHome",   std::nullopt, "/cfg",   "/dat",   "/cfg",          "/dat/Malvoren Tool"},
    // clang-format on
};

class HomeFolderTest : public ::testing::TestWithParam<HomeCase> {};

TEST_P(HomeFolderTest, NeverASharedFolder) {
    const HomeCase& c = GetParam();
    const passwd* entry = ::getpwuid(::geteuid());
    ASSERT_NE(entry, nullptr) << "the test user has no password entry";
    const std::string pw = entry->pw_dir;
    const ScopedEnv home("HOME", c.home);
    const ScopedEnv config("XDG_CONFIG_HOME", c.configHome);
    const ScopedEnv data("XDG_DATA_HOME", c.dataHome);
    const auto expected = [&pw](const char* text) {
        std::string s = text;
        if (s.starts_with("{pw}"))
            s = pw + s.substr(4);
        return s;
    };
    EXPECT_EQ(PreferencesFolder().NativePath(), expected(c.preferences));
    EXPECT_EQ(UserDataFolder().NativePath(), expected(c.data));
    EXPECT_FALSE(PreferencesFolder().NativePath().starts_with("/tmp"));
    if (!c.home || c.home->empty() || c.home->front() != '/') {
        EXPECT_EQ(DocumentsFolder().NativePath(), pw + "/Documents");
        EXPECT_EQ(DesktopFolder().NativePath(), pw + "/Desktop");
    }
}

INSTANTIATE_TEST_SUITE_P(Environments, HomeFolderTest, ::testing::ValuesIn(kHomeCases),
                         [](const auto& info) { return std::string(info.param.rule); });

// Qt finds the documents and desktop folders as text; a home whose name is not UTF-8 must keep
// its bytes, else the skins folder under it is looked for in a folder that is not there. The
// desktop's own names for the folders (user-dirs.dirs, relative to "$HOME") count as well.
struct ByteHomeCase {
    const char* name;
    const char* homeName;  // in a temporary folder
    const char* userDirs;  // the text of user-dirs.dirs; nullptr: none
    const char* documents;
    const char* desktop;
};
const ByteHomeCase kByteHomeCases[] = {
    // clang-format off
    {"Latin1Home",          "Caf\xe9",     nullptr, "Documents", "Desktop"},
    {"InvalidUtf8Home",     "a\xff\xfe\xc3", nullptr, "Documents", "Desktop"},
    {"Utf8Home",            "Caf\xc3\xa9", nullptr, "Documents", "Desktop"},
    {"DesktopsOwnNames",    "Caf\xe9",
        "XDG_DOCUMENTS_DIR=\"$HOME/Mes documents\"\nXDG_DESKTOP_DIR=\"$HOME/Bureau\"\n",
        "Mes documents", "Bureau"},
    // clang-format on
};
class ByteHomeTest : public ::testing::TestWithParam<ByteHomeCase> {};
TEST_P(ByteHomeTest, DocumentsAndDesktopKeepTheHomesBytes) {
    const ByteHomeCase& c = GetParam();
    testsupport::TempFolder dir;
    const std::string home = (dir / c.homeName).string();
    std::filesystem::create_directory(home);
    std::filesystem::create_directory(dir / "cfg");
    if (c.userDirs)
        dir.Write("cfg/user-dirs.dirs", c.userDirs);
    const ScopedEnv homeEnv("HOME", home);
    const ScopedEnv config("XDG_CONFIG_HOME", (dir / "cfg").string());
    EXPECT_EQ(DocumentsFolder().NativePath(), home + "/" + c.documents);
    EXPECT_EQ(DesktopFolder().NativePath(), home + "/" + c.desktop);
}
INSTANTIATE_TEST_SUITE_P(Homes, ByteHomeTest, ::testing::ValuesIn(kByteHomeCases),
                         [](const auto& info) { return std::string(info.param.name); });

// Where the program writes its own files: beside itself only for a portable copy (the build
// tree included) that may write there.
struct OwnFilesCase {
    const char* name;
    bool portable;
    bool appWriteable;
    bool inApp;
};
// clang-format off
const OwnFilesCase kOwnFilesCases[] = {
    {"BuildTreeOrPortableCopyThatMayWrite",          true,  true,  true},
    {"PortableCopyInAFolderItCannotWrite",           true,  false, false},
    {"InstalledOrBareCopyNeverWritesBesideItself",   false, true,  false},
    {"InstalledCopyInASystemFolder",                 false, false, false},
};
// clang-format on

class OwnFilesFolderTest : public ::testing::TestWithParam<OwnFilesCase> {};

TEST_P(OwnFilesFolderTest, ChoosesTheProgramsFolderOrTheDataFolder) {
    const FolderItem app("/opt/malvoren");
    const FolderItem data("/home/u/.local/share/Malvoren Tool");
    const FolderItem chosen =
        ChooseOwnFilesFolder(GetParam().portable, GetParam().appWriteable, app, data);
    EXPECT_EQ(chosen.NativePath(), GetParam().inApp ? app.NativePath() : data.NativePath());
}

INSTANTIATE_TEST_SUITE_P(Copies, OwnFilesFolderTest, ::testing::ValuesIn(kOwnFilesCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(OwnFilesFolderTest, OnlyAnExistingFolderCanBeWrittenIn) {
    TempFolder dir;
    EXPECT_TRUE(CanWriteIn(FolderItem(dir.Path())));
    EXPECT_FALSE(CanWriteIn(FolderItem(dir / "missing")));
    EXPECT_FALSE(CanWriteIn(FolderItem(dir.Write("file", "x"))));
    EXPECT_FALSE(CanWriteIn(FolderItem()));
    // The build tree's tests run where they may write: the program's folder is chosen there.
    const ScopedEnv app("MALVOREN_APP_DIR", dir.Path().string());
    EXPECT_EQ(OwnFilesFolder().NativePath(), dir.Path().string());
    const ScopedEnv missing("MALVOREN_APP_DIR", (dir / "missing").string());
    const ScopedEnv data("XDG_DATA_HOME", "/data");
    EXPECT_EQ(OwnFilesFolder().NativePath(), "/data/Malvoren Tool");
}

// A copy of the program with no "resources/" beside it (`cp malvoren ~/bin/`), as this test
// program lies in its folder of the build tree, is no portable copy: its folder holds other
// programs, and its files go to the user's data folder, even where it could write.
TEST(OwnFilesFolderTest, ABareCopyOfTheProgramWritesInTheDataFolder) {
    const ScopedEnv app("MALVOREN_APP_DIR", std::nullopt);
    const ScopedEnv data("XDG_DATA_HOME", "/data");
    ASSERT_TRUE(CanWriteIn(AppFolder()));
    ASSERT_FALSE(std::filesystem::exists(AppFolder().Path() / "resources"));
    EXPECT_FALSE(RunsAsPortableCopy());
    EXPECT_FALSE(RunsInstalled());
    EXPECT_EQ(OwnFilesFolder().NativePath(), "/data/Malvoren Tool");
    // A folder named for the program (the tests' own) is a portable copy's.
    TempFolder folder;
    const ScopedEnv named("MALVOREN_APP_DIR", folder.Path().string());
    EXPECT_TRUE(RunsAsPortableCopy());
    EXPECT_EQ(OwnFilesFolder().NativePath(), folder.Path().string());
}

namespace {
std::vector<std::string>* g_received = nullptr;
void Record(QtMsgType, const QMessageLogContext&, const QString& text) {
    if (g_received)
        g_received->push_back(text.toStdString());
}
}  // namespace

// Batch mode's standard error carries the tool's messages only: Qt's notes are dropped, the
// critical ones too (Qt gives a runtime folder it cannot make as one, through its errno
// warning).
TEST(QuietQtMessagesTest, DropsQtsNotesCriticalOnesToo) {
    std::vector<std::string> received;
    g_received = &received;
    const QtMessageHandler original = qInstallMessageHandler(Record);
    QuietQtMessages();
    qDebug("a debug note");
    qInfo("an info note");
    qWarning("QStandardPaths: XDG_RUNTIME_DIR not set, defaulting to '/tmp/runtime-root'");
    errno = ENOTDIR;
    qErrnoWarning("QStandardPaths: error creating runtime directory '/dev/null/runtime-root'");
    qCritical("a critical note");
    qInstallMessageHandler(original);
    g_received = nullptr;
    EXPECT_EQ(received, std::vector<std::string>{});
}

// A fatal message is Qt's last word before it aborts the program: the one thing said of why.
TEST(QuietQtMessagesDeathTest, AFatalMessageStillSaysWhy) {
    // Run again in a process of its own, where the filter is installed afresh.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const ScopedEnv shown("MALVOREN_QT_MESSAGES", std::nullopt);
    EXPECT_DEATH(
        {
            QuietQtMessages();
            qFatal("a fatal failure");
        },
        "a fatal failure");
}
