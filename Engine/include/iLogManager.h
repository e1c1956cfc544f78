#pragma once
// The engine's named log files, reached through iLogManager::m_this.

#include "cSingleton.h"
#include "cString.h"
#include "iLog.h"

namespace Engine {

class iLogManager : public cSingleton<iLogManager> {
public:
    ~iLogManager() override = default;

    // The log of that name, opened on first use: mode 1 truncates the file,
    // any other mode appends. Throws when the file cannot be opened.
    virtual iLog* getLog(const cWString& name, int mode) = 0;
};

} // namespace Engine
