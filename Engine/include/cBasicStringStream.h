#pragma once
// Narrow string stream for formatting and reading numbers; always the classic locale.

#include <locale>
#include <sstream>
#include <string>

namespace Engine {

class cBasicStringStream : public std::stringstream {
public:
    cBasicStringStream() : std::stringstream(std::ios_base::in | std::ios_base::out)
    {
        imbue(std::locale::classic());
    }
    explicit cBasicStringStream(const std::string& text,
                                std::ios_base::openmode mode = std::ios_base::in | std::ios_base::out)
        : std::stringstream(text, mode)
    {
        imbue(std::locale::classic());
    }
};

} // namespace Engine
