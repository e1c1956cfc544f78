/*
 * Runs the mission-won dialog as a small state machine driven by processInput. The owner calls
 * fill, which stores the results, rewinds to stage 0 and prepares the post texts; each frame then
 * starts or polls one count until stage 4 unlocks the dialog's own buttons. A touch during the
 * count-up jumps to stage 4. A rewarded video attaches the dialog to the ad delegate's state
 * signal, and m_videoPending marks that link as live until the request ends. The dialog owns its
 * count effects, its bonus line and its no-internet popup, and updates or draws them itself.
 */
#include "cNextMission.h"

#include "shell/GameHelpers.h"
#include "shell/cApp.h"
#include "state/cGameState.h"
#include "DialogText.h"
#include "options/cProfileDialog.h"
#include "online/cFacebookStoriesManager.h"
#include "store/cBonusActions.h"
#include "store/cMay9BonusAction.h"
#include "system/XmlChild.h"
#include "system/widgets/cAnimatedText.h"
#include "system/particles/cEmitter.h"
#include "system/particles/cExplodingManager.h"
#include "system/cGameSoundManager.h"
#include "system/cXmlHolder.h"
#include "system/buttons/guiButtonEx.h"
#include "system/widgets/guiImage.h"
#include "system/widgets/guiManager.h"

#include "Conversions.h"
#include "DateTime.h"
#include "FacebookDelegate.h"
#include "TwitterDelegate.h"
#include "cMoPubDelegate.h"
#include "iReportSystem.h"
#include "iStringManager.h"
#include "iXML.h"

namespace {

// Both tables and the values array in runStage share one order. Index i belongs to label id 113 +
// 2i and count id 114 + 2i, so "spended" at index 2 has ids 117 and 118.
const char* const kLabels[4] = {"killed", "builded", "spended", "saved"};
const char* const kCounts[4] = {"killed_count", "builded_count", "spended_count", "saved_count"};

// Without a string manager the key itself comes back, so callers still get a usable text.
std::string translated(const std::string& key)
{
    Engine::cWString wide{Engine::cString(key)};
    if (Engine::iStringManager* strings = Engine::iStringManager::m_this)
        wide = strings->translate(wide);
    return Engine::cString(wide);
}

void playSound(const char* name)
{
    if (cApp::m_gameSounds)
        cApp::m_gameSounds->play(Engine::cString(name));
}

} // namespace

cNextMission::cNextMission()
{
    // Set before the document is opened, so the video handler is in place even when loading fails.
    m_onVideo = &cNextMission::runVideo;
    m_videoData = this;
    const cXmlHolder document{Engine::cString(kFileName)};
    if (!document)
        return;
    const Engine::iXML* root = document.get();
    load(root);
    if (childOf(root, "btnmainmenu"))
        addObject(new guiButtonEx(kMainMenu, root, "btnmainmenu"));
    if (childOf(root, "btnmissionselector"))
        addObject(new guiButtonEx(kMissionList, root, "btnmissionselector"));
    if (const Engine::iXML* video = childOf(root, "btn_ads_for_star")) {
        // The reward comes from the button's own element; onAdState credits this amount. Without
        // the button it stays 0.
        m_videoStars << video->getAttribute("onviewbonus");
        addObject(new guiButtonEx(kVideo, root, "btn_ads_for_star"));
    }
    if (const Engine::iXML* facebook = childOf(root, "btnfacebook")) {
        m_facebookButton = new guiButtonEx(kFacebook, root, "btnfacebook");
        addObject(m_facebookButton);
        if (const Engine::iXML* message = childOf(facebook, "message")) {
            m_facebookUrl = Engine::cString(message->getAttribute("url"));
            // The format is translated once here; fill prints the results into it for each
            // mission.
            m_facebookFormat = translated(Engine::cString(message->getAttribute("body")));
        }
    }
    if (const Engine::iXML* twitter = childOf(root, "btntwitter")) {
        m_twitterButton = new guiButtonEx(kTwitter, root, "btntwitter");
        addObject(m_twitterButton);
        if (const Engine::iXML* message = childOf(twitter, "message"))
            m_twitterFormat = translated(Engine::cString(message->getAttribute("body")));
    }
    const char* const medals[3] = {"award_bronse", "award_silver", "award_gold"};
    for (int i = 0; i < 3; ++i)
        if (childOf(root, medals[i]))
            addObject(new guiImage(kBronze + i, root, medals[i]));
    // Returns null for a tag the layout lacks, which is why the stored pointers are tested before
    // use.
    const auto animated = [&](int id, const char* tag) -> cAnimatedText* {
        if (!childOf(root, tag))
            return nullptr;
        auto* text = new cAnimatedText(id, root, tag);
        addObject(text);
        return text;
    };
    m_missionNumberText = animated(kMissionNumber, "mission_number");
    m_missionScoreText = animated(kMissionScore, "score_mission");
    m_worldScoreText = animated(kWorldScore, "score_world");
    m_starsText = animated(kStars, "stars_mission");
    if (childOf(root, "bonus_text")) {
        // Kept out of the widget list, so the base does not draw it with the rest; draw shows it
        // only when showsBonusLine agrees, and its offset has to be set by hand.
        m_bonusText = std::make_unique<guiText>(kBonusText, root, "bonus_text");
        m_bonusText->setOffset(m_position);
    }
    if (const Engine::iXML* statistic = childOf(root, "statistic")) {
        for (int i = 0; i < 4; ++i) {
            if (childOf(statistic, kLabels[i]))
                addObject(new guiText(kFirstStatistic + 2 * i, statistic, kLabels[i]));
            if (childOf(statistic, kCounts[i])) {
                m_counts[i] = new cAnimatedText(kFirstStatistic + 2 * i + 1, statistic, kCounts[i]);
                addObject(m_counts[i]);
            }
        }
    }
    reset();
}

// The ad signal holds a pointer to this dialog, so the link is cut before anything is torn down.
cNextMission::~cNextMission()
{
    endVideoRequest();
    m_effects.clear();
    m_bonusText.reset();
    m_popup.reset();
}

// Puts the dialog back before its first count: statistics hidden, numbers at 0, old effects
// dropped. The mission number is left alone because fill sets it directly afterwards.
void cNextMission::reset()
{
    m_stage = 0;
    // Cleared so that stage 0 counts as not started; a kept label could make runStage skip the
    // start of a count in the next run.
    m_lastStartedLabel = 0;
    if (m_widgets)
        for (int id = kFirstStatistic; id <= kFirstStatistic + 7; ++id)
            m_widgets->setVisible(id, false);
    for (cAnimatedText* text : {m_counts[0], m_counts[1], m_counts[2], m_counts[3], m_missionScoreText,
                                m_worldScoreText, m_starsText})
        if (text)
            text->setValue(0, true);
    m_effects.clear();
}

void cNextMission::fill(int award, const sResults& results)
{
    // A request left open by the last fill credits nothing any more.
    endVideoRequest();
    reset();
    m_results = results;
    if (m_missionNumberText)
        m_missionNumberText->setValue(results.missionNumber, true);
    // The scores and stars run up from the 0 that reset has just set, while the mission number
    // above appears at once.
    if (m_missionScoreText)
        m_missionScoreText->setValue(results.missionScore, false);
    if (m_worldScoreText)
        m_worldScoreText->setValue(results.worldScore, false);
    if (m_starsText)
        m_starsText->setValue(results.stars, false);
    // Shows at most one medal: award 3 matches i = 1, id 108, silver. An award outside 2 to 4
    // hides all three.
    if (m_widgets)
        for (int i = 0; i < 3; ++i)
            m_widgets->setVisible(kBronze + i, award == 2 + i);
    const std::string world = translated(results.worldName);
    // The "dsdd" types must match the arguments in order: mission number, world name, mission
    // score, world score. A translated format has to take them in the same order.
    m_facebookMessage = dialog_text::print("cNextMission post", m_facebookFormat, "dsdd", results.missionNumber,
                                           world.c_str(), results.missionScore, results.worldScore);
    m_twitterMessage = dialog_text::print("cNextMission tweet", m_twitterFormat, "dsdd", results.missionNumber,
                                          world.c_str(), results.missionScore, results.worldScore);
}

// Called every frame for the current stage. The first call reveals the label and count and starts
// the number; later calls only ask whether it has finished.
bool cNextMission::runStage(int s)
{
    cAnimatedText* count = m_counts[s];
    // A count missing from the layout is done at once, so the sequence cannot stall on it.
    if (!count)
        return true;
    const int label = kFirstStatistic + 2 * s;
    // The label id tells whether this stage has already started. When a touch skips from stage 1
    // with label 115 running, that count goes on undisturbed and only 117 and 119 are started.
    if (label != m_lastStartedLabel) {
        m_lastStartedLabel = label;
        m_widgets->setVisible(label, true);
        m_widgets->setVisible(label + 1, true);
        const int values[4] = {m_results.killed, m_results.built, m_results.spent, m_results.saved};
        count->setValue(values[s], false);
        playSound(kCountSound);
        if (cApp::m_particles) {
            Engine::cVector2 at;
            count->getTextPosition(at);
            // The text position is relative to the widget, so its offset is added to place the
            // effect over the number.
            at.x += count->getOffset().x;
            at.y += count->getOffset().y;
            if (cEmitter* effect = cApp::m_particles->createEmitter(kCountEffect, &at))
                m_effects.emplace_back(effect);
        }
    }
    return count->isFinished();
}

// Both the normal end of the count-up and a skip come through here, so the final sound and the
// backup request happen once per run.
void cNextMission::finishCounting()
{
    playSound(kFinalSound);
    m_stage = kDoneStage;
    // Only asks for the upload; the stored score follows the confirmed save.
    cProfileDialog::backupIfScoreRose();
}

void cNextMission::openPopup()
{
    m_popup = std::make_unique<cDialog>(kNoInternetFile);
    m_popup->show(true);
}

void cNextMission::postStory()
{
    if (!cApp::m_gameState)
        return;
    // The time of the last story goes to the stories manager with the request, and 0 stands for no
    // story so far.
    const int last = cGameState::getInt("last_story_post_time", 0);
    const bool posted = cApp::m_storiesManager &&
                        cApp::m_storiesManager->post(Engine::cFacebookStoriesManager::STORY,
                                                     static_cast<uint32_t>(last), {{"type", "earn"}});
    // The gate counts from the last story really posted.
    if (posted)
        cGameState::setInt("last_story_post_time", static_cast<int32_t>(Engine::getPackedLocalTime()));
    if (g_report_system)
        g_report_system->logEventWithParameters("post_story", "type", "earn", nullptr);
}

bool cNextMission::processInput(float frameTime)
{
    // The popup is modal: while it is open the dialog's buttons and effects stand still. No
    // count-up is held back by it, since openPopup is reached only at stage 4.
    if (m_popup) {
        if (m_popup->processInput(frameTime))
            m_popup.reset();
        return m_result != 0;
    }
    if (!m_loaded || !m_shown)
        return cDialog::processInput(frameTime);

    // The count effects are the dialog's own: they run while it is shown.
    for (auto it = m_effects.begin(); it != m_effects.end();)
        it = (*it)->update(frameTime) ? it + 1 : m_effects.erase(it);

    cMoPubDelegate* ads = cMoPubDelegate::m_this;
    // Refreshed every frame ahead of the base's input, so the button follows the ad's current
    // state. A credited video keeps it off.
    m_widgets->setEnabled(kVideo, !m_videoWatched && ads && ads->m_state == cMoPubDelegate::STATE_LOADED);

    const bool skip = cApp::pollTouch(0);
    if (skip && m_stage < kDoneStage) {
        // Starts the remaining counts together without waiting for them; they go on running after
        // the stage is already 4.
        for (int s = m_stage; s < kDoneStage; ++s)
            runStage(s);
        finishCounting();
        // The touch that passed the count-up does not press a button as well.
        cApp::consumeTouch(0);
    } else if (m_stage < kDoneStage && runStage(m_stage)) {
        // Stage 3 ends through finishCounting instead of the increment, as reaching 4 also needs
        // the final sound and the backup request.
        if (m_stage == kDoneStage - 1)
            finishCounting();
        else
            ++m_stage;
    }

    // The base runs at every stage so that results 1 and 2 work during the count-up. The dialog's
    // own ids are ignored by the switch until stage 4, though the call still returns true for
    // them.
    const bool fired = cDialog::processInput(frameTime);
    const int id = m_result;
    if (!fired)
        return false;
    if (m_stage == kDoneStage) {
        switch (id) {
        case kMainMenu:
            if (m_onMainMenu) {
                reportEvent("tap_mainmenu_in_nextmission_win");
                m_onMainMenu(m_mainMenuData);
            }
            break;
        case kMissionList:
            if (m_onMissionList) {
                reportEvent("tap_missions_in_nextmission_win");
                m_onMissionList(m_missionListData);
            }
            break;
        case kFacebook:
            if (isNetworkReachable()) {
                reportEvent("tap_facebook_post_in_nextmission_win");
                postMessageWithUrl("Brick Guard", m_facebookMessage.c_str(), m_facebookUrl.c_str(), nullptr);
            } else {
                openPopup();
            }
            break;
        case kTwitter:
            if (isNetworkReachable()) {
                reportEvent("tap_twitter_post_in_nextmission_win");
                tweetMessageWithUrl(m_twitterMessage.c_str(), nullptr, nullptr);
            } else {
                openPopup();
            }
            break;
        case kVideo:
            if (m_onVideo) {
                reportEvent("tap_view_ads_for_stars");
                m_onVideo(m_videoData);
                m_widgets->setEnabled(kVideo, false);
            }
            break;
        default:
            break;
        }
    }
    // The base's results close at any stage, the list and menu only at the end.
    const bool closes = id == 1 || id == 2 || (m_stage == kDoneStage && (id == kMainMenu || id == kMissionList));
    // Post, tweet and video leave the dialog open. The owner's callback has already run by this
    // point, and the story goes out before the dialog is hidden.
    if (closes) {
        postStory();
        show(false);
    }
    return true;
}

void cNextMission::runVideo(void* data)
{
    auto* self = static_cast<cNextMission*>(data);
    cMoPubDelegate* ads = cMoPubDelegate::m_this;
    if (!self || !ads)
        return;
    // Attached and marked pending before the ad is shown, so a state change raised during
    // showMoPub itself is not missed.
    ads->m_stateChanged.attach(self, &cNextMission::onAdState);
    self->m_videoPending = true;
    ads->showMoPub();
}

// Callers use it without checking for an open request: fill, the destructor and the ending ad
// states all come here.
void cNextMission::endVideoRequest()
{
    m_videoPending = false;
    if (cMoPubDelegate* ads = cMoPubDelegate::m_this)
        ads->m_stateChanged.detach(this, &cNextMission::onAdState);
}

void cNextMission::onAdState(int state, void*)
{
    // A state that arrives with no open request credits nothing and only drops the link.
    if (!m_videoPending) {
        endVideoRequest();
        return;
    }
    if (state == cMoPubDelegate::STATE_LOADING || state == cMoPubDelegate::STATE_FAILED) {
        // The advertisement did not appear: this request is over.
        endVideoRequest();
        return;
    }
    // Other states, such as the ad being on screen, leave the request open for the dismissal to
    // come.
    if (state != cMoPubDelegate::STATE_DISMISSED)
        return;
    // Closed before the credit, so a second dismissal adds nothing and the state changes from
    // loadAd below do not reach this dialog.
    endVideoRequest();
    // Shows the mission's stars plus the reward, for example 3 won and 2 for the video give 5.
    // m_results keeps the 3.
    if (m_starsText)
        m_starsText->setValue(m_videoStars + m_results.stars, true);
    if (!cApp::m_gameState)
        return;
    cGameState::addStars(m_videoStars);
    cGameState::setInt("watch_video_count", cGameState::getInt("watch_video_count", 0) + 1);
    m_videoWatched = true;
    if (cMoPubDelegate* ads = cMoPubDelegate::m_this)
        ads->loadAd();
}

bool cNextMission::showsBonusLine() const
{
    if (!m_shown || !m_bonusText || !cApp::m_gameState)
        return false;
    auto* may9 = dynamic_cast<cMay9BonusAction*>(findBonusAction("may9"));
    // The line appears only while the action is active and its bonus world is the one last played.
    return may9 && may9->isActive() && may9->getBonusWorld() == cApp::m_gameState->m_lastWorld;
}

// The order sets the layers: effects over the dialog, the popup over both, and the bonus line on
// top.
void cNextMission::draw()
{
    cDialog::draw();
    if (m_shown)
        for (const auto& effect : m_effects)
            effect->draw(-1);
    if (m_popup)
        m_popup->draw();
    if (showsBonusLine()) {
        // Set again for each draw because the line is not a managed widget and would otherwise
        // stay where the dialog stood at construction.
        m_bonusText->setOffset(m_position);
        m_bonusText->draw();
    }
}

void cNextMission::show(bool visible)
{
    cDialog::show(visible);
    if (!visible) {
        cApp::hideBanner();
        return;
    }
    cApp::showBanner();
    // Button 1 is restart; mode 2 switches it off here as the pause menu does with its own. This
    // is repeated on each showing.
    if (m_widgets && cApp::m_gameState && cApp::m_gameState->m_gameMode == 2)
        m_widgets->setEnabled(1, false);
}
