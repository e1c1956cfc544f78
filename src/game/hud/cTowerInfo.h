#pragma once
// The panel beside a tapped tower (or the one in hand): its range circle in
// the good or wrong colour and the buttons to upgrade, repair, sell or
// resurrect it. It reports the pressed button; the towers manager acts.

#include "cVector2.h"

#include <array>
#include <cstdint>
#include <memory>

class cPanZoom;
class cPriceButton;
class cTowerBase;
class cUpgradeButton;
class cWorld;
class gfxSprite;
class guiManager;

class cTowerInfo {
public:
    static constexpr const char* kLayoutFile = "game/towerinfo.xml";
    static constexpr float kInputDelay = 0.3f;
    // Row mask bits.
    enum : uint8_t { Row3 = 1, Row1 = 2, Row2 = 4, Row5 = 8, Row4 = 16 };
    enum eButton { Repair = 8, Sell = 9, Resurrect = 10 };

    cTowerInfo(cWorld* world, cPanZoom* camera);
    virtual ~cTowerInfo();
    cTowerInfo(const cTowerInfo&) = delete;
    cTowerInfo& operator=(const cTowerInfo&) = delete;

    void setTower(cTowerBase* tower);
    cTowerBase* getTower() const { return m_tower; }
    // The id of a pressed button, else 0.
    int update(float dt, bool& touchTaken);
    void drawRange();
    void drawButtons(const bool& ownSide);
    // The good or wrong colour for the shown tower where it stands.
    uint32_t rangeColor() const;
    void setRepairGlow(bool on);
    void setUpgradeGlow(bool on);

    uint8_t getRowMask() const { return m_rowMask; }
    float getInputDelay() const { return m_inputDelay; }
    uint32_t getGoodColor() const { return m_goodColor; }
    uint32_t getWrongColor() const { return m_wrongColor; }
    // Row r (1 to 5), column 0 money or 1 stars; null when absent.
    cUpgradeButton* getUpgradeButton(int row, int column) const;
    cPriceButton* getRepairButton() const { return m_repair; }
    cPriceButton* getSellButton() const { return m_sell; }
    cPriceButton* getResurrectButton() const { return m_resurrect; }
    // Where the buttons were put by the last drawButtons.
    const Engine::cVector2& getPanelPoint() const { return m_panelPoint; }

private:
    // The rows' state for the shown tower, for drawButtons.
    void showUpgradeRows();

    cTowerBase* m_tower = nullptr;
    cWorld* m_world = nullptr;
    cPanZoom* m_camera = nullptr;
    std::array<std::array<cUpgradeButton*, 2>, 5> m_upgrade{};
    cPriceButton* m_repair = nullptr;
    cPriceButton* m_sell = nullptr;
    cPriceButton* m_resurrect = nullptr;
    float m_diameter = 1.0f;
    float m_inputDelay = 0.0f;
    uint32_t m_goodColor = 0xFFFFFFFFu;
    uint32_t m_wrongColor = 0xFFFFFFFFu;
    std::unique_ptr<gfxSprite> m_range;
    float m_border[4] = {0, 0, 0, 0};
    std::unique_ptr<guiManager> m_gui;
    uint8_t m_rowMask = 0;
    Engine::cVector2 m_panelPoint{0, 0};
};
