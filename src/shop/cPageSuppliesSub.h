#pragma once
// The shop's supplies page: one supply button per entry of "bonuses" with
// its packs (text, star price, amount), the selection mark on the selected
// supply and the buy flow. A locked supply is sold as its unlock: its price
// is "price_unlock_now" and it grants its starting value.

#include "cString.h"
#include "cVector2.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

namespace Engine { class iXML; }

class cSuppliesButton;
class gfxSprite;
class guiManager;

class cPageSuppliesSub {
public:
    static constexpr const char* kPageElement = "page_bonus";
    static constexpr int kBackgroundId = 1;
    static constexpr int kFirstButtonId = 3;

    struct sSuppliesIconInfo {
        Engine::cWString description;
        Engine::cWString title;
        Engine::cVector2 selectionPos;
        // -1 for an unknown "id" text.
        int32_t type = -1;
        std::vector<Engine::cWString> packTexts;
        std::vector<int32_t> prices;
        std::vector<int32_t> packAmounts;
        int32_t packCount = 0;
    };

    // Whether the "supply" action's item list holds a text (its contains by
    // default; a test may put its own).
    static std::function<bool(const char*)> s_supplyActionContains;

    // From the page element ("page_bonus" of "shop/shop.xml"), moved by the position.
    cPageSuppliesSub(const Engine::iXML* page, const Engine::cVector2& position);
    ~cPageSuppliesSub();
    cPageSuppliesSub(const cPageSuppliesSub&) = delete;
    cPageSuppliesSub& operator=(const cPageSuppliesSub&) = delete;

    // Selects "shop_opened_bonus", shows or hides the widgets and, when
    // activated, refreshes the buttons (which may unlock a supply now).
    void setActive(bool active);
    bool isActive() const { return m_active; }
    void draw();
    // 1 when a supply was selected.
    int update(float frameTime);
    // Buys the first (or second) pack of the selected supply for stars; 1
    // when bought, 0 when the stars do not suffice.
    int buy(bool second);
    int32_t getPrice(int pack) const;
    int32_t getPackAmount(int pack) const;
    Engine::cWString getPackText(int pack) const;
    void setPosition(const Engine::cVector2& position);
    const Engine::cVector2& getPosition() const { return m_position; }
    Engine::cWString getTitle() const;
    Engine::cWString getDescription() const;

    int32_t getSelected() const { return m_selected; }
    int32_t getButtonCount() const { return m_buttonCount; }
    cSuppliesButton* getButton(int index) const;
    const sSuppliesIconInfo* getInfo(int index) const;

    // Values above 999 as thousands and "K", others in decimal.
    static Engine::cWString countText(int32_t count);

private:
    const sSuppliesIconInfo* selectedInfo() const { return getInfo(m_selected); }
    void refreshButtons();
    // The action's percent when it runs and lists both the sign and the name.
    static int actionPercent(const char* sign, int type);

    bool m_active = false;
    int32_t m_buttonCount = 0;
    int32_t m_selected = 0;
    std::unique_ptr<guiManager> m_widgets;
    std::unique_ptr<gfxSprite> m_selection;
    std::unique_ptr<gfxSprite> m_selectionPage;
    std::unique_ptr<gfxSprite> m_icon;
    std::vector<sSuppliesIconInfo> m_infos;
    std::vector<cSuppliesButton*> m_buttons;
    Engine::cVector2 m_position;
};
