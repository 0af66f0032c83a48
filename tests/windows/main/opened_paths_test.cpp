#include "engine/xml/variables.h"
#include "kit/text/ui_textfield.h"
#include "kit/toggles/ui_checkbox.h"
#include "platform/ui/launcher.h"
#include "support/odd_names.h"
#include "support/scoped_env.h"
#include "windows/main/main_window.h"
#include "windows/support/main_window_fixture.h"

#include <gtest/gtest.h>

#include <QByteArray>
#include <QTest>

#include <filesystem>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

// A folder's name is bytes, not text (testsupport::OddNames): each name reaches the desktop's
// opener as its own bytes, percent-encoded.
class OpenedPathTest : public testsupport::MainWindowFixture,
                       public ::testing::WithParamInterface<testsupport::OddName> {
protected:
    // The folder named by the case in the temporary folder.
    fs::path Folder() const { return temp / GetParam().folder; }

    // The request of the one opening and its address: the path itself, and the address the
    // system's launcher hands on, literal from the table, which decodes to the path's bytes.
    void ExpectOpened(const fs::path& item, const std::string& under) {
        // The temporary folder's own path is written as it stands: none of its bytes is one
        // that would be encoded.
        const std::string root = temp.Path().string();
        ASSERT_TRUE(testsupport::StandsUnencoded(root)) << root;
        EXPECT_EQ(launcher->requests, std::vector<std::string>{"item:" + item.string()});
        ASSERT_EQ(launcher->itemAddresses.size(), 1u);
        const std::string& address = launcher->itemAddresses[0];
        EXPECT_EQ(address, "file://" + root + "/" + GetParam().encoded + under);
        ASSERT_EQ(address.rfind("file://", 0), 0u);
        EXPECT_EQ(QByteArray::fromPercentEncoding(QByteArray::fromStdString(address.substr(7)))
                      .toStdString(),
                  item.string());
        EXPECT_EQ(dialogs->shown, std::vector<std::string>{});
    }
};

TEST_P(OpenedPathTest, TheFolderShownAfterAJob) {
    fs::create_directory(Folder());
    ChooseInput(Skin("in.xml", 1024, 768));
    w->OutputXML_EditField().SetText((Folder() / "out.xml").string());
    w->ScaleCheckbox().SetValue(false);
    w->Width_Output_EditField().SetText("1024");
    w->Height_Output_EditField().SetText("768");
    w->Resize_Skin_CheckBox().SetValue(true);
    Variables::Window_Open = true;
    launcher->requests.clear();
    launcher->itemAddresses.clear();
    dialogs->shown.clear();
    w->Job_Button_Action();
    FinishJob();
    ASSERT_TRUE(Variables::Job_Ok);
    ASSERT_TRUE(fs::exists(Folder() / "out.xml"));
    ExpectOpened(Folder(), "");
}

// The user guide of a copy of the tool in such a folder, opened from beside the program.
TEST_P(OpenedPathTest, TheGuideOnF1) {
    const fs::path resources = Folder() / "resources";
    fs::create_directories(resources);
    fs::copy_file(fs::path(MALVOREN_SOURCE_DIR) / "resources" / "UserGuide.html",
                  resources / "UserGuide.html");
    const ScopedEnv resourcesDir{"MALVOREN_RESOURCES_DIR", resources.string()};
    w->Show();
    ASSERT_TRUE(QTest::qWaitForWindowActive(w));
    launcher->requests.clear();
    launcher->itemAddresses.clear();
    dialogs->shown.clear();
    QTest::keyClick(w, Qt::Key_F1);
    ExpectOpened(resources / "UserGuide.html", "/resources/UserGuide.html");
}

// The host's skins folder in the documents of a home so named.
TEST_P(OpenedPathTest, TheSkinFolder) {
    const fs::path skins = Folder() / "Documents" / "VirtualDJ" / "Skins";
    fs::create_directories(skins);
    const ScopedEnv home{"HOME", Folder().string()};
    launcher->requests.clear();
    launcher->itemAddresses.clear();
    dialogs->shown.clear();
    EXPECT_TRUE(w->_FileOpenSkinFolder_Action());
    ExpectOpened(skins, "/Documents/VirtualDJ/Skins");
}

INSTANTIATE_TEST_SUITE_P(Names, OpenedPathTest, ::testing::ValuesIn(testsupport::OddNames()),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
