#pragma once
// The player moved up past a friend: both rows with their places, and a
// share of the news on Facebook or Twitter.

#include "cTournament.h"
#include "system/dialogs/cDialog.h"

#include <string>

class cFriend;

class cTournamentLead : public cDialog {
public:
    enum : int { kFacebook = 1000, kTwitter = 1001, kMail = 1002, kPlayer = 1003, kFriend = 1004 };

    cTournamentLead(const Engine::iXML* layout, const cTournamentEventManager::sNotificafionData& data);
    // Shares keep it open; any other click closes it (true).
    bool processInput(float frameTime) override;
    void show(bool visible) override { m_shown = visible; }
    // Reloads the textures of both rows.
    virtual void reloadTextures();

    const std::string& facebookText() const { return m_texts[0]; }
    const std::string& twitterText() const { return m_texts[1]; }
    cFriend* row(int id) const { return id == kPlayer ? m_rows[0] : m_rows[1]; }

private:
    std::string m_texts[2];
    cFriend* m_rows[2] = {nullptr, nullptr};
};
