#pragma once
// The survival entry view of the map screen: the "survival_selector"
// element of the map layout with its start button. The tournament pages
// come with the survival mode; until then a tap on start begins the game.

#include "system/buttons/guiButtonEx.h"
#include "system/widgets/guiManager.h"
#include "system/XmlChild.h"

#include <memory>

class cSurvivalSelector {
public:
    static constexpr int kStartButton = 1;

    explicit cSurvivalSelector(const Engine::iXML* layout) : m_layout(layout) {}

    void show()
    {
        m_widgets = std::make_unique<guiManager>();
        const Engine::iXML* element = childOf(m_layout, "survival_selector");
        if (childOf(element, "btnstart"))
            m_widgets->addObject(new guiButtonEx(kStartButton, element, "btnstart"));
    }
    void hide() { m_widgets.reset(); }
    void draw()
    {
        if (m_widgets)
            m_widgets->draw();
    }
    // 1 when a survival game starts.
    int processInput(float frameTime)
    {
        return m_widgets && m_widgets->processInput(frameTime) == kStartButton ? 1 : 0;
    }
    bool isShown() const { return m_widgets != nullptr; }
    // Refreshes the visible view after a resource reload (nothing to refresh yet).
    static void onResourcesUpdated() {}
    // The tournament manager's news: nothing shows it yet.
    static void refresh() {}
    static void refreshFriendsList() {}
    static void setCountdown(float seconds) { (void)seconds; }

private:
    const Engine::iXML* m_layout = nullptr;
    std::unique_ptr<guiManager> m_widgets;
};
