#include "app/language.h"

#include "app/ini_read_write.h"
#include "messages/line_terminator.h"
#include "messages/messages.h"
#include "platform/base/text.h"
#include "platform/ui/dialogs.h"
#include "support/scoped_env.h"
#include "support/temp_folder.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

std::vector<std::string> AllMessages() {
    std::vector<std::string> all;
    for (int i = 0; i < Language::kMessageCount; ++i)
        all.push_back(Language::Message(i));
    return all;
}

// A resources folder with its "Languages" folder, and an application's folder, both fresh.
class LanguageTest : public ::testing::Test {
protected:
    void SetUp() override {
        Variables::RC = "\n";
        Language::ResetLanguage();
        Language::ResetMessages();
        INI_Read_Write::ResetSettings();
        fs::create_directories(resources / "Languages");
    }
    void TearDown() override {
        Language::ResetLanguage();
        Language::ResetMessages();
        INI_Read_Write::ResetSettings();
    }
    fs::path Bundled(const std::string& name, const std::string& text) {
        return resources.Write("Languages/" + name, text);
    }
    void Load(const std::string& lang) {
        INI_Read_Write::Lang = lang;
        Language::ReadLanguage();
    }

    testsupport::TempFolder resources;
    testsupport::TempFolder app;
    ScopedEnv resourcesDir{"MALVOREN_RESOURCES_DIR", resources.Path().string()};
    ScopedEnv appDir{"MALVOREN_APP_DIR", app.Path().string()};
    testsupport::TempFolder data;
    ScopedEnv dataDir{"XDG_DATA_HOME", data.Path().string()};
    platform::ScopedScriptedDialogs dialogs;
};

TEST_F(LanguageTest, ListsTheBundleThenTheApplicationsFolderEachNameOnce) {
    const fs::path fr = Bundled("fr.lng", "[Lang=Français]\nFile=Fichier");
    const fs::path de = Bundled("de.LNG", "[Lang=Deutsch]\r\nFile=Datei");
    Bundled("readme.txt", "[Lang=Nope]");
    app.Write("mine.lng", "[Lang=Français]\nFile=Dossier");  // named as a listed one: left out
    const fs::path second = app.Write("second.lng", "\n[Lang=Second]\n");
    app.Write("broken.lng", "[Lang=NoBracket\nx=y");
    app.Write("nameless.lng", "no name here\nnor here");
    Language::SearchAvailableLang();
    const std::vector<std::string> expected = {
        "Deutsch*" + de.string(),  // the folder lists by name
        "Français*" + fr.string(),
        "NoBracket" + (app / "broken.lng").string(),  // no "]": name and path run together
        "Second*" + second.string(),                  // the name from the second line
    };
    EXPECT_EQ(Language::AvailableLang, expected);
    EXPECT_EQ(Language::LangFiles.size(), 6u);  // every ".lng", named or not
    EXPECT_TRUE(dialogs->shown.empty());
}

// An installed copy's folders are not the user's: the translations the user saves lie in the
// user's data folder, listed before the shipped ones and the application's folder.
TEST_F(LanguageTest, ListsTheUsersOwnLanguagesFirst) {
    const fs::path fr = Bundled("fr.lng", "[Lang=Français]\nFile=Fichier");
    const fs::path portable = app.Write("pt.lng", "[Lang=Português]\nFile=Arquivo");
    const fs::path own =
        data.Write("Malvoren Tool/Languages/nl.lng", "[Lang=Nederlands]\nFile=Bestand");
    data.Write("Malvoren Tool/Languages/notes.txt", "[Lang=Nope]");
    Language::SearchAvailableLang();
    EXPECT_EQ(Language::AvailableLang,
              (std::vector<std::string>{"Nederlands*" + own.string(), "Français*" + fr.string(),
                                        "Português*" + portable.string()}));
    Load("nederlands");
    EXPECT_EQ(Language::Lng("File"), "Bestand");
    EXPECT_TRUE(dialogs->shown.empty());
}

// Where two folders hold a language of one name, which file is listed (once) and loaded. The
// user's own folder comes first, then the bundle, then the application's folder.
struct SameNameCase {
    const char* name;
    const char* own;         // the user's file's first line; nullptr: none
    const char* bundled;     // the shipped file's first line
    const char* portable;    // the application's folder's first line; nullptr: none
    const char* listedFrom;  // "own", "bundled" or "portable"
    const char* file;        // what "File" translates to once "Français" is loaded
};
const SameNameCase kSameNameCases[] = {
    // clang-format off
    {"UsersFileReplacesTheShippedOne",  "[Lang=Français]", "[Lang=Français]", nullptr,           "own",     "Mien"},
    {"NameComparedWithoutCase",         "[Lang=FRANÇAIS]", "[Lang=Français]", nullptr,           "own",     "Mien"},
    {"UsersFileBeatsBothOthers",        "[Lang=Français]", "[Lang=Français]", "[Lang=Français]", "own",     "Mien"},
    {"ShippedFileBeatsThePortableOne",  nullptr,           "[Lang=Français]", "[Lang=Français]", "bundled", "Fichier"},
    {"AnotherNameLeavesTheShippedOne",  "[Lang=Française]", "[Lang=Français]", nullptr,          "bundled", "Fichier"},
    // clang-format on
};
class SameNameTest : public LanguageTest, public ::testing::WithParamInterface<SameNameCase> {};
TEST_P(SameNameTest, TheFirstFolderOfTheNameWins) {
    const SameNameCase& c = GetParam();
    std::map<std::string, fs::path> written;
    written["bundled"] = Bundled("fr.lng", std::string(c.bundled) + "\nFile=Fichier");
    if (c.own)
        written["own"] =
            data.Write("Malvoren Tool/Languages/fr.lng", std::string(c.own) + "\nFile=Mien");
    if (c.portable)
        written["portable"] = app.Write("fr.lng", std::string(c.portable) + "\nFile=Dossier");
    Load("Français");
    std::vector<std::string> named;
    for (const std::string& entry : Language::AvailableLang) {
        if (platform::TextEquals(platform::NthField(entry, "*", 1), "Français"))
            named.push_back(entry);
    }
    ASSERT_EQ(named.size(), 1u);
    EXPECT_EQ(platform::NthField(named[0], "*", 2), written[c.listedFrom].string());
    EXPECT_EQ(Language::Lng("File"), c.file);
    EXPECT_TRUE(dialogs->shown.empty());
}
INSTANTIATE_TEST_SUITE_P(Languages, SameNameTest, ::testing::ValuesIn(kSameNameCases),
                         [](const auto& info) { return std::string(info.param.name); });

// Loading the language in force again reads its file again: an edit shows without a restart.
TEST_F(LanguageTest, LoadingTheSameLanguageAgainReadsItsEditedFile) {
    data.Write("Malvoren Tool/Languages/English.lng",
               "[Lang=English]\nFile=Fiel\nMessage(1)=Nope.");
    Bundled("English.lng", "[Lang=English]\nFile=File");
    Load("English");
    EXPECT_EQ(Language::Lng("File"), "Fiel");
    EXPECT_EQ(Language::Message(1), "Nope.");
    data.Write("Malvoren Tool/Languages/English.lng", "[Lang=English]\nFile=Field");
    Load("English");
    EXPECT_EQ(Language::Lng("File"), "Field");
    EXPECT_EQ(Language::Message(1), "File does not exist.");  // the corrected line is gone
}

TEST_F(LanguageTest, MissingLanguagesFolderListsNothingAtAll) {
    fs::remove_all(resources / "Languages");
    app.Write("mine.lng", "[Lang=Mine]");
    Language::SetMessages();
    Language::SearchAvailableLang();
    EXPECT_TRUE(Language::AvailableLang.empty());
    EXPECT_TRUE(Language::LangFiles.empty());
    ASSERT_EQ(dialogs->shown.size(), 1u);
    EXPECT_EQ(dialogs->shown[0], "Resource files are missing.\nPlease install the software again.");
}

// An item of either Languages folder that cannot be read, sorting first: it is skipped without a
// box, every file after it is listed, and the language chosen stays chosen.
struct UnreadableCase {
    const char* name;
    std::function<void(const fs::path& item)> make;  // makes the item "a.lng" at that path
};

const UnreadableCase kUnreadableCases[] = {
    {"Folder", [](const fs::path& item) { fs::create_directory(item); }},
    {"DanglingLink", [](const fs::path& item) { fs::create_symlink("gone.lng", item); }},
    // A sparse file: its size is over the cap, its blocks are not.
    {"OverTheCap",
     [](const fs::path& item) {
         std::ofstream(item) << "[Lang=Big]\n";
         fs::resize_file(item, Language::kMaxLanguageBytes + 1);
     }},
    {"NamedPipe", [](const fs::path& item) { ASSERT_EQ(::mkfifo(item.c_str(), 0600), 0); }},
};

class UnreadableItemTest : public LanguageTest,
                           public ::testing::WithParamInterface<UnreadableCase> {};

TEST_P(UnreadableItemTest, IsSkippedInEitherFolder) {
    for (const bool usersFolder : {true, false}) {
        SCOPED_TRACE(usersFolder ? "the user's Languages folder" : "the shipped one");
        Language::ResetLanguage();
        dialogs->shown.clear();
        const fs::path own = data / "Malvoren Tool" / "Languages";
        fs::remove_all(data / "Malvoren Tool");
        fs::remove_all(resources / "Languages");
        fs::create_directories(own);
        fs::create_directories(resources / "Languages");
        GetParam().make((usersFolder ? own : resources / "Languages") / "a.lng");
        Bundled("b.lng", "[Lang=B]\nFile=Fichier");
        Bundled("en.lng", "[Lang=English]");
        Load("B");
        EXPECT_EQ(
            Language::AvailableLang,
            (std::vector<std::string>{"B*" + (resources / "Languages" / "b.lng").string(),
                                      "English*" + (resources / "Languages" / "en.lng").string()}));
        EXPECT_TRUE(dialogs->shown.empty()) << dialogs->shown.front();
        EXPECT_EQ(INI_Read_Write::Lang, "B");
        EXPECT_EQ(Language::Lng("File"), "Fichier");
    }
}

INSTANTIATE_TEST_SUITE_P(Languages, UnreadableItemTest, ::testing::ValuesIn(kUnreadableCases),
                         [](const auto& info) { return std::string(info.param.name); });

// The chosen language's file is not there in this run (a folder not mounted, an item that cannot
// be read): the texts are English, and its name stays for the settings file.
TEST_F(LanguageTest, ChosenLanguageMissingInThisRunKeepsItsName) {
    Bundled("en.lng", "[Lang=English]");
    fs::create_directory(resources / "Languages" / "fr.lng");
    Load("Francais");
    EXPECT_EQ(INI_Read_Write::Lang, "Francais");
    EXPECT_FALSE(Language::LangList.has_value());
    EXPECT_EQ(Language::Lng("File"), "File");
    EXPECT_EQ(Language::Message(1), "File does not exist.");
    EXPECT_TRUE(dialogs->shown.empty());
}

TEST_F(LanguageTest, NoFileForTheDefaultLanguageMeansEnglish) {
    Load("EN");
    EXPECT_EQ(INI_Read_Write::Lang, "English");
    EXPECT_FALSE(Language::LangList.has_value());
    EXPECT_EQ(Language::Lng("File"), "File");
    EXPECT_EQ(Language::Message(1), "File does not exist.");
}

TEST_F(LanguageTest, EntriesAndMessagesOfTheChosenFile) {
    Bundled("fr.lng",
            "[Lang=Français]\r\n"
            "; Menus\r\n"
            "File=Fichier\r\n"
            "  Quit=Quitter  \r\n"
            "Open = Ouvrir\r\n"
            "Two=A=B\r\n"
            "Empty=\r\n"
            "Esc=a\\nb\r\n"
            ";Hidden=Caché\r\n"
            "[Section=x]\r\n"
            "Message(1)=Le fichier n'existe pas.\r\n"
            "message(13)=Ligne un\\nLigne deux\\Ntrois\r\n"
            "MESSAGE(7)= sur la ligne \r\n"
            "Message(2)=\r\n"
            "Message(3)==x\r\n"
            "Message(5)=un=deux\r\n"
            "Messages=zero\r\n");
    Load("français");
    EXPECT_EQ(INI_Read_Write::Lang, "français");  // kept as asked
    EXPECT_EQ(Language::Lng("File"), "Fichier");
    EXPECT_EQ(Language::Lng("Quit"), "Quitter");  // the whole line is trimmed
    EXPECT_EQ(Language::Lng("Open"), "Open");     // stored as "Open " -> " Ouvrir"
    EXPECT_EQ(Language::Lng("Open "), " Ouvrir");
    EXPECT_EQ(Language::Lng("Two"), "A");
    EXPECT_EQ(Language::Lng("Empty"), "");         // an empty translation is a translation
    EXPECT_EQ(Language::Lng("Esc"), "a\\nb");      // "\n" stays in entry lines
    EXPECT_EQ(Language::Lng(";Hidden"), "Caché");  // ";" is not a comment here
    EXPECT_EQ(Language::Lng("Unknown"), "Unknown");
    EXPECT_EQ(Language::Message(1), "Le fichier n'existe pas.");
    EXPECT_EQ(Language::Message(13), "Ligne un\nLigne deux\ntrois");
    EXPECT_EQ(Language::Message(7), " sur la ligne");  // the trailing blank is trimmed away
    EXPECT_EQ(Language::Message(2), "No Input file selected.");  // empty: built-in stays
    EXPECT_EQ(Language::Message(3), "An error occured");         // "==": built-in stays
    EXPECT_EQ(Language::Message(5), "un");
    EXPECT_EQ(Language::Message(0), "zero");  // no "Message(": number 0
    EXPECT_TRUE(dialogs->shown.empty());
}

TEST_F(LanguageTest, ReloadRestoresBuiltInMessagesFirst) {
    Bundled("fr.lng", "[Lang=Français]\nMessage(1)=Un\nMessage(2)=Deux");
    Bundled("xx.lng", "[Lang=Other]\nMessage(2)=Zwei");
    Load("Français");
    EXPECT_EQ(Language::Message(1), "Un");
    Load("Other");
    EXPECT_EQ(Language::Message(1), "File does not exist.");
    EXPECT_EQ(Language::Message(2), "Zwei");
}

TEST_F(LanguageTest, UnknownLanguageKeepsTheEarlierFile) {
    Bundled("fr.lng", "[Lang=Français]\nFile=Fichier");
    Load("Français");
    Load("Klingon");
    EXPECT_EQ(INI_Read_Write::Lang, "Klingon");
    EXPECT_EQ(Language::Lng("File"), "Fichier");
}

TEST_F(LanguageTest, MessageNumberOutOfRangeStopsTheLoad) {
    Bundled("fr.lng",
            "[Lang=Français]\nFile=Fichier\nMessage(1)=Un\nMessage(58)=Trop\nQuit=Quitter\n"
            "Message(2)=Deux");
    Load("Français");
    EXPECT_EQ(dialogs->shown,
              std::vector<std::string>{"Unable to load language file\nError code = LoadLanguage"});
    EXPECT_EQ(Language::Lng("File"), "Fichier");  // what came before stays
    EXPECT_EQ(Language::Message(1), "Un");
    EXPECT_EQ(Language::Lng("Quit"), "Quit");  // the lines after it are not read
    EXPECT_EQ(Language::Message(2), "No Input file selected.");
}

TEST_F(LanguageTest, NegativeMessageNumberStopsTheLoadToo) {
    Bundled("fr.lng", "[Lang=Français]\nMessage(-1)=x");
    Load("Français");
    EXPECT_EQ(dialogs->shown.size(), 1u);
}

TEST_F(LanguageTest, ChosenFileGoneShowsTheLoadFailure) {
    const fs::path fr = Bundled("fr.lng", "[Lang=Français]\nFile=Fichier");
    INI_Read_Write::Lang = "Français";
    Language::SetMessages();
    Language::SearchAvailableLang();
    fs::remove(fr);
    Language::LoadLanguage();
    EXPECT_EQ(dialogs->shown,
              std::vector<std::string>{"Unable to load language file\nError code = LoadLanguage"});
    EXPECT_FALSE(Language::LangList.has_value());
    EXPECT_EQ(INI_Read_Write::Lang, "Français");
}

TEST_F(LanguageTest, ShippedEnglishFileIsTheReferenceFile) {
    const fs::path shipped = fs::path(MALVOREN_SOURCE_DIR) / "resources";
    EXPECT_EQ(testsupport::ReadAll(shipped / "en.lng"),
              testsupport::ReadAll(shipped / "Languages" / "English.lng"));
}

TEST_F(LanguageTest, ShippedReferenceFileMatchesTheBuiltInMessages) {
    // The reference file lists every message with its built-in text, "\n" for each line end.
    ScopedEnv shipped{"MALVOREN_RESOURCES_DIR", std::string(MALVOREN_SOURCE_DIR) + "/resources"};
    Language::SetMessages();
    const std::vector<std::string> builtIn = AllMessages();
    Load("English");
    ASSERT_TRUE(Language::LangList.has_value());
    // The loader trims each line, so the blank that ends entry 7 cannot come from a file.
    std::vector<std::string> expected = builtIn;
    expected[7] = " on line";
    EXPECT_EQ(AllMessages(), expected);
    EXPECT_EQ(Language::Lng("Reload Last Created Skin"), "Reload Last Created Skin");
    EXPECT_EQ(Language::Lng("Select a Color"), "Select a Color");
    for (const auto& [key, value] : *Language::LangList)
        EXPECT_EQ(key, value);
    EXPECT_TRUE(dialogs->shown.empty());
}

// Language files that hold nothing usable: the listing skips or stops at them and the built-in
// English stays, without a crash.
TEST_F(LanguageTest, UnusableLanguageFilesLeaveEnglish) {
    struct {
        const char* name;
        std::string text;
        std::vector<std::string> shown;
    } const kFiles[] = {
        {"Empty", "", {}},
        {"OnlyLineEnds", "\r\n\r\n", {}},
        {"Binary", std::string("\0\xFF\xFE=\x01", 6), {}},
        {"NameWithoutMessages", "[Lang=Bare]", {}},
    };
    for (const auto& f : kFiles) {
        Language::ResetLanguage();
        Language::ResetMessages();
        dialogs->shown.clear();
        fs::remove_all(resources / "Languages");
        Bundled("x.lng", f.text);
        Load("Bare");
        EXPECT_EQ(dialogs->shown, f.shown) << f.name;
        EXPECT_EQ(Language::Message(1), "File does not exist.") << f.name;
        EXPECT_EQ(Language::Lng("File"), "File") << f.name;
    }
}

}  // namespace
