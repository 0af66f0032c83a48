#pragma once

#include "engine/xml/skin_file.h"
#include "platform/base/color.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace Variables {

/// What the analysis of one version of a skin found that a job takes as its input: the lines it
/// analysed, the skin's size and the browser text style as it stands after the analysis (a value
/// the skin does not give, or that the analysis keeps, is the one held before). The window and
/// batch mode keep it in the request of the job they start.
struct Analysis {
    std::shared_ptr<const SkinSnapshot> skin;
    std::int32_t inWidth = 0;
    std::int32_t inHeight = 0;
    std::string textFont;
    std::int32_t textSize = 0;
    platform::Color textColor;
    platform::Color selectedColor;
    platform::Color stripesColor;
};

/// Whether an analysis takes the browser text style the skin gives or keeps the one held:
/// a job's own analysis keeps the style the user chose in the browser options.
enum class BrowserStyle { Read, Keep };

/// Reads and analyses the skin at `path` (absolute): the skin lines, name, version, size,
/// logo, browser rectangles and, with `BrowserStyle::Read`, the browser text style. It first
/// resets the values that belong to one input skin (`P_Logo`, `Custom_Visual`, the grid
/// origins and the browser rectangles) and afterwards overwrites the others only with what it
/// finds; the text style it returns is also left in the browser globals, which the browser text
/// step reads.
/// The size is read only from the first of the first six lines that holds "<skin", and only
/// when both its width and height read as non-zero.
/// The file is read once, as one version. Returns the analysis when the file was read and
/// analysed to its end. Returns nothing after a message box when the file does not exist, is a
/// folder, is larger than 64 MiB, changed while it was being read, cannot be read or analysed,
/// holds no text (empty, or blank lines only), has no skin element in its first six lines, its
/// skin line gives a width or height outside the 32-bit range (named with its number), or its
/// skin line gives no width and height above 0 (the size of the skin analysed before is then
/// kept, never used for this one); what was read before the failure stays.
std::optional<Analysis> Lecture(const std::string& path, BrowserStyle style);
/// The same on a skin already read (not null), which the analysis names and keeps: a job
/// analyses the very lines it resizes.
std::optional<Analysis> Lecture(std::shared_ptr<const SkinSnapshot> skin, BrowserStyle style);

/// The colour of a colour text: an optional "#", then red, green and blue as two hexadecimal
/// digits each; the rest of the text is ignored. A pair reads its leading hexadecimal digits
/// (none: 0), and a missing pair is 0.
platform::Color Color_HTML_to_RB(std::string_view text);

/// A number as the analysis writes it back: whole numbers without a decimal point ("40"),
/// others in the platform's text form ("12.5").
std::string NumberText(double value);

}  // namespace Variables
