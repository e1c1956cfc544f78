#pragma once
// The notification banner: a queue of notification kinds, each shown at most
// once, and the banner that slides in, waits and slides out for the first of
// them. Kinds 0 to 31 have a bit in the shown mask; kinds tied to an
// achievement are remembered through its completion.

#include "cString.h"
#include "cVector2.h"
#include "system/cXmlHolder.h"
#include "system/widgets/guiObject.h"

#include <cstdint>
#include <deque>
#include <memory>

namespace Engine {
class iXML;
}
class cNotificationControl;
class gfxSprite;
class guiManager;

// A banner of variable width: left piece, middle piece repeated, right piece.
class cNotificationBack : public guiObject {
public:
    cNotificationBack(int id, const Engine::iXML* element);
    ~cNotificationBack() override;

    void draw() override;
    Engine::cVector2 getPosition() override { return m_position; }
    void setPosition(const Engine::cVector2& position) override { m_position = position; }
    void reloadTextures() override;
    // Middle count so that the banner covers the width; 0 when the pieces
    // already cover it or the middle piece has no width.
    void setWidth(int width);
    int middleCount() const { return m_middleCount; }

private:
    int m_middleCount = 1;
    std::unique_ptr<gfxSprite> m_left;
    std::unique_ptr<gfxSprite> m_middle;
    std::unique_ptr<gfxSprite> m_right;
    Engine::cVector2 m_position;
};

class cNotification {
public:
    static constexpr const char* kFileName = "common/notifications.xml";
    // Kinds the shell queues.
    static constexpr int kAllShown = 15;
    // The stories manager's post type of an achievement.
    static constexpr int kStoryAchievement = 1;
    static constexpr int kTournamentNotice = 26;
    static constexpr int kSiblingEdition = 29;
    // Every bit but 24 and 25 (those kinds have no item).
    static constexpr uint32_t kAllShownMask = 0xfcffffffu;
    enum eState { STATE_IDLE = 0, STATE_IN = 1, STATE_WAIT = 2, STATE_OUT = 3 };

    struct sNotificationSettings {
        int kind = 0;
        // Not owned by the queue (unless it came with a text, below).
        cNotificationControl* control = nullptr;
        bool silent = false;
        Engine::cWString text;
        std::shared_ptr<cNotificationControl> owned;
    };

    cNotification();
    ~cNotification();
    cNotification(const cNotification&) = delete;
    cNotification& operator=(const cNotification&) = delete;

    // The item index of a kind (kinds 24 and 25 have none: -1).
    static int itemIndex(int kind);
    // The layout document and the item element of a kind in it (null when
    // missing); the document is read again for each use, as the resource
    // manager may purge it before the game state goes.
    struct sItem {
        std::unique_ptr<cXmlHolder> document;
        const Engine::iXML* element = nullptr;
    };
    static sItem item(int kind);

    // Shown mask from the profile (migrated into the achievements) or from them.
    void load();
    void reloadShownMask() { load(); }
    // Shown kinds persist through their achievements only.
    void save() {}

    // Queues a kind once (a silent show neither marks nor saves).
    void show(int kind, cNotificationControl* control, bool silent);
    void show(int kind) { show(kind, nullptr, false); }
    // A repeatable notice (silent) whose message reads that text.
    void show(int kind, const Engine::cWString& text);
    // A repeatable notice (silent) with a control the queue entry owns.
    void show(int kind, std::shared_ptr<cNotificationControl> owned);

    void update(float dt);
    void draw();
    bool isIdle() const { return m_queue.empty() && m_state == STATE_IDLE; }
    // Empties the queue; the queued controls get no call.
    void clear() { m_queue.clear(); }

    bool isShown(int kind) const;
    // Sets the bit and stores the mask in the profile (moved into the
    // achievements by the next load).
    void markShown(int kind);
    uint32_t shownMask() const { return m_shownMask; }

    // The queued kinds and texts in arrival order.
    std::deque<int> queue() const;
    std::deque<Engine::cWString> texts() const;
    const std::deque<sNotificationSettings>& entries() const { return m_queue; }

    int state() const { return m_state; }
    const Engine::cVector2& position() const { return m_position; }
    const Engine::cVector2& target() const { return m_target; }
    const Engine::cVector2& start() const { return m_start; }
    int currentKind() const { return m_currentKind; }
    cNotificationBack* background() const { return m_background; }
    guiManager* widgets() const { return m_widgets.get(); }
    cNotificationControl* control() const { return m_control; }

private:
    // The mask the all-shown test compares: bits of kinds the configured
    // worlds cannot show are added.
    uint32_t availableShownMask(uint32_t mask) const;
    void setBit(int kind);
    void completeAchievement(int kind);
    // The kind's achievement story through the stories manager.
    void postAchievement(int kind);
    static int amountOf(const Engine::iXML* item);
    void placeWidgets();
    void startNext();

    uint32_t m_shownMask = 0;
    int m_state = STATE_IDLE;
    float m_waitLeft = 0;
    float m_idleTime = 2;
    Engine::cVector2 m_speed;
    Engine::cVector2 m_start;
    Engine::cVector2 m_target;
    Engine::cVector2 m_position;
    std::unique_ptr<guiManager> m_widgets;
    std::deque<sNotificationSettings> m_queue;
    cNotificationBack* m_background = nullptr;
    cNotificationControl* m_control = nullptr;
    std::shared_ptr<cNotificationControl> m_ownedControl;
    int m_currentKind = -1;
};
