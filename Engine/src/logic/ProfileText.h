#pragma once
// Texts of the profile files: attribute values escaped once for writing,
// and attribute values read back.

#include "cString.h"

namespace Engine {
namespace profile_text {

// UTF-16 surrogate pairs joined into one character each; other elements unchanged.
cWString joinSurrogates(const cWString& text);

// A value for a double-quoted XML attribute: surrogate pairs joined,
// characters that XML cannot carry replaced by U+FFFD, the five special
// characters and tab, line feed and carriage return escaped, each once.
cString attributeText(const cWString& text);
cString attributeText(const cString& utf8);

// The UTF-8 form of an attribute value read from XML (surrogate pairs joined).
cString utf8Of(const cWString& text);

// The text without leading and trailing blanks, tabs and line breaks.
cString trimmed(const cString& text);

} // namespace profile_text
} // namespace Engine
