/*
 * Keeps the numbered message table in one function-local vector of kMessageCount strings, built
 * empty on first use. SetMessages fills entries 1 to 57 from an English list laid out by position,
 * so list entry n becomes message n. Message reads entries and SetMessage writes them, both behind
 * the same bound check, and ResetMessages empties every entry. A language file's SetMessage calls
 * made before SetMessages are overwritten by it, the unlisted numbers with empty strings, so the
 * order of the two calls decides which text wins.
 */
#include "messages/messages.h"

#include "messages/line_terminator.h"

#include <string>
#include <utility>
#include <vector>

namespace Language {
namespace {

// Read and written through Message and SetMessage only, so that every reader gets the same
// bound check.
std::vector<std::string>& Table() {
    // Sized once to kMessageCount. Only ResetMessages' assign rebuilds it, to the same count, so
    // the bound InTable checks matches the vector's size.
    static std::vector<std::string> table(kMessageCount);
    return table;
}

bool InTable(long long n) noexcept {
    // Takes long long so that a number read from a language file is checked before any narrowing:
    // -1 and 58 fail, 0 and 57 pass.
    return n >= 0 && n < kMessageCount;
}

}  // namespace

void SetMessages() {
    // Read while the texts are built: changing Variables::RC after this call leaves the built
    // texts with the terminator they got here.
    const std::string& rc = Variables::RC;
    const std::string missingFont = " is the selected font." + rc +
                                    "You don't have that font installed on your computer, you "
                                    "need to change the font.";
    const std::string browserTooLow =
        "Sorry, the browser resize cannot decrease the browser height under 245 pixels.";

    // Entries not listed stay empty: the built-in table has no text for them.
    const std::vector<std::string> builtIn = {
        "",
        "File does not exist.",
        "No Input file selected.",
        "An error occured",
        " when Reading the input file",
        ", please retry the process.",
        rc + "Probably the file is locked by another application.",
        " on line ",
        "Font size must be between 8 and 36.",
        missingFont,
        rc + rc + "By clicking this checkbox, the simple resize box will be disabled.",
        "You cannot resize the skin and add borders at the same time.",
        "You cannot resize the skin and resize the browser at the same time.",
        "The output skin's size isn't proportional to the input skin's." + rc + rc +
            "The resized skin may have display problems on the turntables and with elements in "
            "rotation.",
        " Or you don't have enough free memory available.",
        "No Output file selected," + rc + "Please choose one.",
        "Input and Output files are identical." + rc + "Please change Output filename.",
        // The checks accept widths from 640 pixels, so the text names the same number.
        "Width of the Output skin has to be equal or greater than 640 pixels.",
        "Height of the Output skin has to be equal or greater than 480 pixels.",
        "When resizing the browser, the width input and output must be the same.",
        "When adding borders, the output size cannot be smaller than the input size.",
        "Please select a resizing option (Simple Resize, Add Borders, Browser Resize).",
        "The skin's logo is compliant will all softwares running the VirtualDJ skin engine.",
        missingFont,
        "",
        " of this application is available for download.",
        "This new version may include new features or bug fixes.",
        "",
        "",
        "",
        "",
        "",
        "",
        "",
        "",
        "",
        "",
        "",
        "",  // 27 to 38
        "Resource files are missing." + rc + "Please install the software again.",
        "You need to reload the program to enable english language.",
        "Your version is up-to-date",
        "",
        "",
        "",
        "",
        "",  // 42 to 46
        browserTooLow,
        "",
        "An unhandled exception occurred." + rc + "The program might close.",
        "Skin picture should be ...",
        "You aren't actually connected on Internet. Please get a connection and try again.",
        "",
        browserTooLow,
        "You must first open a valid xml file before changing browser options.",
        "This Skin has multiple Browsers. Browser resizing isn't available yet for this type of "
        "Skin.",
        "This Skin contains multiple Browsers. After resizing, some Browsers might be too small "
        "to correctly display the Sampler and Effects pages.",
        "test",
    };
    // Stops the build if kMessageCount changes, so that the position-indexed list above is
    // revisited along with it.
    static_assert(kMessageCount == 58);
    std::vector<std::string>& table = Table();
    // Starting at 1 leaves entry 0 as it was. The second bound stops at the shorter of the list
    // and the table, so neither vector is read past its end.
    for (std::size_t i = 1; i < builtIn.size() && i < table.size(); ++i)
        table[i] = builtIn[i];
}

const std::string& Message(long long n) noexcept {
    // A static empty string gives out-of-range numbers a reference that stays valid after the call
    // returns.
    static const std::string kNone;
    if (!InTable(n))
        return kNone;
    return Table()[static_cast<std::size_t>(n)];
}

bool SetMessage(long long n, std::string text) {
    if (!InTable(n))
        return false;
    Table()[static_cast<std::size_t>(n)] = std::move(text);
    return true;
}

void ResetMessages() {
    // Keeps the size at kMessageCount: a cleared vector would let InTable pass numbers that index
    // past its end.
    Table().assign(kMessageCount, std::string());
}

}  // namespace Language
