#pragma once
// The shop's page container: four tower-research pages and the supplies
// page, with the shared information panel (title, descriptions, the buy
// buttons with their prices, the star balance and the rank stars) refreshed
// for the selected node or supply.

#include "cShopPage.h"

#include "cString.h"
#include "cVector2.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class cAnimatedText;
class cPageSuppliesSub;
class cPageTowerSub;
class cPriceButton;
class cTowerStars;
class guiManager;
class guiText;
namespace Engine { class iXML; }

class cPageTower : public cShopPage {
public:
    enum eId { ID_BUY = 1, ID_BUY_SECOND = 2 };
    static constexpr uint32_t kPriceActionColor = 0xff00ff00u;
    static constexpr uint32_t kPriceColor = 0xffffffffu;
    static constexpr int kTowerThreshold = 45;
    static constexpr int kSuppliesThreshold = 100;
    static constexpr unsigned kBuyTip = 2;
    static constexpr int kBuyTutorial = 4;
    static constexpr int kAllResearchedNotification = 11;

    // "page_towers" of the shop layout, placed at the dialog position.
    cPageTower(const Engine::iXML* pageTowers, const Engine::cVector2& offset);
    ~cPageTower() override;

    // The container is always active.
    void setActive(bool active, bool immediately) override
    {
        (void)active;
        (void)immediately;
    }
    void draw() override;
    int update(float frameTime) override;

    // A tower page index or the supplies page (the tower page count); any
    // other index selects page 0.
    void selectPage(unsigned index, bool immediately);
    void setPosition(const Engine::cVector2& offset);

    void refreshTowerPanel();
    void refreshSuppliesPanel();

    bool m_needsStars = false;
    unsigned getCurrentPage() const { return m_currentPage; }
    bool onSuppliesPage() const { return m_currentPage == m_towerPages.size(); }
    size_t getTowerPageCount() const { return m_towerPages.size(); }
    cPageTowerSub* getTowerPage(size_t index) const;
    cPriceButton* getBuyButton() const { return m_buyButton; }
    cPriceButton* getBuySecondButton() const { return m_buySecondButton; }
    cTowerStars* getStars() const { return m_infoStars; }
    cPageSuppliesSub* getSuppliesPage() const { return m_suppliesPage.get(); }
    cAnimatedText* getMoneyText() const { return m_infoMoney; }
    guiText* getText(const char* tag) const;
    // The supply the panel shows (the supplies page's selection).
    int m_selectedSupply = 0;

private:
    struct sText {
        const char* tag;
        guiText* widget;
    };
    void setTextVisible(const char* tag, bool visible);
    void setTextValue(const char* tag, const Engine::cWString& text);

    unsigned m_currentPage = 0;
    cAnimatedText* m_infoMoney = nullptr;
    std::vector<sText> m_texts;
    cPriceButton* m_buySecondButton = nullptr;
    cTowerStars* m_infoStars = nullptr;
    cPriceButton* m_buyButton = nullptr;
    std::unique_ptr<guiManager> m_widgets;
    std::string m_suppliesUnavailableFormat;
    std::string m_unlockSuppliesFormat;
    std::string m_unlockSuppliesOne; // its form for a price of one star
    // The supplies page of "page_bonus" (null when the layout has none).
    std::unique_ptr<cPageSuppliesSub> m_suppliesPage;
    std::vector<std::unique_ptr<cPageTowerSub>> m_towerPages;
};

// printf of a supplies text with whole-number arguments, sized to fit; a
// format whose conversions do not match the arguments (count or kind) is
// returned as is with a "(WW)" line.
std::string formatSuppliesText(const std::string& format, const std::vector<long>& values);
