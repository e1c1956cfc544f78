#pragma once
// Small helpers on file names.

#include "cString.h"

namespace Engine {

// The text after the last "." of the whole name, lower-cased; empty without a ".".
// "a.b/c" gives "b/c", "X.PNG" gives "png".
cString getFileExtension(const cString& name);

} // namespace Engine
