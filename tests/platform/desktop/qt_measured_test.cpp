#include "platform/desktop/qt_measured.h"

#include "platform/desktop/desktop.h"
#include "platform/desktop/window_answers.h"

#include <gtest/gtest.h>

#include <QByteArray>
#include <QDir>
#include <QEvent>
#include <QFile>
#include <QInputDevice>
#include <QKeyEvent>
#include <QStringList>
#include <QTemporaryDir>
#include <QtGlobal>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <thread>

namespace {

// The run's desktop on a Qt that was not measured, for a ScopedDesktop: the plain paths.
platform::Desktop OnAPlainQt() {
    platform::Desktop desktop = platform::TheDesktop();
    desktop.qt = platform::QtRelease::Other;
    return desktop;
}

// On another Qt the program takes the plain paths, which serve but less well (more bands, no
// room for a long title): this names what to measure
// again, and where, before qt_measured.h can say that Qt's version.
TEST(QtMeasuredTest, WhatIsMeasuredFromQtWasMeasuredOnTheQtBuiltAgainst) {
    EXPECT_TRUE(platform::kBuiltOnMeasuredQt && platform::IsMeasuredQtVersion(qVersion()))
        << "built against Qt " QT_VERSION_STR ", running on Qt " << qVersion()
        << ", while src/platform/desktop/qt_measured.h was read "
           "from Qt 6.4; the program takes its plain paths until these are measured again:\n"
           "- kQtSplitMeasured: the rows from which qdrawhelper.cpp splits a fill or blend, the "
           "pixels from which qimage_conversions.cpp and qimagescale.cpp split their work;\n"
           "- kQtWaylandTitleBar: the title bar Qt's Wayland platform draws, from screenshots "
           "under Weston (tests/gui_smoke/wayland_test.cpp checks its frame margins);\n"
           "- kQtBlockedInput: the input that Qt's event handlers keep from a window under a "
           "modal box;\n"
           "- QtServiceThreadsOf: the threads Qt's services start on each platform;\n"
           "- QtTriesWaylandFirst: the platform Qt chooses where none is asked for;\n"
           "then widen kBuiltOnMeasuredQt and IsMeasuredQtVersion to that version.";
}

// A program built on 6.4 may run on the libraries of a newer Qt 6, which Qt allows: what was
// measured then serves only where the running version is 6.4 too.
struct VersionCase {
    const char* name;
    const char* version;
    bool measured;
};

const VersionCase kVersions[] = {
    // clang-format off
    {"DebiansRelease",           "6.4.2",  true},
    {"AnyPatchRelease",          "6.4.17", true},
    {"TheMinorAlone",            "6.4",    true},
    {"ANewerMinor",              "6.5.0",  false},
    {"ALaterMinorThatStartsSo",  "6.40.1", false},
    {"AnOlderMinor",             "6.3.2",  false},
    {"AnotherMajor",             "7.4.0",  false},
    {"Empty",                    "",       false},
    {"NoMinor",                  "6",      false},
    {"NotANumber",               "six.4",  false},
    // clang-format on
};

class MeasuredVersionTest : public ::testing::TestWithParam<VersionCase> {};

TEST_P(MeasuredVersionTest, OnlyQt64AndItsPatchReleasesAreMeasured) {
    EXPECT_EQ(platform::IsMeasuredQtVersion(GetParam().version), GetParam().measured);
}

INSTANTIATE_TEST_SUITE_P(Versions, MeasuredVersionTest, ::testing::ValuesIn(kVersions),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(QtMeasuredTest, ThePlainPathUsesNoneOfWhatWasMeasured) {
    ASSERT_EQ(platform::UsesQtMeasured(),
              platform::kBuiltOnMeasuredQt && platform::IsMeasuredQtVersion(qVersion()));
    {
        const platform::ScopedDesktop plain(OnAPlainQt());
        EXPECT_FALSE(platform::UsesQtMeasured());
        EXPECT_EQ(platform::QtSplitSizes().rows, 16);
        EXPECT_EQ(platform::QtSplitSizes().pixels, 16384);
        EXPECT_EQ(platform::TitleBarOf(platform::TheDesktop(), true), std::nullopt);
    }
    if (!platform::kBuiltOnMeasuredQt)
        GTEST_SKIP() << "the measured values serve only the Qt they were measured on";
    EXPECT_TRUE(platform::UsesQtMeasured());
    EXPECT_EQ(platform::QtSplitSizes().rows, 96);
    EXPECT_EQ(platform::QtSplitSizes().pixels, 131072);
    const std::optional<platform::QtTitleBar> bar = platform::TitleBarOf(
        platform::DesktopOf("wayland", false, platform::TheDesktop().qt), true);
    ASSERT_TRUE(bar.has_value());
    EXPECT_EQ(bar->rightOfTheTitle, 77);
}

// Qt's service threads as measured on 6.4 (tests/platform/job/qt_pool_test.cpp has the
// measured table); on the plain path each desktop with a display counts as many as Wayland
// does, and one without counts a reader and the bus rather than none.
TEST(QtMeasuredTest, ThePlainPathCountsQtsServiceThreadsGenerously) {
    const auto plain = [](platform::DesktopKind kind) {
        return platform::Desktop{kind, platform::QtRelease::Other};
    };
    for (const platform::DesktopKind kind :
         {platform::DesktopKind::X, platform::DesktopKind::Wayland, platform::DesktopKind::Other}) {
        EXPECT_EQ(platform::QtServiceThreadsOf(plain(kind)).display, 2);
        EXPECT_EQ(platform::QtServiceThreadsOf(plain(kind)).bus, 1);
    }
    EXPECT_EQ(platform::QtServiceThreadsOf(plain(platform::DesktopKind::NoDisplay)).Total(), 2);
}

// The bus connections' thread runs once it is started ahead, named as Qt names it as it begins
// ("QDBusConnection"), so that no later ask for the bus waits for a thread that never ran.
TEST(QtMeasuredTest, TheBusThreadRunsOnceStartedAhead) {
    if (!platform::UsesQtMeasured())
        GTEST_SKIP() << "measured on Qt 6.4 (the plain path starts nothing)";
    ASSERT_TRUE(platform::StartQtBusThread());
    const auto named = [] {
        for (const auto& task : std::filesystem::directory_iterator("/proc/self/task")) {
            std::string name;
            std::getline(std::ifstream(task.path() / "comm"), name);
            if (name == "QDBusConnection")
                return true;
        }
        return false;
    };
    // It names itself as it begins: waited for as a state, within a busy machine's bound.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (!named() && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    EXPECT_TRUE(named());
}

// What the window's start keeps of the address space: 2 x 15 MiB measured on Qt 6.4 (31,457,280
// bytes) and 2 x 33 MiB with the GTK theme (69,206,016); on another Qt 64 MiB (67,108,864) and
// 64 + 36 = 100 MiB with the GTK theme (104,857,600); none without a display on either.
TEST(QtMeasuredTest, TheWindowsStartKeepsItsMeasuredRoom) {
    using platform::Desktop;
    using platform::DesktopKind;
    using platform::QtRelease;
    using platform::QtTheme;
    struct Case {
        const char* name;
        Desktop desktop;
        QtTheme theme;
        std::uint64_t bytes;
    };
    const Case cases[] = {
        // clang-format off
        {"X",                         {DesktopKind::X, QtRelease::Measured},         QtTheme::Plain, 31457280u},
        {"Wayland",                   {DesktopKind::Wayland, QtRelease::Measured},   QtTheme::Plain, 31457280u},
        {"X, GTK's theme",            {DesktopKind::X, QtRelease::Measured},         QtTheme::Gtk,   69206016u},
        {"Wayland, GTK's theme",      {DesktopKind::Wayland, QtRelease::Measured},   QtTheme::Gtk,   69206016u},
        {"another Qt",                {DesktopKind::X, QtRelease::Other},            QtTheme::Plain, 67108864u},
        {"another Qt, GTK's theme",   {DesktopKind::X, QtRelease::Other},            QtTheme::Gtk,   104857600u},
        {"no display",                {DesktopKind::NoDisplay, QtRelease::Measured}, QtTheme::Gtk,   0u},
        {"no display, another Qt",    {DesktopKind::NoDisplay, QtRelease::Other},    QtTheme::Gtk,   0u},
        // clang-format on
    };
    for (const Case& c : cases)
        EXPECT_EQ(platform::QtWindowStartBytes(c.desktop, c.theme), c.bytes) << c.name;
}

// The theme Qt's start loads: QT_QPA_PLATFORMTHEME's first, then the desktop's, and GTK's only
// where a theme plugin is installed.
TEST(QtMeasuredTest, GtksThemeCountsWhereQtMayLoadIt) {
    using platform::QtTheme;
    struct Case {
        const char* name;
        const char* asked;
        const char* desktops;
        bool plugin;
        QtTheme theme;
    };
    const Case cases[] = {
        // clang-format off
        {"nothing asked, no desktop",             "",              "",                   true,  QtTheme::Plain},
        {"GTK's asked",                           "gtk3",          "",                   true,  QtTheme::Gtk},
        {"GTK's asked in capitals",               "GTK3",          "",                   true,  QtTheme::Gtk},
        {"GTK's asked with options",              "gtk3:dialogs",  "",                   true,  QtTheme::Gtk},
        {"GTK's asked, no plugin",                "gtk3",          "GNOME",              false, QtTheme::Plain},
        {"GNOME's desktop",                       "",              "GNOME",              true,  QtTheme::Gtk},
        {"GNOME's among others",                  "",              "ubuntu:GNOME",       true,  QtTheme::Gtk},
        {"Cinnamon, in small letters",            "",              "x-cinnamon",         true,  QtTheme::Gtk},
        {"MATE",                                  "",              "MATE",               true,  QtTheme::Gtk},
        {"XFCE",                                  "",              "XFCE",               true,  QtTheme::Gtk},
        {"LXDE",                                  "",              "LXDE",               true,  QtTheme::Gtk},
        {"Unity",                                 "",              "Unity",              true,  QtTheme::Gtk},
        {"KDE's desktop",                         "",              "KDE",                true,  QtTheme::Plain},
        {"a name that holds GNOME's",             "",              "GNOME-Flashback",    true,  QtTheme::Plain},
        {"another theme asked beside GNOME",      "qt6ct",         "GNOME",              true,  QtTheme::Gtk},
        {"another theme asked beside KDE",        "qt6ct",         "KDE",                true,  QtTheme::Plain},
        {"a name that holds GTK's",               "gtk3x",         "",                   true,  QtTheme::Plain},
        {"empty names between colons",            "",              "::",                 true,  QtTheme::Plain},
        // clang-format on
    };
    for (const Case& c : cases)
        EXPECT_EQ(platform::QtThemeOf(c.asked, c.desktops, c.plugin), c.theme) << c.name;
}

// Qt's own choice of platform, which the program makes for it (XDG_SESSION_TYPE, and
// XDG_CURRENT_DESKTOP and XDG_SESSION_DESKTOP joined by ':').
TEST(QtMeasuredTest, AWaylandSessionTriesWaylandFirstButWhereQtTakesX) {
    struct Case {
        const char* name;
        const char* sessionType;
        const char* desktops;
        bool waylandFirst;
    };
    const Case cases[] = {
        {"a Wayland session", "wayland", "KDE:plasma", true},
        {"no desktop named", "wayland", ":", true},
        {"GNOME's, where Qt takes X", "wayland", "GNOME:gnome", false},
        {"GNOME's among others, in any case", "wayland", "ubuntu:GnOmE:", false},
        {"an X session", "x11", "KDE:plasma", false},
        {"no session named", "", "", false},
        {"the session type in capitals", "Wayland", "", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(platform::QtTriesWaylandFirst(c.sessionType, c.desktops), c.waylandFirst)
            << c.name;
}

// Qt's own title bar is the one measured; a decoration plugin of a desktop's (GNOME's
// "adwaita") beside it, or named by QT_WAYLAND_DECORATION, draws another.
class DecorationTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(m_folder.isValid());
        ASSERT_TRUE(QDir(m_folder.path()).mkpath(QStringLiteral("wayland-decoration-client")));
        m_had = qEnvironmentVariableIsSet("QT_WAYLAND_DECORATION");
        m_was = qgetenv("QT_WAYLAND_DECORATION");
        qunsetenv("QT_WAYLAND_DECORATION");
    }
    void TearDown() override {
        if (m_had)
            qputenv("QT_WAYLAND_DECORATION", m_was);
        else
            qunsetenv("QT_WAYLAND_DECORATION");
    }
    void AddPlugin(const char* file) {
        QFile plugin(m_folder.path() + QStringLiteral("/wayland-decoration-client/") +
                     QString::fromLatin1(file));
        ASSERT_TRUE(plugin.open(QIODevice::WriteOnly));
    }
    QStringList Folders() const { return {m_folder.path()}; }

    QTemporaryDir m_folder;
    bool m_had = false;
    QByteArray m_was;
};

TEST_F(DecorationTest, QtsOwnDecorationAloneIsQtsOwn) {
    EXPECT_TRUE(platform::QtDrawsItsOwnDecoration(Folders()));
    AddPlugin("libbradient.so");
    EXPECT_TRUE(platform::QtDrawsItsOwnDecoration(Folders()));
    qputenv("QT_WAYLAND_DECORATION", "bradient");
    EXPECT_TRUE(platform::QtDrawsItsOwnDecoration(Folders()));
}

TEST_F(DecorationTest, AnotherDecorationNamedOrBesideItIsNot) {
    AddPlugin("libbradient.so");
    qputenv("QT_WAYLAND_DECORATION", "adwaita");
    EXPECT_FALSE(platform::QtDrawsItsOwnDecoration(Folders()));
    qunsetenv("QT_WAYLAND_DECORATION");
    AddPlugin("libadwaita.so");
    EXPECT_FALSE(platform::QtDrawsItsOwnDecoration(Folders()));
}

// Which events a box that blocks by itself keeps from the windows it blocks.
TEST(BlockedInputTest, TheUsersInputIsKeptAndALeaveOrACloseGoesThrough) {
    // A keyboard of the test's own: Qt's primary one, made on first use, is freed only by an
    // application object, which this test has none of.
    const QInputDevice keyboard(QStringLiteral("test keyboard"), 1,
                                QInputDevice::DeviceType::Keyboard);
    const QKeyEvent key(QEvent::KeyPress, Qt::Key_Space, Qt::NoModifier, 0, 0, 0, QString(), false,
                        1, &keyboard);
    const QEvent toolTip(QEvent::ToolTip);
    const QEvent leave(QEvent::Leave);
    const QEvent close(QEvent::Close);
    const QEvent hoverLeave(QEvent::HoverLeave);
    for (const bool plainPath : {false, true}) {
        if (!plainPath && !platform::kBuiltOnMeasuredQt)
            continue;
        SCOPED_TRACE(plainPath ? "plain path" : "Qt 6.4's list");
        std::optional<platform::ScopedDesktop> plain;
        if (plainPath)
            plain.emplace(OnAPlainQt());
        EXPECT_TRUE(platform::IsBlockedInput(key));
        EXPECT_TRUE(platform::IsBlockedInput(toolTip));
        EXPECT_FALSE(platform::IsBlockedInput(leave));
        EXPECT_FALSE(platform::IsBlockedInput(close));
        EXPECT_FALSE(platform::IsBlockedInput(hoverLeave));
    }
}

}  // namespace
