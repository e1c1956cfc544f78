/*
 * Runs the options dialog from loading to closing. loadStep() builds the widgets once the
 * resources are ready; processInput() then gives each frame to an open child dialog or, with none
 * open, polls the sliders and passes clicks to onClicked(). release() drops what the build made
 * and saves the game state. Slider positions run from 0 to 100, while the stored settings and the
 * sound manager work with a hundredth of that. A true result from processInput() means that the
 * options should close.
 */
#include "cOptions.h"

#include "shell/GameHelpers.h"
#include "shell/AppGlue.h"
#include "Platform.h"
#include "shell/cApp.h"
#include "menus/cCredits.h"
#include "state/cGameState.h"
#include "cInAppPurchase.h"
#include "state/cResumeGame.h"
#include "iResourceManager.h"
#include "iXML.h"
#include "cProfileDialog.h"
#include "FacebookDelegate.h"
#include "TwitterDelegate.h"
#include "social/cSocialButtons.h"
#include "sound/cSoundManager.h"
#include "system/XmlChild.h"
#include "system/cXmlHolder.h"
#include "system/buttons/guiButtonEx.h"
#include "system/buttons/guiCheckBox.h"
#include "system/widgets/guiManager.h"
#include "system/lists/guiSlider.h"
#include "system/widgets/guiText.h"

#include <cmath>
#include <string>

// Opens the layout only to log a failure early; this holder dies with the constructor, and build()
// opens its own.
cOptions::cOptions()
{
    if (!Engine::iResourceManager::m_this)
        return;
    const cXmlHolder layout{Engine::cString(kFileName)};
    if (!layout)
        Platform::log("(EE) Can't open %s", kFileName);
}

// Defaulted here because the unique_ptr members point to types the header only forward-declares;
// they must be complete where they are deleted.
cOptions::~cOptions() = default;

void cOptions::precache()
{
    const char* files[] = {kFileName};
    precacheFiles(files, 1);
}

int cOptions::loadStep()
{
    // build() reads saved settings, so nothing loads before a game state exists.
    if (!cApp::m_gameState)
        return 0;
    const int result = cResourceLoader::loadStep();
    // The list of saved profiles is asked for once per opening, by the
    // profile dialog that the build makes.
    if (result == 1 && !m_built)
        build();
    return result;
}

void cOptions::build()
{
    // The layout is fetched again for each opening: a release drops it.
    m_layout = std::make_unique<cXmlHolder>(Engine::cString(kFileName));
    const Engine::iXML* layout = m_layout->get();
    // Leaving here keeps m_built false, so a later loadStep() that gets 1 tries the build again.
    if (!layout)
        return;
    load(layout);
    Engine::cSoundManager* sound = Engine::cSoundManager::m_this;
    // The live volume wins over the saved setting, and 0.5 is the default. A volume of 0.35 gives
    // position 35. Both values also serve as the baseline for pollSliders(), so a freshly opened
    // dialog has no change to apply.
    m_musicValue = (sound ? sound->getMusicVolume() : cGameState::getFloat("Music", 0.5f)) * 100.0f;
    m_soundValue = (sound ? sound->getSoundVolume() : cGameState::getFloat("Sound", 0.5f)) * 100.0f;
    // Gives null when the layout lacks the tag, which pollSliders() accepts. The returned pointer
    // is a plain reference to a widget handed to m_widgets, so it must not be used after
    // release().
    auto slider = [&](int id, const char* tag, float value) -> guiSlider* {
        if (!childOf(layout, tag))
            return nullptr;
        auto* widget = new guiSlider(id, layout, tag);
        widget->setRange(0, 100);
        widget->setValue(value);
        m_widgets->addObject(widget);
        return widget;
    };
    m_musicSlider = slider(ID_MUSIC, "slidermusic", m_musicValue);
    m_soundSlider = slider(ID_SOUND, "slidersound", m_soundValue);
    if (childOf(layout, "btnuserid")) {
        auto* button = new guiButtonEx(ID_USERID, layout, "btnuserid");
        button->setCaptionText(Engine::cWString(Platform::getDeviceId()), 0);
        m_widgets->addObject(button);
    }
    auto button = [&](guiObject* widget) { m_widgets->addObject(widget); };
    button(new guiButtonEx(ID_PROFILE, layout, "btnprofile"));
    if (childOf(layout, "chkfullscreen"))
        button(new guiCheckBox(ID_FULLSCREEN, layout, "chkfullscreen"));
    button(new cMailButton(ID_SUPPORT, layout, "btnsupport", 3));
    button(new guiButtonEx(ID_CREDITS, layout, "btncredits"));
    button(new cMailButton(ID_TELLAFRIEND, layout, "btntellafriend", 2));
    button(new guiButtonEx(ID_RESTORE, layout, "btnrestorepayments"));
    if (childOf(layout, "btnfacebook"))
        button(new cFacebookButton(ID_FACEBOOK, layout, "btnfacebook"));
    if (childOf(layout, "btntwitter"))
        button(new cTwitterButton(ID_TWITTER, layout, "btntwitter"));
    if (childOf(layout, "gameversion")) {
        auto* version = new guiText(ID_VERSION, layout, "gameversion");
        std::string text;
        getAppVersion(text, 0);
        version->setText(Engine::cWString(Engine::cString(text.c_str())));
        m_widgets->addObject(version);
    }
    // Game mode 2 disables these six buttons; the sliders and the profile button are left as they
    // are.
    if (cApp::m_gameState && cApp::m_gameState->m_gameMode == 2)
        for (int id : {ID_TWITTER, ID_FACEBOOK, ID_SUPPORT, ID_TELLAFRIEND, ID_CREDITS, ID_RESTORE})
            m_widgets->setEnabled(id, false);
    if (!m_profileDialog)
        m_profileDialog = std::make_unique<cProfileDialog>();
    m_widgets->setOffset(m_position);
    m_credits = std::make_unique<cCredits>();
    // A timer at zero makes the first frame that reaches the polling code poll at once.
    m_pollTimer = 0.0f;
    m_built = true;
    show(true);
}

void cOptions::release()
{
    cResourceLoader::release();
    show(false);
    // The raw widget pointers below are nulled together with the manager, so that a later poll or
    // click cannot follow them to widgets that are gone.
    m_widgets.reset();
    m_leftButton = nullptr;
    m_rightButton = nullptr;
    cDialog::m_loaded = false;
    m_musicSlider = nullptr;
    m_soundSlider = nullptr;
    m_popup.reset();
    m_credits.reset();
    m_profileDialog.reset();
    m_layout.reset();
    m_built = false;
    // pollSliders() only sets the volume values in the game state; this save is where the options
    // write them out.
    if (cApp::m_gameState)
        cApp::m_gameState->save();
}

void cOptions::draw()
{
    cDialog::draw();
    if (!cDialog::m_loaded || !m_shown)
        return;
    if (m_profileDialog)
        m_profileDialog->draw();
    if (m_credits)
        m_credits->draw();
    // The popup comes last and so lies on top; processInput() asks the children in the reverse
    // order.
    if (m_popup)
        m_popup->draw();
}

void cOptions::showPopup()
{
    // Replaces an earlier popup, if there is one. Until it reports that it is done, processInput()
    // feeds nothing else.
    m_popup = std::make_unique<cDialog>(kPopupFile);
    m_popup->show(true);
}

void cOptions::pollSliders()
{
    // The caller's applied value is taken by reference, so each slider keeps its own baseline
    // between polls.
    auto poll = [](guiSlider* slider, float& applied, const char* key, bool music) {
        if (!slider)
            return;
        const float value = slider->getValue();
        // Moves of one step or less are ignored and leave the baseline alone, so slow drags add
        // up: from 50, a value of 50.8 does nothing, but 51.5 is applied as volume 0.515.
        if (std::fabs(value - applied) <= 1.0f)
            return;
        applied = value;
        const float volume = value / 100.0f;
        // Stored before the sound manager is looked up, so the choice is kept even when there is
        // no sound.
        cGameState::setFloat(key, volume);
        Engine::cSoundManager* sound = Engine::cSoundManager::m_this;
        if (!sound)
            return;
        if (music) {
            sound->setMusicVolume(volume);
        } else if (volume >= 0.0f && volume <= 1.0f) {
            sound->setSoundVolume(volume);
        } else {
            Platform::log("Assert Message('%s') at %s:%d", "(0.0f<=volume) && (volume<=1.0f)", __FILE__, __LINE__);
        }
    };
    poll(m_musicSlider, m_musicValue, "Music", true);
    poll(m_soundSlider, m_soundValue, "Sound", false);
}

bool cOptions::processInput(float frameTime)
{
    if (m_popup) {
        if (m_popup->processInput(frameTime))
            m_popup.reset();
        // The frame that closes the popup ends here too, so the same tap cannot also hit an
        // options widget.
        return false;
    }
    if (m_credits && m_credits->isShown()) {
        m_credits->processInput(frameTime);
        return false;
    }
    if (m_profileDialog && m_profileDialog->isShown()) {
        if (m_profileDialog->processInput(frameTime)) {
            m_profileDialog->show(false);
            // The dialog answers true with result 1 after a profile was requested or the progress
            // reset, and the options then close as well. Its own close button only hides it and
            // the options stay open.
            if (m_profileDialog->getResult() == 1)
                return true;
        }
        return false;
    }
    m_pollTimer -= frameTime;
    if (m_pollTimer <= 0.0f) {
        // Restarts from the full interval instead of adding to the remainder, so a long frame
        // causes one poll, not several.
        m_pollTimer = kPollInterval;
        pollSliders();
    }
    if (!cDialog::processInput(frameTime))
        return false;
    return onClicked(m_result);
}

// Only the close button gives true. Sliders need no case because pollSliders() reads them.
bool cOptions::onClicked(int id)
{
    switch (id) {
    case ID_CLOSE:
        reportEvent("tap_close_in_options");
        return true;
    case ID_PROFILE:
        reportEvent("tap_restart_in_options");
        if (m_profileDialog)
            m_profileDialog->show(true);
        break;
    case ID_FULLSCREEN:
        // This platform cannot switch to full screen: the box snaps back.
        if (auto* box = dynamic_cast<guiCheckBox*>(getObject(ID_FULLSCREEN)))
            box->setState(1);
        break;
    case ID_TWITTER:
        if (isNetworkReachable())
            cApp::hideBanner();
        else
            showPopup();
        reportEvent("tap_options_twitter");
        break;
    case ID_FACEBOOK:
        if (isNetworkReachable()) {
            cApp::hideBanner();
            if (g_facebook_component)
                g_facebook_component->login(0, nullptr);
        } else {
            showPopup();
        }
        reportEvent("tap_options_facebook");
        break;
    case ID_SUPPORT:
        cApp::hideBanner();
        reportEvent("tap_support_in_options");
        break;
    case ID_TELLAFRIEND:
        cApp::hideBanner();
        reportEvent("tap_tellafriend_in_options");
        break;
    case ID_CREDITS:
        reportEvent("tap_about_in_mainmenu");
        if (m_credits)
            m_credits->show(true);
        break;
    case ID_USERID:
        // Copies the same id that build() put on the button as its caption.
        Platform::copyToPasteboard(Platform::getDeviceId());
        break;
    case ID_RESTORE:
        reportEvent("tap_restorepurchases_in_options");
        if (g_in_app_purchase)
            g_in_app_purchase->restorePurchases();
        break;
    default:
        break;
    }
    return false;
}

// Also called by the profile dialog once the reset is confirmed. The resume file is deleted even
// without a game state.
void cOptions::resetProgress()
{
    deleteResumeGame();
    if (cApp::m_gameState) {
        cApp::m_gameState->resetProfile();
        // Written after the reset so that it stands whatever the reset did: 0 for the lite
        // edition, 1 otherwise.
        cGameState::setInt("ads_disabled", cApp::m_gameState->m_lite ? 0 : 1);
    }
}
