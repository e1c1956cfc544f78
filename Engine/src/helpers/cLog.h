#pragma once
// A log file under the logs folder: "<logs>/<name>.log", UTF-8 text.

#include "cString.h"
#include "iLog.h"

#include <cstdio>
#include <memory>

namespace Engine {

class cLog : public iLog {
public:
    // Opens the file (mode 1 truncates, any other mode appends) and writes the
    // date line. Throws cString "Unable to open [<path>] log file.\n".
    cLog(const cWString& name, int mode);

    void log(const wchar_t* format, ...) override;
    ENGINE_PRINTF(2, 3) void log(const char* format, ...) override;
    ENGINE_PRINTF(2, 0) void vlog(const char* format, va_list args) override;

    const cString& path() const { return m_path; }

private:
    void vlogWide(const wchar_t* format, va_list args);
    void write(const cWString& text);

    struct sCloser {
        void operator()(std::FILE* f) const { std::fclose(f); }
    };

    cString m_path;
    std::unique_ptr<std::FILE, sCloser> m_file;
};

} // namespace Engine
