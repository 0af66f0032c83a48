/*
 * Checks how the skin file layer in Variables reads a skin, keeps one read version for a job,
 * writes the output and records the job log. Reading splits the bytes at every line end into
 * Str_Line and refuses missing, non-regular, oversize and over-long inputs with typed exceptions
 * that leave the earlier Str_Line in place. ReadSkin gives a snapshot that Open_XML can reload any
 * number of times. SaveXML inserts the credit line after the second line, leaves no temporary file
 * and refuses to overwrite the input skin or its bitmap. The Variables statics persist between
 * calls, so each test sets those it reads before acting.
 */
#include "engine/xml/skin_file.h"

#include "engine/xml/variables.h"
#include "engine_fixture.h"
#include "platform/base/exceptions.h"
#include "platform/base/text.h"
#include "platform/job/thread.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

namespace fs = std::filesystem;
using enginetest::EngineTest;
using testsupport::ReadAll;

namespace {

using Lines = std::vector<std::string>;

// ---- Reading ---------------------------------------------------------------------------------

struct ReadCase {
    const char* name;
    // A std::string rather than a char pointer, so rows with embedded zero bytes keep their full
    // length, as the five-byte BinaryBytesKept input needs.
    std::string bytes;
    Lines lines;
};

// The UTF-8 byte order mark; the rows expect it kept at the start of the first line, both when
// reading and when writing.
const std::string kBom = "\xEF\xBB\xBF";

// clang-format off
const ReadCase kReadCases[] = {
    {"LfEnds",             "<skin>\n<a/>\n</skin>",        {"<skin>", "<a/>", "</skin>"}},
    {"CrLfEnds",           "<skin>\r\n<a/>\r\n</skin>",    {"<skin>", "<a/>", "</skin>"}},
    {"CrEnds",             "<skin>\r<a/>\r</skin>",        {"<skin>", "<a/>", "</skin>"}},
    {"MixedEnds",          "<skin>\r\n<a/>\r</skin>\n<b>", {"<skin>", "<a/>", "</skin>", "<b>"}},
    {"FinalEndGivesEmpty", "a\nb\n",                       {"a", "b", ""}},
    {"CrLfFinalEnd",       "a\r\nb\r\n",                   {"a", "b", ""}},
    {"LfCrIsTwoEnds",      "a\n\rb",                       {"a", "", "b"}},
    {"EmptyLinesKept",     "a\n\n\nb",                     {"a", "", "", "b"}},
    {"EmptyFile",          "",                             {""}},
    {"OnlyALineEnd",       "\r\n",                         {"", ""}},
    {"NothingTrimmed",     "  <a x=\"1\" >\t\n",           {"  <a x=\"1\" >\t", ""}},
    {"Latin1BytesKept",    "<skin name=\"Caf\xE9\">\n",    {"<skin name=\"Caf\xE9\">", ""}},
    {"ByteOrderMarkKept",  kBom + "<skin>\n</skin>",       {kBom + "<skin>", "</skin>"}},
    {"EntitiesNotDecoded", "<t>&amp;&#233;</t>",           {"<t>&amp;&#233;</t>"}},
    {"BinaryBytesKept",    std::string("\0\x01\xFF\n\x80", 5), {std::string("\0\x01\xFF", 3), "\x80"}},
};
// clang-format on

class ReadLinesTest : public EngineTest, public ::testing::WithParamInterface<ReadCase> {};

// Every \n, \r\n and \r ends a line and "\n\r" counts as two, so a file yields one more element
// than it has line ends, and the empty file gives a single empty line. Open_XML on the file and
// SplitSkinLines on the same bytes must agree, and Input_Filename keeps only the name part of the
// path.
TEST_P(ReadLinesTest, OpenXmlSplitsAtEveryLineEndAndKeepsTheBytes) {
    Variables::InputXMLPath = dir.Write("skin.xml", GetParam().bytes).string();
    ASSERT_TRUE(Variables::Open_XML());
    EXPECT_EQ(Variables::Str_Line, GetParam().lines);
    EXPECT_EQ(Variables::Input_Filename, "skin.xml");
    EXPECT_EQ(Variables::SplitSkinLines(GetParam().bytes), GetParam().lines);
}

INSTANTIATE_TEST_SUITE_P(Ends, ReadLinesTest, ::testing::ValuesIn(kReadCases),
                         [](const auto& info) { return std::string(info.param.name); });

// Seeds Str_Line with a known vector so each failing read can be shown to leave it as it was.
class OpenXmlTest : public EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        Variables::Str_Line = {"earlier", "skin"};
    }
    const Lines kEarlier{"earlier", "skin"};
};

// A missing file is the one failure here that returns false instead of throwing; the name is still
// recorded and no dialog is shown.
TEST_F(OpenXmlTest, MissingFileGivesFalseButNamesIt) {
    Variables::InputXMLPath = (dir / "gone.xml").string();
    EXPECT_FALSE(Variables::Open_XML());
    EXPECT_EQ(Variables::Input_Filename, "gone.xml");
    EXPECT_EQ(Variables::Str_Line, kEarlier);
    EXPECT_TRUE(dialogs->shown.empty());
}

// A relative path, the empty path and a folder all throw NilObjectException instead of returning
// false.
TEST_F(OpenXmlTest, PathsThatGiveNoReadableFileAreMissingObjects) {
    for (const std::string& path :
         {std::string("relative/skin.xml"), std::string(""), dir.Path().string()}) {
        Variables::InputXMLPath = path;
        EXPECT_THROW(Variables::Open_XML(), platform::NilObjectException) << path;
        EXPECT_EQ(Variables::Str_Line, kEarlier) << path;
    }
}

// The size is checked before the content is read: 100,000,000 bytes exceeds 64 MiB (67,108,864
// bytes), the refusal carries EFBIG, and the file keeps its length.
TEST_F(OpenXmlTest, SkinOver64MiBIsRefusedUnread) {
    // A sparse file: 100 MB long without taking the disk space.
    const fs::path big = dir / "huge.xml";
    { std::ofstream(big) << "<skin>"; }
    fs::resize_file(big, 100'000'000);
    Variables::InputXMLPath = big.string();
    try {
        Variables::Open_XML();
        FAIL() << "read a 100 MB skin";
    } catch (const Variables::SkinTooLargeException& e) {
        EXPECT_EQ(e.ErrorNumber(), EFBIG);
        EXPECT_NE(std::string(e.what()).find("larger than 64 MiB"), std::string::npos);
    }
    EXPECT_EQ(Variables::Str_Line, kEarlier);
    EXPECT_EQ(fs::file_size(big), 100'000'000u);
}

TEST_F(OpenXmlTest, SkinOfExactly64MiBIsRead) {
    // 524,288 lines of 127 bytes and a line end: 64 MiB within the line limits.
    const std::string line = "<skin>" + std::string(121, 'x') + "\n";
    // count is derived from kMaxSkinBytes, and the assertion proves 128-byte lines fill it
    // exactly, so the read sits at the byte limit and not merely under it.
    const std::size_t count = Variables::kMaxSkinBytes / line.size();
    ASSERT_EQ(count * line.size(), Variables::kMaxSkinBytes);
    std::string bytes;
    bytes.reserve(Variables::kMaxSkinBytes);
    for (std::size_t i = 0; i < count; ++i)
        bytes += line;
    Variables::InputXMLPath = dir.Write("edge.xml", bytes).string();
    ASSERT_TRUE(Variables::Open_XML());
    // count line ends give count + 1 elements, the last one empty.
    ASSERT_EQ(Variables::Str_Line.size(), count + 1);
    // The first element is the 127 bytes before the "\n", which is not kept in the line.
    EXPECT_EQ(Variables::Str_Line[0], line.substr(0, 127));
    EXPECT_EQ(Variables::Str_Line[count], "");
}

// ---- One version per job ---------------------------------------------------------------------

TEST_F(OpenXmlTest, ASkinReadOnceServesEveryStepWhateverBecomesOfTheFile) {
    const fs::path in = dir.Write("skin.xml", "<skin>\r\n<a/>\n</skin>");
    // ReadSkin returns a shared, immutable snapshot holding the path and the split lines of the
    // bytes read at that moment.
    const std::shared_ptr<const Variables::SkinSnapshot> skin = Variables::ReadSkin(in.string());
    ASSERT_NE(skin, nullptr);
    EXPECT_EQ(skin->path, in.string());
    EXPECT_EQ(skin->lines, (Lines{"<skin>", "<a/>", "</skin>"}));
    // Saved again, then gone: the steps still take the version read.
    dir.Write("skin.xml", "<skin>\n<other/>\n</skin>");
    fs::remove(in);
    // Two rounds show that reloading from a snapshot does not use it up: each call restores
    // Str_Line and Input_Filename after a pass has changed them, with the file already rewritten
    // and removed.
    for (int step = 0; step < 2; ++step) {
        Variables::Str_Line = {"rewritten by a pass"};
        Variables::Input_Filename.clear();
        Variables::Open_XML(*skin);
        EXPECT_EQ(Variables::Str_Line, (Lines{"<skin>", "<a/>", "</skin>"})) << step;
        EXPECT_EQ(Variables::Input_Filename, "skin.xml") << step;
    }
}

// ReadSkin follows Open_XML's rules: nullptr for a missing file and NilObjectException for a
// relative path.
TEST_F(OpenXmlTest, ReadingASkinThatIsNotThereGivesNone) {
    EXPECT_EQ(Variables::ReadSkin((dir / "gone.xml").string()), nullptr);
    EXPECT_THROW(Variables::ReadSkin("relative/skin.xml"), platform::NilObjectException);
}

// Opening a FIFO for reading blocks until a writer appears, so a reader that opened before
// checking the type would hang here; both Open_XML and ReadSkin refuse it by type.
TEST_F(OpenXmlTest, ANamedPipeIsRefusedWithoutWaitingForAWriter) {
    const fs::path pipe = dir / "pipe.xml";
    ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
    Variables::InputXMLPath = pipe.string();
    // Refused as what it is, naming it, rather than as a file that is not there.
    EXPECT_THROW(Variables::Open_XML(), Variables::SkinNotAFileException);
    try {
        Variables::ReadSkin(pipe.string());
        ADD_FAILURE() << "a named pipe was read as a skin";
    } catch (const Variables::SkinNotAFileException& e) {
        // The message quotes the path, says what kind of entry stands there and ends with the same
        // second line as the size refusals.
        EXPECT_EQ(std::string(e.what()), "\"" + pipe.string() +
                                             "\" is a named pipe (FIFO), not a file.\nIt is not "
                                             "a skin file that this tool can read.");
    }
    EXPECT_EQ(Variables::Str_Line, kEarlier);
}

// The terminator is set to "\n" before the exception is built, matching the "\n" between the two
// sentences of the expected text; the errno is EAGAIN.
TEST(SkinChangedTest, NamesTheFileAndSaysWhatToDo) {
    Variables::RC = "\n";
    const Variables::SkinChangedException refusal("/home/dj/skins/in.xml");
    EXPECT_STREQ(refusal.what(),
                 "\"/home/dj/skins/in.xml\" changed while it was being read.\n"
                 "Start the job again once the skin is saved.");
    EXPECT_EQ(refusal.ErrorNumber(), EAGAIN);
}

// ---- Line limits -----------------------------------------------------------------------------

std::string Repeat(const std::string& piece, std::size_t times) {
    std::string out;
    out.reserve(piece.size() * times);
    for (std::size_t i = 0; i < times; ++i)
        out += piece;
    return out;
}

// The limits are written out here rather than taken from the header, so that a changed limit
// shows up as a failing test.
constexpr std::size_t kMillion = 1'000'000;
// The line-length limit in bytes; kMillion is the line-count limit.
constexpr std::size_t k64KiB = 65'536;

struct LineLimitCase {
    const char* name;
    // A function rather than a string, so the several-megabyte inputs are built only when their
    // row runs, not when the table is initialised.
    std::string (*bytes)();
    std::size_t lines;    // lines read when accepted (0: refused)
    const char* refusal;  // the refusal's first line, "@" standing for the quoted path
};

// clang-format off
const LineLimitCase kLineLimitCases[] = {
    // Accepted at the limits; Str_Line holds one more, empty element after a final line end.
    {"MillionLinesRead",             [] { return Repeat("<a/>\n", kMillion); },                 kMillion + 1, nullptr},
    {"MillionCrLfLinesRead",         [] { return Repeat("<a/>\r\n", kMillion); },               kMillion + 1, nullptr},
    {"MillionthLineWithoutEndRead",  [] { return Repeat("<a/>\n", kMillion - 1) + "<a/>"; },    kMillion,     nullptr},
    {"LineOf64KiBRead",              [] { return "<skin>\n" + std::string(k64KiB, 'x') + "\r\n</skin>"; }, 3, nullptr},
    {"LastLineOf64KiBWithoutEnd",    [] { return "<skin>\n" + std::string(k64KiB, 'x'); },       2,            nullptr},
    // Refused one above.
    {"MillionAndOneLinesRefused",    [] { return Repeat("<a/>\n", kMillion) + "<a/>"; },         0, "@ has more than 1000000 lines."},
    {"MillionAndOneEmptyLines",      [] { return Repeat("\n", kMillion + 1); },                  0, "@ has more than 1000000 lines."},
    {"LineOneByteLongerRefused",     [] { return "<skin>\n<a/>\n" + std::string(k64KiB + 1, 'x') + "\n</skin>"; }, 0,
                                     "Line 3 of @ is longer than 64 KiB."},
    {"LongLastLineWithoutEndRefused",[] { return "<skin>\r\n" + std::string(k64KiB + 1, 'x'); }, 0, "Line 2 of @ is longer than 64 KiB."},
    {"LongFirstLineRefused",         [] { return std::string(k64KiB + 1, '<'); },                0, "Line 1 of @ is longer than 64 KiB."},
};
// clang-format on

class LineLimitTest : public OpenXmlTest, public ::testing::WithParamInterface<LineLimitCase> {};

// Accepted rows only check the element count. Refused rows check the full message with "@"
// replaced by the quoted path, the EFBIG errno, that Str_Line is untouched and that the file's
// bytes are unchanged.
TEST_P(LineLimitTest, AcceptsAtTheLimitAndRefusesOneAboveBeforeSplitting) {
    const LineLimitCase& c = GetParam();
    const std::string bytes = c.bytes();
    const fs::path path = dir.Write("skin.xml", bytes);
    Variables::InputXMLPath = path.string();
    // A count of 0 marks a row that must be refused.
    if (c.lines != 0) {
        ASSERT_TRUE(Variables::Open_XML());
        EXPECT_EQ(Variables::Str_Line.size(), c.lines);
        return;
    }
    try {
        Variables::Open_XML();
        FAIL() << "read a skin beyond the line limits";
    } catch (const Variables::SkinTooLargeException& e) {
        const std::string expected =
            platform::ReplaceAll(c.refusal, "@", "\"" + path.string() + "\"");
        // Every size refusal shares this second line.
        EXPECT_EQ(e.what(), expected + "\nIt is not a skin file that this tool can read.");
        EXPECT_EQ(e.ErrorNumber(), EFBIG);
    }
    EXPECT_EQ(Variables::Str_Line, kEarlier);
    EXPECT_EQ(ReadAll(path), bytes);
}

INSTANTIATE_TEST_SUITE_P(Skins, LineLimitTest, ::testing::ValuesIn(kLineLimitCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(OpenXmlTest, LineTooLongNamesTheFirstSuchLine) {
    const std::string longLine(k64KiB + 1, 'x');
    // Two long lines are given so the test shows the refusal reports the first of them, numbering
    // lines from 1, not the last.
    Variables::InputXMLPath =
        dir.Write("skin.xml", "a\r\n\r\n" + longLine + "\r" + longLine).string();
    try {
        Variables::Open_XML();
        FAIL() << "read a skin with a line over 64 KiB";
    } catch (const Variables::SkinLineTooLongException& e) {
        EXPECT_EQ(e.LineNumber(), 3u);  // "a", "", then the first long line
    }
}

// ---- Writing ---------------------------------------------------------------------------------

class SaveXmlTest : public EngineTest {
protected:
    // The input skin is written into a subfolder, so the output folder listed by OutputFolder
    // holds only what SaveXML leaves there.
    void SetUp() override {
        EngineTest::SetUp();
        Variables::InputXMLPath = dir.Write("in/skin.xml", "<skin>\n").string();
        Variables::OutputXMLPath = (dir / "out.xml").string();
    }
    std::string Credit() const { return std::string(Variables::kCreditLine); }
    // Every file in the output folder, to see that no temporary file is left behind.
    std::vector<std::string> OutputFolder() const {
        std::vector<std::string> names;
        for (const auto& e : fs::directory_iterator(dir.Path()))
            if (e.is_regular_file())
                names.push_back(e.path().filename().string());
        return names;
    }
};

// The credit goes in after the second line whatever that line holds, and every line, the last
// included, is followed by the terminator, here "\n"; a successful save sets XMLSavedThisJob.
TEST_F(SaveXmlTest, CreditIsThirdAndEveryLineEndsWithTheTerminator) {
    Variables::Str_Line = {"<?xml version=\"1.0\"?>", "<skin name=\"a\">", "<x/>", "</skin>"};
    Variables::SaveXML();
    EXPECT_EQ(ReadAll(dir / "out.xml"),
              "<?xml version=\"1.0\"?>\n<skin name=\"a\">\n" + Credit() + "\n<x/>\n</skin>\n");
    EXPECT_TRUE(Variables::XMLSavedThisJob);
}

// A round trip: "a\r\nb\r\n" is read as a, b and an empty line, and written back as a, b, the
// credit and that empty line, each ended by "\n", so the final line end becomes a blank line after
// the credit.
TEST_F(SaveXmlTest, TwoLinesWithFinalEndComeBackWithCreditAndEmptyLine) {
    Variables::InputXMLPath = dir.Write("in/two.xml", "a\r\nb\r\n").string();
    ASSERT_TRUE(Variables::Open_XML());
    Variables::SaveXML();
    EXPECT_EQ(ReadAll(dir / "out.xml"), "a\nb\n" + Credit() + "\n\n");
}

TEST_F(SaveXmlTest, CreditFollowsTheSecondLineWhereverTheSkinElementStands) {
    Variables::Str_Line = {"<!-- one -->", "<!-- two -->", "<skin>", "</skin>"};
    Variables::SaveXML();
    EXPECT_EQ(ReadAll(dir / "out.xml"),
              "<!-- one -->\n<!-- two -->\n" + Credit() + "\n<skin>\n</skin>\n");
}

// With RC set to "\r\n" that terminator is used throughout, and the byte order mark and the
// Latin-1 byte are written as they are, without re-encoding.
TEST_F(SaveXmlTest, WritesTheTerminatorInForceAndTheBytesAsTheyAre) {
    Variables::RC = "\r\n";
    Variables::Str_Line = {kBom + "<skin>", "<t>Caf\xE9</t>", "</skin>"};
    Variables::SaveXML();
    EXPECT_EQ(ReadAll(dir / "out.xml"),
              kBom + "<skin>\r\n<t>Caf\xE9</t>\r\n" + Credit() + "\r\n</skin>\r\n");
}

// A zero from InStr means the word is absent; keeping all of these out of the credit line means
// the passes' searches find nothing to rewrite in it.
TEST_F(SaveXmlTest, CreditLineHoldsNoWordThePassesLookFor) {
    for (const char* word : {"<skin", "#",       "mask",  "custom",      "icon",
                             "size",  "x=",      "y=",    "width",       "height",
                             "name",  "version", "<logo", "<browser",    "<pos",
                             "<text", "font",    "color", "sensibility", "\""}) {
        EXPECT_EQ(platform::InStr(Variables::kCreditLine, word), 0u) << word;
    }
    EXPECT_EQ(Variables::kCreditLine.substr(0, 12), "<copyright2>");
}

// Only out.xml remains in the folder, so the shorter output replaced the longer file and left no
// temporary beside it.
TEST_F(SaveXmlTest, ExistingOutputIsReplacedNotAppended) {
    dir.Write("out.xml", "an earlier, much longer output file\n\n\n\n\n");
    Variables::Str_Line = {"a", "b"};
    Variables::SaveXML();
    EXPECT_EQ(ReadAll(dir / "out.xml"), "a\nb\n" + Credit() + "\n");
    EXPECT_EQ(OutputFolder(), std::vector<std::string>{"out.xml"});
}

// FileName is the output path cut after its last dot, with the dot kept, and FileFolder is its
// folder without a trailing separator.
TEST_F(SaveXmlTest, SetsOutputNamesForTheBitmap) {
    Variables::OutputXMLPath = (dir / "my.skin.xml").string();
    Variables::Str_Line = {"a", "b"};
    Variables::SaveXML();
    EXPECT_EQ(Variables::FileName, (dir / "my.skin.").string());
    EXPECT_EQ(Variables::FileFolder, dir.Path().string());
}

struct WriteFailureCase {
    const char* name;
    Lines lines;
    const char* kind;
};

// clang-format off
const WriteFailureCase kWriteFailures[] = {
    {"EmptyArrayFailsBeforeWriting", {},         "OutOfBoundsException"},
    {"OneLineFailsAfterIt",          {"<skin>"}, "OutOfBoundsException"},
};
// clang-format on

class SaveXmlFailureTest : public SaveXmlTest,
                           public ::testing::WithParamInterface<WriteFailureCase> {};

// With fewer than two lines there is no place for the credit, so the save fails with
// OutOfBoundsException. FileName and FileFolder are still set and XMLSavedThisJob is cleared,
// while the earlier output and the folder listing stay as they were.
TEST_P(SaveXmlFailureTest, TooFewLinesRaiseAnIndexFailureAndLeaveTheEarlierOutput) {
    dir.Write("out.xml", "earlier output\n");
    // Set to true first so the test can see the failed save clear it.
    Variables::XMLSavedThisJob = true;
    Variables::Str_Line = GetParam().lines;
    try {
        Variables::SaveXML();
        FAIL() << "no failure";
    } catch (const platform::RuntimeException& e) {
        EXPECT_STREQ(e.KindName(), GetParam().kind);
    }
    EXPECT_EQ(Variables::FileName, (dir / "out.").string());
    EXPECT_EQ(Variables::FileFolder, dir.Path().string());
    EXPECT_FALSE(Variables::XMLSavedThisJob);
    // Written beside the target and renamed into place: a failed write changes nothing.
    EXPECT_EQ(ReadAll(dir / "out.xml"), "earlier output\n");
    EXPECT_EQ(OutputFolder(), std::vector<std::string>{"out.xml"});
}

INSTANTIATE_TEST_SUITE_P(Lines, SaveXmlFailureTest, ::testing::ValuesIn(kWriteFailures),
                         [](const auto& info) { return std::string(info.param.name); });

// The names are set before the write fails with ENOENT, and SaveXML creates no missing folder.
TEST_F(SaveXmlTest, MissingFolderIsAnIoFailureAfterTheNamesAreSet) {
    Variables::OutputXMLPath = (dir / "no such folder" / "out.xml").string();
    Variables::Str_Line = {"a", "b", "c"};
    try {
        Variables::SaveXML();
        FAIL() << "wrote into a missing folder";
    } catch (const platform::IOException& e) {
        EXPECT_EQ(e.ErrorNumber(), ENOENT);
    }
    EXPECT_EQ(Variables::FileName, (dir / "no such folder" / "out.").string());
    EXPECT_FALSE(fs::exists(dir / "no such folder"));
    EXPECT_FALSE(Variables::XMLSavedThisJob);
}

// A folder standing at out.xml cannot be replaced: the save throws, the folder and its content
// stay, and no regular file is left behind.
TEST_F(SaveXmlTest, FolderInTheWayIsAnIoFailure) {
    fs::create_directories(dir / "out.xml" / "inside");
    Variables::Str_Line = {"a", "b"};
    EXPECT_THROW(Variables::SaveXML(), platform::IOException);
    EXPECT_TRUE(fs::is_directory(dir / "out.xml" / "inside"));
    EXPECT_EQ(OutputFolder(), std::vector<std::string>{});
}

// A relative output path is refused as a missing object, like a relative input path.
TEST_F(SaveXmlTest, RelativePathIsAMissingObject) {
    Variables::OutputXMLPath = "out.xml";
    Variables::Str_Line = {"a", "b"};
    EXPECT_THROW(Variables::SaveXML(), platform::NilObjectException);
}

TEST_F(SaveXmlTest, NeverWritesOverTheInputSkin) {
    Variables::Str_Line = {"a", "b"};
    // The second path reaches the input through "in/./skin.xml", so the refusal does not rest on
    // the two strings being equal.
    for (const std::string& out :
         {Variables::InputXMLPath, (dir / "in" / "." / "skin.xml").string()}) {
        Variables::OutputXMLPath = out;
        EXPECT_THROW(Variables::SaveXML(), platform::IOException) << out;
        EXPECT_EQ(ReadAll(dir / "in" / "skin.xml"), "<skin>\n") << out;
    }
}

// A file in the input skin's folder with its stem and a picture extension is refused as output
// too, for each of the four extensions, and is left unchanged.
TEST_F(SaveXmlTest, NeverWritesOverTheInputSkinsBitmap) {
    Variables::Str_Line = {"a", "b"};
    for (const char* name : {"skin.png", "skin.bmp", "skin.jpg", "skin.jpeg"}) {
        const fs::path bitmap = dir.Write(std::string("in/") + name, "picture");
        Variables::OutputXMLPath = bitmap.string();
        EXPECT_THROW(Variables::SaveXML(), platform::IOException) << name;
        EXPECT_EQ(ReadAll(bitmap), "picture") << name;
        EXPECT_FALSE(Variables::XMLSavedThisJob) << name;
    }
}

// A kill requested before the save makes it throw ThreadEndException and leave neither the output
// nor a partial file. ClearKill runs after the EXPECT, which does not abort the test, so the kill
// does not leak into later tests.
TEST_F(SaveXmlTest, KilledJobLeavesNoPartialFile) {
    Variables::Str_Line = {"a", "b", "c", "d"};
    platform::RequestKill();
    EXPECT_THROW(Variables::SaveXML(), platform::ThreadEndException);
    platform::ClearKill();
    EXPECT_EQ(OutputFolder(), std::vector<std::string>{});
    EXPECT_FALSE(Variables::XMLSavedThisJob);
}

// ---- Extension -------------------------------------------------------------------------------

struct ExtensionCase {
    const char* name;
    const char* path;
    const char* ext;
    const char* result;
};

// clang-format off
const ExtensionCase kExtensions[] = {
    {"ExtensionReplaced",     "/skins/deck.xml",       "png", "/skins/deck.png"},
    {"EmptyExtKeepsTheDot",   "/skins/deck.xml",       "",    "/skins/deck."},
    {"LastDotCounts",         "/skins/deck.v2.xml",    "bmp", "/skins/deck.v2.bmp"},
    {"NoDotAppends",          "/skins/deck",           "jpg", "/skins/deck.jpg"},
    {"NoDotEmptyExt",         "deck",                  "",    "deck."},
    {"FolderDotIsNotCutAt",   "/my.skins/deck",        "png", "/my.skins/deck.png"},
    {"FolderDotAndNameDot",   "/my.skins/deck.xml",    "png", "/my.skins/deck.png"},
    {"RelativeFolderDot",     "other.d/outxml",        "png", "other.d/outxml.png"},
    {"HiddenNameIsAllExt",    "/skins/.xml",           "png", "/skins/.png"},
    {"TrailingDot",           "/skins/deck.",          "png", "/skins/deck.png"},
    {"EmptyPath",             "",                      "xml", ".xml"},
};
// clang-format on

class ReplaceExtensionTest : public ::testing::TestWithParam<ExtensionCase> {};

// Only the file-name part is searched for a dot. Dots in folders are ignored, a name without a dot
// gets "." plus the extension, an empty extension leaves the dot, and a leading dot as in ".xml"
// counts as the extension's dot.
TEST_P(ReplaceExtensionTest, ReplacesAfterTheLastDotOfTheFileName) {
    EXPECT_EQ(Variables::ReplaceExtension(GetParam().path, GetParam().ext), GetParam().result);
}

INSTANTIATE_TEST_SUITE_P(Paths, ReplaceExtensionTest, ::testing::ValuesIn(kExtensions),
                         [](const auto& info) { return std::string(info.param.name); });

// ---- Job log ---------------------------------------------------------------------------------

using JobLogTest = EngineTest;

// Every record, from Log_Out or from a JobLog, starts with the terminator, so the file begins with
// "\n" and nothing follows the last record; JobLogFile reports where the log went.
TEST_F(JobLogTest, RecordsStartWithTheTerminatorAndNothingFollowsTheLast) {
    Variables::Log_Out("Picture file is skin.png", true);
    Variables::Log_Out("Picture opened succesfully", false);
    EXPECT_EQ(ReadAll(AppLog()), "\nPicture file is skin.png\nPicture opened succesfully");
    EXPECT_TRUE(Variables::Log_Ok);
    EXPECT_EQ(Variables::JobLogFile().Path(), AppLog());
}

// A JobLog appends to the existing log while it lives, and Log_Out appends after it is closed.
TEST_F(JobLogTest, AppendsToAnExistingLogAndStepsWriteThroughTheirOwnStream) {
    { std::ofstream(AppLog()) << "\nearlier job"; }
    {
        Variables::JobLog log;
        ASSERT_TRUE(log.IsOpen());
        log.Write("XML Job");
        log.Write("Total lines = 3");
    }
    Variables::Log_Out("--", false);
    EXPECT_EQ(ReadAll(AppLog()), "\nearlier job\nXML Job\nTotal lines = 3\n--");
}

// Log_Ok false silences Log_Out only; a JobLog still writes its record.
TEST_F(JobLogTest, WithLogOkFalseOnlyLogOutIsSilent) {
    Variables::Log_Ok = false;
    Variables::Log_Out("not written", true);
    {
        Variables::JobLog log;
        log.Write("XML Job");
    }
    EXPECT_EQ(ReadAll(AppLog()), "\nXML Job");
}

// A folder standing at the application log's name sends both Log_Out and JobLog to the data-folder
// log, and JobLogFile reports that path.
TEST_F(JobLogTest, UnwritableApplicationFolderFallsBackToTheUserDataFolder) {
    // A folder where the log file should be: the log cannot be opened there, even as root.
    fs::create_directories(AppLog());
    Variables::Log_Out("Picture file is a.bmp", true);
    {
        Variables::JobLog log;
        EXPECT_TRUE(log.IsOpen());
        log.Write("XML Job");
    }
    EXPECT_EQ(ReadAll(DataLog()), "\nPicture file is a.bmp\nXML Job");
    EXPECT_TRUE(Variables::Log_Ok);
    EXPECT_EQ(Variables::JobLogFile().Path(), DataLog());
}

TEST_F(JobLogTest, MissingApplicationFolderFallsBackToo) {
    // Points the application folder setting at a folder that does not exist; the log falls back
    // without creating that folder.
    jobState.SetEnv("MALVOREN_APP_DIR", (dir / "not there").string());
    Variables::Log_Out("record", true);
    EXPECT_EQ(ReadAll(DataLog()), "\nrecord");
    EXPECT_FALSE(fs::exists(dir / "not there"));
}

// When neither place can be opened, a JobLog reports closed and its Write does nothing; Log_Ok
// stays true until Log_Out first fails to write, then turns false.
TEST_F(JobLogTest, LogThatCannotBeOpenedAnywhereStopsNothing) {
    fs::create_directories(AppLog());
    // The data folder's parent is a file, so the fallback cannot be created either.
    dir.Write("blocked", "a file");
    // XDG_DATA_HOME names a file, so no folder can be created beneath it for the fallback log.
    jobState.SetEnv("XDG_DATA_HOME", (dir / "blocked").string());
    {
        Variables::JobLog log;
        EXPECT_FALSE(log.IsOpen());
        EXPECT_NO_THROW(log.Write("XML Job"));
    }
    EXPECT_TRUE(Variables::Log_Ok);
    EXPECT_NO_THROW(Variables::Log_Out("first", true));
    EXPECT_FALSE(Variables::Log_Ok);

    // After one failed write Log_Out stays silent for the rest of the run, while the steps'
    // own streams go on appending.
    fs::remove(AppLog());
    Variables::Log_Out("second", true);
    {
        Variables::JobLog log;
        log.Write("XML Job");
    }
    EXPECT_EQ(ReadAll(AppLog()), "\nXML Job");
}

// Anything but a plain file at the log's name in the application's folder: the log goes to the
// data folder, and neither a job nor the window's opening touches what stands there.
struct LogPlaceCase {
    const char* name;
    // Builds what stands at the log's name; elsewhere is a path outside both log places that links
    // may target.
    void (*make)(const fs::path& log, const fs::path& elsewhere);
};

const LogPlaceCase kLogPlaces[] = {
    {"Folder", [](const fs::path& log, const fs::path&) { fs::create_directories(log); }},
    // Opened as before, the job would wait for a reader for ever.
    {"NamedPipe",
     [](const fs::path& log, const fs::path&) { ASSERT_EQ(::mkfifo(log.c_str(), 0600), 0); }},
    {"LinkToAFile",
     [](const fs::path& log, const fs::path& elsewhere) {
         { std::ofstream(elsewhere) << "not the log"; }
         fs::create_symlink(elsewhere, log);
     }},
    {"LinkToNothing",
     [](const fs::path& log, const fs::path& elsewhere) { fs::create_symlink(elsewhere, log); }},
};

class JobLogPlaceTest : public EngineTest, public ::testing::WithParamInterface<LogPlaceCase> {
protected:
    // What stands at a name, a link not followed, with a link's destination and a file's bytes.
    std::string Standing(const fs::path& path) const {
        // symlink_status describes the link itself, so a link to nothing is recorded as a link
        // rather than followed.
        const fs::file_type type = fs::symlink_status(path).type();
        // The type is stored as its integer value only so it can be compared as text.
        std::string text = std::to_string(static_cast<int>(type));
        if (type == fs::file_type::symlink)
            text += " -> " + fs::read_symlink(path).string();
        if (type == fs::file_type::regular)
            text += " " + ReadAll(path);
        return text;
    }
    fs::path Elsewhere() const { return dir / "elsewhere.txt"; }
};

// For each of the four entries the log goes to the data folder. DeleteJobLog then removes that
// plain file, while the entry at the application log's name and any link target stay exactly as
// they were.
TEST_P(JobLogPlaceTest, OnlyAPlainFileIsOpenedOrDeleted) {
    GetParam().make(AppLog(), Elsewhere());
    const std::string before = Standing(AppLog());
    const std::string elsewhereBefore = Standing(Elsewhere());

    Variables::Log_Out("Picture file is a.bmp", true);
    {
        Variables::JobLog log;
        EXPECT_TRUE(log.IsOpen());
        log.Write("XML Job");
    }
    EXPECT_TRUE(Variables::Log_Ok);
    EXPECT_EQ(ReadAll(DataLog()), "\nPicture file is a.bmp\nXML Job");
    EXPECT_EQ(Variables::JobLogFile().Path(), DataLog());

    Variables::DeleteJobLog();
    EXPECT_FALSE(fs::exists(DataLog()));  // the tool's own plain file goes
    EXPECT_EQ(Standing(AppLog()), before);
    EXPECT_EQ(Standing(Elsewhere()), elsewhereBefore);
}

INSTANTIATE_TEST_SUITE_P(Places, JobLogPlaceTest, ::testing::ValuesIn(kLogPlaces),
                         [](const auto& info) { return std::string(info.param.name); });

// With FIFOs at both places the job neither blocks nor writes: the JobLog stays closed, Log_Out
// turns Log_Ok false, and both FIFOs remain.
TEST_F(JobLogTest, NamedPipesInBothPlacesLeaveTheJobWithoutALog) {
    ASSERT_EQ(::mkfifo(AppLog().c_str(), 0600), 0);
    // mkfifo does not create folders, so the data log's folder is made first.
    fs::create_directories(DataLog().parent_path());
    ASSERT_EQ(::mkfifo(DataLog().c_str(), 0600), 0);
    {
        Variables::JobLog log;
        EXPECT_FALSE(log.IsOpen());
        log.Write("XML Job");
    }
    Variables::Log_Out("record", true);
    EXPECT_FALSE(Variables::Log_Ok);
    EXPECT_EQ(fs::symlink_status(AppLog()).type(), fs::file_type::fifo);
    EXPECT_EQ(fs::symlink_status(DataLog()).type(), fs::file_type::fifo);
}

// DeleteJobLog removes plain log files in both places, and a second call with nothing left does
// not throw.
TEST_F(JobLogTest, DeleteRemovesTheLogInBothPlaces) {
    { std::ofstream(AppLog()) << "\nold"; }
    fs::create_directories(DataLog().parent_path());
    { std::ofstream(DataLog()) << "\nold"; }
    Variables::DeleteJobLog();
    EXPECT_FALSE(fs::exists(AppLog()));
    EXPECT_FALSE(fs::exists(DataLog()));
    EXPECT_NO_THROW(Variables::DeleteJobLog());
}

}  // namespace
