#pragma once
// The free-star offers of "shop/freestars.xml": the offer wall, rating the
// game, liking the game's page, a Facebook post, a tweet, telling a friend
// and subscribing by mail, a video advertisement and the tournament. An
// offer is done when its int profile flag is set (mostly by the action
// outside this dialog); while the dialog is open a flag that becomes set
// pays the offer once and the dialog rebuilds without it. The widgets are
// built at every show and freed at every hide.

#include "system/dialogs/cDialog.h"

#include <map>
#include <memory>
#include <string>

class cAnimatedText;
class guiButtonEx;
class guiList;
namespace Engine { class iXML; }

class cFreeStars : public cDialog {
public:
    static constexpr const char* kFileName = "shop/freestars.xml";
    static constexpr const char* kMessageFile = "common/internet_is_not_available.xml";
    enum : int { ID_VIDEO = 101, ID_FIRST_OFFER = 102 };

    struct sAction;
    using Handler = void (*)(cFreeStars& dialog, sAction& offer);

    struct sAction {
        // The reward this dialog pays (0 for offers paid elsewhere).
        int stars = 0;
        Handler handler = nullptr;
        // The int profile flag that marks the offer done; empty: never done.
        std::string flagKey;
        // Owned by the offer list; null while the offer is not shown.
        guiButtonEx* button = nullptr;
        // The tweet offer's translated text and link.
        std::string message;
        std::string url;
    };

    cFreeStars();
    // Ends a pending video request.
    ~cFreeStars() override;

    void draw() override;
    // True when the dialog closed itself.
    bool processInput(float frameTime) override;
    void show(bool visible) override;

    // The "stars" of the first offer whose "action" is the keyword (ASCII
    // case ignored); 0 when there is none or no file.
    static int getOfferStars(const char* keyword);
    // getOfferStars("subscribe").
    static int rewardSubscription();

    // The no-network notice; it takes the input while it exists.
    void showMessage();
    // Shows the video advertisement; its dismissal (ad state 5) pays the
    // video offer once while this request is pending. A load (0) or a
    // failure (2) after the request ends it unpaid.
    void requestVideo();

    bool isLoaded() const { return m_built; }
    bool isVideoPending() const { return m_videoPending; }
    const std::map<int, sAction>& offers() const { return m_offers; }
    guiList* offerList() const { return m_list; }
    cDialog* messageDialog() const { return m_message.get(); }
    cAnimatedText* balanceText() const { return m_balance; }

private:
    void load();
    void unload();
    // Builds the offer of child i of "get_buttons".
    void buildOffer(const Engine::iXML* element, int index);
    void onAdState(int state, void* user);
    void endVideoRequest();

    cAnimatedText* m_balance = nullptr;
    guiList* m_list = nullptr;
    std::map<int, sAction> m_offers;
    std::unique_ptr<cDialog> m_message;
    bool m_built = false;
    bool m_videoPending = false;
    bool m_attached = false;
};
