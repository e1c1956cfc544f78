/*
 * Checks layout texts before they reach snprintf and fills in placeholders. A format is data from
 * a layout, so print asks formatFits first and prints only on a match; on a mismatch logMismatch
 * names the caller and the raw text is shown.
 */
#include "DialogText.h"

#include "Platform.h"
#include "system/XmlChild.h"

#include <cctype>
#include <cstring>

namespace dialog_text {

// Walks the format once and uses up one kind per conversion. With "ds", "%d of %s" fits; "%s"
// fails because the first kind is 'd', and "50%" fails because nothing follows the sign. Fewer
// conversions than kinds still fit, since snprintf ignores surplus arguments.
bool formatFits(const std::string& format, const char* kinds)
{
    const size_t available = kinds ? std::strlen(kinds) : 0;
    size_t used = 0;
    for (size_t i = 0; i < format.size(); ++i) {
        if (format[i] != '%')
            continue;
        ++i;
        if (i < format.size() && format[i] == '%')
            continue;
        while (i < format.size() && std::strchr("-+ #0", format[i]))
            ++i;
        while (i < format.size() && std::isdigit(static_cast<unsigned char>(format[i])))
            ++i;
        if (i < format.size() && format[i] == '.') {
            ++i;
            while (i < format.size() && std::isdigit(static_cast<unsigned char>(format[i])))
                ++i;
        }
        if (i >= format.size() || used >= available)
            return false;
        const char conversion = format[i];
        const char kind = kinds[used++];
        const bool fits = kind == 'd' ? (conversion == 'd' || conversion == 'i') : (kind == 's' && conversion == 's');
        if (!fits)
            return false;
    }
    return true;
}

void logMismatch(const char* where, const std::string& format)
{
    Platform::log("(WW) %s: the text \"%s\" does not fit its values; shown as it is", where ? where : "",
                  format.c_str());
}

std::string singularOf(const Engine::iXML* element, const char* tag)
{
    const Engine::iXML* child = childOf(element, tag);
    return child ? std::string(Engine::cString(child->getAttribute("string_one"))) : std::string();
}

bool replaceFirst(Engine::cWString& text, const Engine::cWString& token, const Engine::cWString& value)
{
    const size_t at = text.find(token);
    // An empty token would be found at 0 and insert the value there, so it counts as no match.
    if (at == Engine::cWString::npos || token.empty())
        return false;
    text.replace(at, token.size(), value);
    return true;
}

} // namespace dialog_text
