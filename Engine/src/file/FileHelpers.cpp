#include "FileHelpers.h"

namespace Engine {

cString getFileExtension(const cString& name)
{
    const size_t dot = name.rfind('.');
    if (dot == cString::npos)
        return cString();
    cString extension = name.substr(dot + 1);
    extension.toLower();
    return extension;
}

} // namespace Engine
