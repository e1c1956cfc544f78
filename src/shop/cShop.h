#pragma once
// Screen mode 4, the shop of "shop/shop.xml", drawn over the screen it was
// opened from: the tower-research pages and the supplies page with their
// page buttons, the back and continue buttons, the buy-stars button with the
// banner of a running bonus action, the free-stars button and, from a
// level, the offer of a pack action on top.

#include "shell/cResourceLoader.h"
#include "game/dialogs/cBuyStarsButton.h"
#include "system/dialogs/cDialog.h"

#include "cString.h"

#include <memory>

class cPageTower;
class cPaymentGroupDialog;
class cXmlHolder;
class gfxSprite;
class guiButtonEx;

class cShop : public cDialog, public cResourceLoader {
public:
    static constexpr const char* kFileName = "shop/shop.xml";
    static constexpr int kTowerPageCount = 4;
    static constexpr int kSuppliesPage = 4;

    enum eId {
        ID_BACK = 1,
        ID_CONTINUE = 2,
        ID_TOWER_A = 3,
        ID_PACKS = 7,
        ID_BUY_STARS = 8,
        ID_FREE_STARS = 9,
    };

    // Checks the layout; a missing one is logged and the shop has no widgets.
    cShop();
    ~cShop() override;

    void draw() override;
    // True when the shop closes (back or continue).
    bool processInput(float frameTime) override;
    void show(bool visible) override;
    void precache() override;
    void release() override;
    int loadStep() override;

    bool isBuilt() const { return m_built; }
    cPageTower* getPages() const { return m_pages.get(); }
    cPaymentGroupDialog* getOfferDialog() const { return m_offerDialog.get(); }
    cBuyStarsButton* getBuyStarsButton() const { return m_buyStarsButton; }

    // Screen mode it was opened from (2 selection, 3 level), the continue
    // button, and whether closing goes back into the level.
    int m_returnMode = 1;
    bool m_showContinue = false;
    bool m_resumeLevel = false;

private:
    void build();
    // The buy-stars button's group and first caption for the running actions.
    void refreshBanner();

    std::unique_ptr<cXmlHolder> m_layout;
    bool m_built = false;
    std::unique_ptr<gfxSprite> m_background;
    std::unique_ptr<cPageTower> m_pages;
    std::unique_ptr<cPaymentGroupDialog> m_offerDialog;
    // The buy-stars button of the layout (its look follows the actions).
    cBuyStarsButton* m_buyStarsButton = nullptr;
    Engine::cWString m_buyStarsCaption;
};
