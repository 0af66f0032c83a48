#include "platform/process/qt_platform_plugins.h"

#include "support/scoped_env.h"
#include "support/temp_folder.h"

#include <gtest/gtest.h>

#include <QLibraryInfo>
#include <QString>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace {

namespace fs = std::filesystem;

// Qt's own platform plugins, copied into a folder of the test's: a plugin answers to the keys
// its metadata gives, whatever its file is called.
fs::path QtPlatforms() {
    return fs::path(QLibraryInfo::path(QLibraryInfo::PluginsPath).toStdString()) / "platforms";
}

TEST(QtPlatformPlugins, APluginAnswersToItsKeysAndAnythingElseIsPassedOver) {
    ASSERT_TRUE(fs::exists(QtPlatforms() / "libqxcb.so")) << "Qt's X plugin (libqt6gui6)";
    testsupport::TempFolder folder;
    // A Qt without its Wayland plugin (qt6-wayland not installed): X's and the offscreen one,
    // the latter under another name; beside them files that are no platform plugin of Qt.
    fs::copy_file(QtPlatforms() / "libqxcb.so", folder / "libqxcb.so");
    fs::copy_file(QtPlatforms() / "libqoffscreen.so", folder / "libmine.so");
    folder.Write("libqwayland-generic.so", "not a library");
    folder.Write("README", "wayland");
    fs::create_directory(folder / "libqwayland-egl.so");
    const std::set<std::string> keys = platform::QtPlatformPluginKeys({folder.Path().string()});
    EXPECT_EQ(keys, (std::set<std::string>{"xcb", "offscreen"}));

    // With the Wayland plugin copied in, Wayland is served too.
    if (fs::exists(QtPlatforms() / "libqwayland-generic.so")) {
        fs::remove(folder / "libqwayland-generic.so");
        fs::copy_file(QtPlatforms() / "libqwayland-generic.so", folder / "libqwayland-generic.so");
        EXPECT_EQ(platform::QtPlatformPluginKeys({folder.Path().string()}).count("wayland"), 1u);
    }
    // A folder that is not there, or not one, holds none.
    EXPECT_TRUE(platform::QtPlatformPluginKeys(
                    {(folder / "missing").string(), (folder / "libqxcb.so").string()})
                    .empty());
}

TEST(QtPlatformPlugins, TheFoldersAreQtsInQtsOrder) {
    const ScopedEnv qpaPath("QT_QPA_PLATFORM_PLUGIN_PATH", "/opt/qpa");
    const ScopedEnv pluginPath("QT_PLUGIN_PATH", "/opt/a:/opt/b/");
    const std::vector<std::string> folders = platform::QtPlatformPluginFolders();
    ASSERT_GE(folders.size(), 4u);
    EXPECT_EQ(folders[0], "/opt/qpa");
    EXPECT_EQ(folders[1], "/opt/a/platforms");
    EXPECT_EQ(folders[2], "/opt/b/platforms");
    EXPECT_EQ(folders[3], QtPlatforms().string());
}

// The qt.conf beside the program, read as Qt reads it once its application object exists
// (before that, Qt itself gives its built-in folder): the folder named by [Paths] Plugins,
// taken from Prefix, which is taken from the program's folder.
struct QtConfCase {
    const char* name;
    const char* conf;      // the file's text; nullptr: no file
    const char* expected;  // the plugin folder, "<program>" and "<parent>" standing for the
                           // program's folder and the one above it; "" for Qt's built-in
};

const QtConfCase kQtConfCases[] = {
    // clang-format off
    {"NoFileKeepsQtsOwn",           nullptr,                                        ""},
    // An empty file still counts: every path takes its default, beside the program.
    {"EmptyFileMeansPluginsBeside", "",                                             "<program>/plugins"},
    {"PluginsFromTheProgram",       "[Paths]\nPlugins=lib/qt\n",                  "<program>/lib/qt"},
    {"PluginsFromARelativePrefix",  "[Paths]\nPrefix=..\nPlugins=qt/plugins\n",  "<parent>/qt/plugins"},
    {"DefaultPluginsOfAPrefix",     "[Paths]\nPrefix=/opt/bundle\n",              "/opt/bundle/plugins"},
    {"AbsolutePluginsWhatever",     "[Paths]\nPrefix=/opt/x\nPlugins=/srv/qt\n", "/srv/qt"},
    {"VariablesStandForTheirValue", "[Paths]\nPlugins=$(MALVOREN_TEST_QTCONF)/p\n", "/from/env/p"},
    {"PlatformArgumentsAloneKeep",  "[Platforms]\nWindowsArguments=dpiawareness=0\n", ""},
    {"PlatformsBesidePathsRead",    "[Platforms]\nX=1\n[Paths]\nPlugins=pl\n",  "<program>/pl"},
    // clang-format on
};

class QtConfTest : public ::testing::TestWithParam<QtConfCase> {};

TEST_P(QtConfTest, ThePluginFolderIsTheOneQtWillLoadFrom) {
    const QtConfCase& c = GetParam();
    const ScopedEnv variable("MALVOREN_TEST_QTCONF", "/from/env");
    testsupport::TempFolder parent;
    const fs::path program = parent / "app";
    fs::create_directory(program);
    if (c.conf)
        std::ofstream(program / "qt.conf") << c.conf;
    std::string expected = c.expected;
    if (expected.empty())
        expected = QtPlatforms().parent_path().string();
    for (const auto& [stand, path] :
         {std::pair<std::string, fs::path>{"<program>", program},
          std::pair<std::string, fs::path>{"<parent>", parent.Path()}}) {
        if (expected.rfind(stand, 0) == 0)
            expected = path.string() + expected.substr(stand.size());
    }
    EXPECT_EQ(platform::QtPluginsFolder(program.string()), expected);
}

INSTANTIATE_TEST_SUITE_P(Files, QtConfTest, ::testing::ValuesIn(kQtConfCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(QtPlatformPlugins, AnEntryOfTheVariableNamesItsPluginInLowerCase) {
    EXPECT_EQ(platform::QtPlatformPluginName("xcb"), "xcb");
    EXPECT_EQ(platform::QtPlatformPluginName("Wayland-EGL"), "wayland-egl");
    EXPECT_EQ(platform::QtPlatformPluginName("vnc:size=800x600"), "vnc");
}

}  // namespace
