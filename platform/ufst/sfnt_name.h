// The full name a face's name table gives in English: what both outline font
// kinds list their faces by and match them on.
#pragma once

#include <ft2build.h>
#include FT_FREETYPE_H

#include <optional>
#include <string>

// The first full-name record in English (a Windows record in one of the
// English languages, or a Unicode one), one byte per UTF-16 unit (its low
// byte); none when the face has no such record.
std::optional<std::string> ft_english_full_name(FT_Face face);
