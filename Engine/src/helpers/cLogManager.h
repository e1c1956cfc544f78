#pragma once
// The named logs of the program, one file each, opened on first use.

#include "helpers/cLog.h"
#include "iLogManager.h"

#include <map>
#include <memory>

namespace Engine {

class cLogManager : public iLogManager {
public:
    cLogManager() = default;
    ~cLogManager() override = default;

    iLog* getLog(const cWString& name, int mode) override;

    // Closes every open log; a later getLog opens the file again (used when
    // the logs folder changes, for example between tests).
    void closeAll();

private:
    std::map<cWString, std::unique_ptr<cLog>> m_logs;
};

} // namespace Engine
