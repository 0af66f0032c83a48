/*
 * Checks the accessors that read shipped resources from the folder named by
 * MALVOREN_RESOURCES_DIR, which each test sets through ScopedEnv. The pictures must load, and each
 * menu-icon strip must carry its mask half. A picture that is missing at first is read once it
 * appears and is then kept. An unreadable file or an absent folder gives no picture. The language
 * text en() is read once until ResetResources. The fixture resets the resources before and after
 * each test, so a result kept by one test never reaches the next.
 */
#include "app/resources.h"

#include "platform/pictures/picture.h"
#include "support/scoped_env.h"
#include "support/temp_folder.h"

#include <gtest/gtest.h>

#include <QImage>

#include <filesystem>
#include <functional>

namespace fs = std::filesystem;

namespace {

class ResourcesTest : public ::testing::Test {
protected:
    void SetUp() override { resources::ResetResources(); }
    void TearDown() override { resources::ResetResources(); }
};

struct Shipped {
    const char* file;
    // Each accessor returns a null pointer when its picture cannot be read, so the loop can name
    // the failing file.
    std::function<platform::PicturePtr()> accessor;
    bool strip;  // a menu icon: icon and mask side by side
};

const Shipped kShipped[] = {
    {"Settings_icon.png", resources::Settings_icon, true},
    {"OpenFolder.png", resources::OpenFolder, true},
    {"reload.png", resources::reload, true},
    {"Update.png", resources::Update, true},
    {"UserGuide.png", resources::UserGuide_icon, true},
    {"UI Kit Background.png", resources::UIKitBackground, false},
    {"Menu texture.png", resources::Menutexture, false},
    {"UI_ColorPicker_backdrop.png", resources::UI_ColorPicker_backdrop, false},
    {"UI_Checkbox_backdrop.png", resources::UI_Checkbox_backdrop, false},
};

TEST_F(ResourcesTest, EveryShippedPictureLoads) {
    ScopedEnv dir{"MALVOREN_RESOURCES_DIR", std::string(MALVOREN_SOURCE_DIR) + "/resources"};
    for (const Shipped& s : kShipped) {
        const platform::PicturePtr p = s.accessor();
        ASSERT_TRUE(p) << s.file;
        if (!s.strip)
            continue;
        // A strip holds two squares side by side, the icon on the left and its mask on the right,
        // so its width must be twice its height.
        EXPECT_EQ(p->Width(), 2 * p->Height()) << s.file;
        // The mask half: transparent (white) in its corner, opaque (black) over a good part.
        const QImage& img = p->Image();
        const int icon = p->Height();
        // The pixel at (icon, 0) is the mask's top-left corner. For example, in a 16-high strip
        // that pixel is (16, 0).
        EXPECT_EQ(qGray(img.pixel(icon, 0)), 255) << s.file;
        int opaque = 0;
        for (int y = 0; y < icon; ++y)
            for (int x = icon; x < 2 * icon; ++x)
                opaque += qGray(img.pixel(x, y)) == 0;
        // At least a quarter of the mask must be black. For a 16-pixel mask, that is 64 of its 256
        // pixels.
        EXPECT_GE(opaque, icon * icon / 4) << s.file;
    }
    EXPECT_TRUE(resources::Menutexture()->HasAlpha());
    EXPECT_GE(resources::UIKitBackground()->Width(), 560);  // the main window's size
    EXPECT_GE(resources::UIKitBackground()->Height(), 376);
    // rfind with start 0 matches only at position 0, so this checks that the text begins with the
    // header.
    EXPECT_EQ(resources::en().rfind("[Lang=English]\n", 0), 0u);
}

TEST_F(ResourcesTest, PictureMissingAtFirstIsPickedUpLaterThenKept) {
    testsupport::TempFolder dir;
    ScopedEnv env{"MALVOREN_RESOURCES_DIR", dir.Path().string()};
    // The miss is not kept, because the same call finds the file once it has been copied in.
    EXPECT_FALSE(resources::reload());
    const fs::path shipped = fs::path(MALVOREN_SOURCE_DIR) / "resources";
    fs::copy_file(shipped / "reload.png", dir / "reload.png");
    const platform::PicturePtr first = resources::reload();
    ASSERT_TRUE(first);
    // Once read, a changed file is not read again.
    fs::copy_file(shipped / "UI Kit Background.png", dir / "reload.png",
                  fs::copy_options::overwrite_existing);
    // It is the same pointer, so the first successful read is kept whatever the file later holds.
    EXPECT_EQ(resources::reload(), first);
}

TEST_F(ResourcesTest, UnreadablePictureGivesNone) {
    testsupport::TempFolder dir;
    ScopedEnv env{"MALVOREN_RESOURCES_DIR", dir.Path().string()};
    dir.Write("Update.png", "not a picture");
    EXPECT_FALSE(resources::Update());
    // This folder does not exist, so it tests an absent folder as well as a bad file.
    ScopedEnv gone{"MALVOREN_RESOURCES_DIR", (dir / "nowhere").string()};
    EXPECT_FALSE(resources::Settings_icon());
}

TEST_F(ResourcesTest, ReferenceFileIsReadOncePerRun) {
    testsupport::TempFolder dir;
    ScopedEnv env{"MALVOREN_RESOURCES_DIR", dir.Path().string()};
    EXPECT_EQ(resources::en(), "");
    dir.Write("en.lng", "[Lang=English]");
    // Unlike a missing picture, the empty result of the first read is kept until ResetResources.
    EXPECT_EQ(resources::en(), "");  // not seen until the next run
    resources::ResetResources();
    EXPECT_EQ(resources::en(), "[Lang=English]");
    dir.Write("en.lng", "changed");
    EXPECT_EQ(resources::en(), "[Lang=English]");
}

}  // namespace
