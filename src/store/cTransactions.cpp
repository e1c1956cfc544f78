#include "cTransactions.h"

#include "cProfile.h"

std::string cTransactions::journalFileName()
{
    Engine::cProfile* profile = Engine::cProfile::m_this;
    if (!profile)
        return std::string();
    try {
        return Engine::cProfile::getProfilesPath() + profile->getCurrentProfileId() + "_alloc_full_chunk.dt";
    } catch (const char*) {
        return std::string();
    }
}
