/*
 * Shows the won place and pays a bonus once per network for sharing it. A click marks the share as
 * pending and starts it; the result arrives later through a static function or a lambda, which
 * look the dialog up in s_current because it may be gone by then. onShared pays only for a pending
 * share that succeeded and was not paid before. A click outside the share buttons posts the story
 * and closes the dialog.
 */
#include "cTournamentWin.h"

#include "DateTime.h"
#include "Platform.h"
#include "TwitterDelegate.h"
#include "cTournamentText.h"
#include "iReportSystem.h"
#include "Conversions.h"
#include "iXML.h"
#include "online/cFacebookStoriesManager.h"
#include "shell/cApp.h"
#include "state/cGameState.h"
#include "system/XmlChild.h"
#include "system/buttons/guiButtonEx.h"
#include "system/widgets/cAnimatedText.h"
#include "system/widgets/guiImage.h"

#include <cmath>

namespace {

// Raised before use, so the first dialog gets token 1 and a later one gets a different token.
uint64_t g_nextToken = 0;

} // namespace

cTournamentWin* cTournamentWin::s_current = nullptr;

cTournamentWin::cTournamentWin(const Engine::iXML* layout, const cTournamentEventManager::sNotificafionData& data)
    : cDialog(childOf(layout, "tournament_win")), m_award(data.award), m_token(++g_nextToken)
{
    s_current = this;
    const Engine::iXML* element = childOf(layout, "tournament_win");
    if (!element)
        return;
    float percent = 0;
    percent << element->getAttribute("social_percent_bonus");
    // The bonus is cut towards zero: 25 percent of 50 is 12.5 and gives 12. It is worked out once
    // from the original award, so the second share adds as much as the first.
    m_bonus = static_cast<int32_t>(std::trunc(percent / 100.0f * static_cast<float>(data.award)));
    if (childOf(element, "score")) {
        auto* score = new cAnimatedText(0, element, "score");
        score->setValue(data.score, true);
        addObject(score);
    }
    if (childOf(element, "award")) {
        m_awardText = new cAnimatedText(0, element, "award");
        m_awardText->setValue(m_award, true);
        addObject(m_awardText);
    }
    const char* tags[2] = {"btnfacebook", "btntwitter"};
    for (int network = 0; network < 2; ++network) {
        const Engine::iXML* tag = childOf(element, tags[network]);
        if (!tag)
            continue;
        m_buttons[network] = new guiButtonEx(kFacebook + network, element, tags[network]);
        m_buttons[network]->setCaptionText(Engine::cWString(static_cast<long>(m_bonus)), 0);
        m_texts[network] =
            Engine::cString(fillText(shareBody(tag), {{'d', Engine::cWString(static_cast<long>(data.score))}}));
        addObject(m_buttons[network]);
    }
    const char* icons[3] = {"first", "second", "third"};
    // Places count from 1 and the icon names from 0, so place 2 shows "second". Other places get
    // no icon.
    if (data.place >= 1 && data.place <= 3) {
        const Engine::iXML* placeIcon = childOf(element, "place_icon");
        if (childOf(placeIcon, icons[data.place - 1]))
            addObject(new guiImage(kPlaceIcon, placeIcon, icons[data.place - 1]));
    }
}

cTournamentWin::~cTournamentWin()
{
    // A newer dialog may have registered itself already; its entry must stay.
    if (s_current == this)
        s_current = nullptr;
}

void cTournamentWin::onFacebookPosted(uint32_t posted)
{
    // This result carries no token and goes to whichever win dialog is current. The pending flag
    // in onShared drops it if that dialog has no Facebook share running.
    if (s_current)
        s_current->onShared(0, posted != 0);
}

void cTournamentWin::onShared(int network, bool success)
{
    if (network < 0 || network > 1 || !m_pending[network])
        return;   // no share of this dialog is under way
    // Cleared on failure too: a repeated result for the same share is then ignored, and a new
    // click can start another try.
    m_pending[network] = false;
    if (!success || m_paid[network])
        return;
    m_paid[network] = true;
    // m_award is the total on display. Only the bonus is credited below, not the award itself.
    m_award += m_bonus;
    if (m_awardText)
        m_awardText->setValue(m_award, false);
    if (m_buttons[network])
        m_buttons[network]->m_enabled = false;
    Platform::log("(II) tournament win: share %d paid %d stars", network, m_bonus);
    cGameState::addStars(m_bonus);
    if (cApp::m_gameState)
        cApp::m_gameState->save();
}

void cTournamentWin::postStory()
{
    if (cApp::m_gameState) {
        // The previous time is read first because the stories manager needs it, and the new time
        // overwrites it below.
        const int32_t last = cGameState::getInt("last_story_post_time", 0);
        if (cApp::m_storiesManager)
            cApp::m_storiesManager->post(Engine::cFacebookStoriesManager::STORY, static_cast<uint32_t>(last),
                                         {{"type", "earn"}});
        cGameState::setInt("last_story_post_time", static_cast<int32_t>(Engine::getPackedLocalTime()));
    }
    if (g_report_system)
        g_report_system->logEventWithParameters("post_story", "type", "earn", nullptr);
}

bool cTournamentWin::processInput(float frameTime)
{
    cDialog::processInput(frameTime);
    switch (m_result) {
    case 0:
        return false;
    case kFacebook:
        if (!m_paid[0]) {
            // Set before the call, so that a result arriving during the call is still accepted.
            m_pending[0] = true;
            postSimpleMessage("Brick Guard", m_texts[0].c_str(), &cTournamentWin::onFacebookPosted);
        }
        return false;
    case kTwitter:
        if (!m_paid[1]) {
            m_pending[1] = true;
            // The token is copied because the dialog may be destroyed before the tweet ends.
            // Comparing it keeps a late result away from a newer dialog.
            const uint64_t token = m_token;
            tweetMessage(m_texts[1].c_str(), [token](int sent) {
                if (s_current && s_current->m_token == token)
                    s_current->onShared(1, sent == 1);
            });
        }
        return false;
    default:
        postStory();
        show(false);
        return true;
    }
}
