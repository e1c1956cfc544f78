#pragma once
// A won place of the tournament that ended: the place's icon, the score,
// the award, and a share on Facebook and on Twitter that each add the
// layout's percentage of the award once.

#include "cTournament.h"
#include "system/dialogs/cDialog.h"

#include <cstdint>
#include <string>

class cAnimatedText;
class guiButtonEx;

class cTournamentWin : public cDialog {
public:
    enum : int { kFacebook = 1000, kTwitter = 1001, kPlaceIcon = 1100 };

    cTournamentWin(const Engine::iXML* layout, const cTournamentEventManager::sNotificafionData& data);
    ~cTournamentWin() override;
    // The share buttons keep it open; any other click closes it (true).
    bool processInput(float frameTime) override;
    void show(bool visible) override { m_shown = visible; }

    // The one win dialog while it exists (the share completions reach it here).
    static cTournamentWin* current() { return s_current; }
    // A share of this dialog ended (network 0 Facebook, 1 Twitter).
    void onShared(int network, bool success);

    int32_t bonus() const { return m_bonus; }
    int32_t shownAward() const { return m_award; }
    const std::string& facebookText() const { return m_texts[0]; }
    const std::string& twitterText() const { return m_texts[1]; }
    guiButtonEx* button(int network) const { return m_buttons[network]; }

private:
    static void onFacebookPosted(uint32_t posted);
    void postStory();

    static cTournamentWin* s_current;
    int32_t m_bonus = 0;
    int32_t m_award = 0;
    cAnimatedText* m_awardText = nullptr;
    guiButtonEx* m_buttons[2] = {nullptr, nullptr};
    std::string m_texts[2];
    bool m_pending[2] = {false, false};
    bool m_paid[2] = {false, false};
    uint64_t m_token = 0;
};
