#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

/// Where a skin's bitmap is: the file beside the skin's XML whose name is the skin's with the
/// type of a picture in place of the XML's.
namespace Variables {

/// The types of a skin's bitmap in their order of preference.
inline constexpr const char* kSkinBitmapTypes[] = {"bmp", "png", "jpg"};

/// The bitmap of the skin at `skinXml`: the first of its name with "bmp", "png", "jpg" that
/// exists; else, in the same order of types, an item of the same folder (not a folder itself)
/// whose name differs from that name only in case ("skin.PNG" or "Skin.png" beside
/// "skin.xml"), the one first in byte order when several do; else none. Skins made on
/// systems whose file names ignore case often carry such names. A folder that cannot be
/// listed has no such item.
std::optional<std::string> FindSkinBitmap(std::string_view skinXml);

/// What the user is told when `FindSkinBitmap(skinXml)` finds none: the skin, the file names
/// the lookup tries in its order and the folder it looks in, a sentence ending in ".".
std::string NoSkinBitmapText(std::string_view skinXml);

/// The files that `FindSkinBitmap(skinXml)` would find ahead of `bitmap` once `bitmap` stands
/// beside the skin, in the order it would find them: the earlier bitmaps of the skin's name in
/// other types that the lookup would pair with the skin instead. Empty when the lookup would
/// find `bitmap` first.
std::vector<std::string> BitmapsFoundAhead(std::string_view skinXml, const std::string& bitmap);

}  // namespace Variables
