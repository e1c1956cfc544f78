#pragma once
// The star-buying dialog of "shop/buystars.xml": one row per star package
// with its store price and its stars (a running promotion's bonus as
// base+bonus, what the purchase dispatcher credits), the star balance, the
// leading promotion's badge and remaining time. It buys a package through
// the purchase service and reports the purchase once it was credited. The
// widgets are built at every show and freed at every hide.

#include "cTransactionDelegate.h"
#include "system/dialogs/cDialog.h"

#include "cString.h"

#include <map>
#include <memory>
#include <string>
#include <vector>

class cAnimatedText;
class guiList;

class cBuyStars : public cDialog, public cTransactionDelegate {
public:
    static constexpr const char* kFileName = "shop/buystars.xml";
    enum : int {
        ID_CLOSE = 1,
        ID_BALANCE = 100,
        ID_BONUS_ICON = 101,
        ID_INFO_BUY = 102,
        ID_INFO_BUY_BONUS = 103,
        ID_INFO_BONUS = 104,
        ID_SMS = 105,
        ID_FIRST_PACKAGE = 106,
        ID_LAST_PACKAGE = 125,
        ID_BONUS_TIME = 126,
        ID_BADGE = 127,
    };

    cBuyStars();
    ~cBuyStars() override;

    void draw() override;
    // True when the dialog closed itself or an SMS purchase was asked for.
    bool processInput(float frameTime) override;
    void show(bool visible) override;
    int onTransaction(const std::string& product, int state, int amount) override;

    // The stars a row shows: the price list's amount without promotion and,
    // when the promotion scales it, "+" and what it adds; the layout's stars
    // for a key the price list does not know.
    static Engine::cWString formatStarsText(int stars, const std::string& key);
    // The layout element name of the leading promotion's badge; empty: none.
    static std::string badgeName();
    // Asks the store for the SMS product; true when the request went out
    // or was refused by the store (0 when payments are off).
    bool buyBySms();
    void updateBonusTime();
    void reportPurchase(const std::string& product);

    bool isReady() const { return m_ready; }
    bool isLoaded() const { return m_loaded; }
    const std::vector<std::string>& productKeys() const { return m_productKeys; }
    cDialog* messageDialog() const { return m_message.get(); }
    guiList* packageList() const { return m_packageList; }
    guiList* tapeList() const { return m_tapeList; }
    // A widget of the dialog or of the package list.
    guiObject* findWidget(int id);

private:
    void load();
    void openMessage(const char* path);

    bool m_usesList = false;
    bool m_ready = true;
    guiList* m_packageList = nullptr;
    guiList* m_tapeList = nullptr;
    std::map<std::string, int> m_starsByKey;
    std::vector<std::string> m_productKeys;
    std::unique_ptr<cDialog> m_message;
    cAnimatedText* m_balance = nullptr;
    cAnimatedText* m_bonusTime = nullptr;
    std::string m_smsKey;
};
