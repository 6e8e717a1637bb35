/*
 * Extracts a font's English full name from its SFNT name table by taking the first matching record
 * and keeping only the low byte of each big-endian UTF-16 unit.
 */
#include "platform/ufst/sfnt_name.h"

#include FT_SFNT_NAMES_H

namespace {

bool is_english(FT_UShort language) {
  switch (language) {
    // Only these language codes count as English for records on platform 3.
    case 1033: case 2057: case 3081: case 4105: case 5129: case 6153: return true;
    default: return false;
  }
}

}  // namespace

std::optional<std::string> ft_english_full_name(FT_Face face) {
  const FT_UInt count = FT_Get_Sfnt_Name_Count(face);
  for (FT_UInt i = 0; i < count; i++) {
    FT_SfntName name;
    // Records that cannot be fetched are skipped, as are records whose name id is not 4.
    if (FT_Get_Sfnt_Name(face, i, &name) != 0 || name.name_id != 4) continue;
    const bool microsoft =
        name.platform_id == 3 && (name.encoding_id == 1 || name.encoding_id == 0) && is_english(name.language_id);
    const bool unicode = name.platform_id == 0 && name.language_id == 0;
    if (!microsoft && !unicode) continue;
    // Capped at 1024 bytes, so the result holds at most 512 characters.
    const FT_UInt bytes = name.string_len < 1024 ? name.string_len : 1024;
    std::string text;
    // Odd offsets hold the low byte of each big-endian unit: "A" stored as 00 41 yields 0x41.
    for (FT_UInt b = 1; b < bytes; b += 2) text += char(name.string[b]);
    return text;
  }
  return std::nullopt;
}
