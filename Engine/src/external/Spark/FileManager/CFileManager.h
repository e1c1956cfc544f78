#pragma once
// The particle kit's file manager: opens files for reading, relative to an
// optional base directory. A process-wide singleton created on first use.

#include "external/Spark/Base/CSingleton.h"
#include "external/Spark/StringClass/CStringBase.h"

namespace Engine {

class CFile;

class CFileManager : public CSingleton<CFileManager> {
public:
    // Longest name accepted by OpenFile.
    static constexpr int32_t MaxNameLength = 259;

    // Opens the name ("rb") into the file; backslashes become slashes and the
    // base directory (when set) is put in front with a "/". Nothing is opened
    // while disabled or for a name longer than MaxNameLength.
    bool OpenFile(CFile* file, const char* name);

    void SetEnabled(bool enabled) { m_bEnabled = enabled; }
    bool IsEnabled() const { return m_bEnabled; }
    void SetBaseDirectory(const char* directory) { m_BaseDirectory = directory; }
    const CStringBase& GetBaseDirectory() const { return m_BaseDirectory; }

private:
    friend class CSingleton<CFileManager>;
    CFileManager() = default;

    bool m_bEnabled = true;
    CStringBase m_BaseDirectory;
};

} // namespace Engine
