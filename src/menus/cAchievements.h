#pragma once
// The achievements page of the main menu: one row per notification kind that
// counts as an achievement, greyed while it is not completed; and the small
// awards dialog of the platform's game service.

#include "system/dialogs/cDialog.h"
#include "system/widgets/guiObject.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace Engine {
class iXML;
}
class guiList;

// One row: the item's image, title and message.
class cAchievement : public guiObject {
public:
    static constexpr uint32_t kGreyImage = 0x7dffffffu;
    static constexpr uint32_t kGreyTitle = 0x7dc8c8c8u;
    static constexpr uint32_t kGreyMessage = 0x7da0a0a0u;

    cAchievement(int id, const Engine::iXML* item, unsigned rowWidth, bool completed);
    ~cAchievement() override;

    void draw() override;
    int update(float frameTime) override;
    void setOffset(const Engine::cVector2& offset) override;
    Engine::cVector2 getPosition() override { return m_position; }
    void setPosition(const Engine::cVector2& position) override;
    void reloadTextures() override {}

    // Image, title, message.
    const std::vector<std::unique_ptr<guiObject>>& parts() const { return m_parts; }

private:
    Engine::cVector2 m_position;
    std::vector<std::unique_ptr<guiObject>> m_parts;
};

class cAchievements : public cDialog {
public:
    static constexpr const char* kFileName = "mainmenu/achievements.xml";

    cAchievements();
    // The back request closes it (cleared): 1; else the dialog's input.
    bool processInput(float frameTime) override;

    // Kinds listed for the configured worlds.
    static uint32_t visibleKinds();
    // Kinds whose achievement is completed.
    static uint32_t completedKinds();
    guiList* list() const { return m_list; }

private:
    void fill();
    guiList* m_list = nullptr;
};

// The game-service buttons stay hidden while nothing makes the service
// available; the side buttons close it.
class cAwards : public cDialog {
public:
    static constexpr const char* kFileName = "mainmenu/awards.xml";
    enum { ID_LOGIN = 100, ID_NAME = 101, ID_ACHIEVEMENTS = 102, ID_LEADERBOARDS = 103 };

    cAwards();
    bool processInput(float frameTime) override;
    void show(bool visible) override;

private:
    void refreshButtons();
    bool m_loggedIn = false;
    int m_available = 0;
};
