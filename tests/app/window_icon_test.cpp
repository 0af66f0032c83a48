#include "app/resources.h"
#include "support/scoped_env.h"
#include "support/temp_folder.h"

#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QIcon>
#include <QImage>
#include <QSize>
#include <QWindow>

#include <filesystem>

namespace {

// The icon that the window manager shows (_NET_WM_ICON) comes from the application's icon,
// which every window without one of its own takes.
TEST(WindowIconTest, EveryWindowCarriesTheShippedIconInBothSizes) {
    QGuiApplication::setWindowIcon(QIcon());
    ScopedEnv dir{"MALVOREN_RESOURCES_DIR", std::string(MALVOREN_SOURCE_DIR) + "/resources"};
    ASSERT_TRUE(resources::InstallWindowIcon());
    const QList<QSize> sizes = QGuiApplication::windowIcon().availableSizes();
    EXPECT_TRUE(sizes.contains(QSize(48, 48)));
    EXPECT_TRUE(sizes.contains(QSize(256, 256)));
    QWindow window;
    EXPECT_FALSE(window.icon().isNull());
    // The icon is no blank square: its centre is drawn, its corner transparent.
    const QImage large = QGuiApplication::windowIcon().pixmap(QSize(256, 256)).toImage();
    EXPECT_EQ(qAlpha(large.pixel(0, 0)), 0);
    EXPECT_EQ(qAlpha(large.pixel(128, 128)), 255);
}

TEST(WindowIconTest, MissingPicturesLeaveTheSystemsIcon) {
    QGuiApplication::setWindowIcon(QIcon());
    testsupport::TempFolder empty;
    ScopedEnv dir{"MALVOREN_RESOURCES_DIR", empty.Path().string()};
    empty.Write("malvoren-48.png", "not a picture");
    EXPECT_FALSE(resources::InstallWindowIcon());
    EXPECT_TRUE(QGuiApplication::windowIcon().isNull());
}

}  // namespace
