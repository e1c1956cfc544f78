#pragma once
// The score-server client. For now a per-frame update without requests;
// the tournament asks it for the tournament id.

#include "cSingleton.h"

class cServerScore : public Engine::cSingleton<cServerScore> {
public:
    virtual void update() { ++m_updates; }
    void requestTournamentId() { ++m_idRequests; }
    int updates() const { return m_updates; }
    int idRequests() const { return m_idRequests; }

private:
    int m_updates = 0;
    int m_idRequests = 0;
};
