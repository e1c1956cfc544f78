/*
 * Keeps one open log per name in a map that owns it: mode matters only when getLog opens the file,
 * and closeAll ends the life of the pointers handed out.
 */
#include "helpers/cLogManager.h"

namespace Engine {

iLog* cLogManager::getLog(const cWString& name, int mode)
{
    auto found = m_logs.find(name);
    if (found != m_logs.end())
        return found->second.get();
    auto log = std::make_unique<cLog>(name, mode);
    iLog* result = log.get();
    m_logs.emplace(name, std::move(log));
    return result;
}

void cLogManager::closeAll()
{
    m_logs.clear();
}

} // namespace Engine
