#pragma once
// Screen mode 5, the options dialog of "options/options.xml", drawn over the
// screen it was opened from: the music and sound sliders, the profile
// backup dialog, the credits, the support and tell-a-friend mails,
// Facebook, Twitter, restoring purchases, the device id and the version.

#include "shell/cResourceLoader.h"
#include "system/dialogs/cDialog.h"

#include <memory>

class cCredits;
class cXmlHolder;
class cProfileDialog;
class guiSlider;
namespace Engine { class iXML; }

class cOptions : public cDialog, public cResourceLoader {
public:
    static constexpr const char* kFileName = "options/options.xml";
    static constexpr const char* kPopupFile = "common/internet_is_not_available.xml";
    // Seconds between two polls of the sliders.
    static constexpr float kPollInterval = 0.2f;

    enum eId {
        ID_CLOSE = 1,
        ID_MUSIC = 100,
        ID_SOUND = 101,
        ID_PROFILE = 102,
        ID_FULLSCREEN = 103,
        ID_TWITTER = 104,
        ID_FACEBOOK = 105,
        ID_SUPPORT = 106,
        ID_TELLAFRIEND = 107,
        ID_CREDITS = 108,
        ID_USERID = 110,
        ID_RESTORE = 111,
        ID_VERSION = 112,
    };

    cOptions();
    ~cOptions() override;

    void draw() override;
    // True when the options should close.
    bool processInput(float frameTime) override;
    void precache() override;
    void release() override;
    int loadStep() override;

    // The resume file goes, the profile is reset, "ads_disabled" follows the edition.
    static void resetProgress();

    bool isBuilt() const { return m_built; }
    float musicValue() const { return m_musicValue; }
    float soundValue() const { return m_soundValue; }
    guiSlider* musicSlider() const { return m_musicSlider; }
    guiSlider* soundSlider() const { return m_soundSlider; }
    cProfileDialog* profileDialog() const { return m_profileDialog.get(); }
    cDialog* popup() const { return m_popup.get(); }
    cCredits* credits() const { return m_credits.get(); }

    bool m_fromLevel = false;
    int m_returnMode = 1;

private:
    void build();
    void pollSliders();
    // Acts on a clicked widget; true for the close button.
    bool onClicked(int id);
    void showPopup();

    std::unique_ptr<cXmlHolder> m_layout;
    bool m_built = false;
    float m_pollTimer = 0.0f;
    float m_musicValue = 50.0f;
    float m_soundValue = 50.0f;
    guiSlider* m_musicSlider = nullptr;
    guiSlider* m_soundSlider = nullptr;
    std::unique_ptr<cProfileDialog> m_profileDialog;
    std::unique_ptr<cDialog> m_popup;
    std::unique_ptr<cCredits> m_credits;
};
