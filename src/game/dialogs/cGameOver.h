#pragma once
// The mission-lost dialog ("game/game_over.xml", in a co-operative game
// "game/game_over_cooperation.xml"): the mission number (100), main menu
// (101), mission list (102) and, when the layout has them, the full restore
// for stars (103) and the partial restore for a watched video (104). The
// owner installs a callback with a user word per button and decides what a
// restore costs and does.

#include "system/dialogs/cDialog.h"

#include <memory>

class cGameOver : public cDialog {
public:
    static constexpr const char* kFileName = "game/game_over.xml";
    static constexpr const char* kCooperationFileName = "game/game_over_cooperation.xml";
    static constexpr const char* kNoInternetFile = "common/internet_is_not_available.xml";
    enum eId { kMissionNumber = 100, kMainMenu = 101, kMissionList = 102, kFullRestore = 103, kPartialRestore = 104 };

    cGameOver();
    ~cGameOver() override;

    void setOnMainMenu(ButtonCallback callback, void* data) { set(0, callback, data); }
    void setOnMissionList(ButtonCallback callback, void* data) { set(1, callback, data); }
    void setOnFullRestore(ButtonCallback callback, void* data) { set(2, callback, data); }
    void setOnPartialRestore(ButtonCallback callback, void* data) { set(3, callback, data); }

    // Shown, or its no-internet popup is open.
    bool isActive() const { return m_shown || m_popup != nullptr; }
    cDialog* popup() const { return m_popup.get(); }

    void draw() override;
    // True when a control fired; the popup alone takes the input while open.
    bool processInput(float frameTime) override;
    // Only the visible flag (the widgets are not told); showing asks for an
    // advertisement, sets the mission number and in co-op disables 1.
    void show(bool visible) override;

private:
    void set(int index, ButtonCallback callback, void* data)
    {
        m_callbacks[index] = callback;
        m_data[index] = data;
    }

    ButtonCallback m_callbacks[4] = {nullptr, nullptr, nullptr, nullptr};
    void* m_data[4] = {nullptr, nullptr, nullptr, nullptr};
    std::unique_ptr<cDialog> m_popup;
};
