#pragma once
// One tower-research page of the shop: the upgrade tree of a tower kind as
// level buttons (ids 3, 4, ... in pre-order of the tree) over a fading
// background. Buying the next shop level of the selected node spends stars;
// rank 3 unlocks the node's children.

#include "cString.h"
#include "cVector2.h"

#include <cstdint>
#include <memory>
#include <vector>

class cNode;
class cTowerLevelButton;
class guiManager;
class guiObject;
namespace Engine { class iXML; }

class cPageTowerSub {
public:
    static constexpr int kFirstButtonId = 3;
    // The highest level a node can reach in the shop.
    static constexpr int32_t kMaxLevel = 9999;

    // A child of "pages"; kind is the tower kind and the child's index.
    cPageTowerSub(const Engine::iXML* page, int kind, const Engine::cVector2& offset);
    ~cPageTowerSub();
    cPageTowerSub(const cPageTowerSub&) = delete;
    cPageTowerSub& operator=(const cPageTowerSub&) = delete;

    void setActive(bool active, bool immediately);
    void draw();
    // 1 when a level button fired (it becomes the only selected one).
    int update(float frameTime);
    void setPosition(const Engine::cVector2& offset);

    // 1 bought, 0 not enough stars.
    int buySelected();
    // True for no node; else the node's stored level is 3 or more and both
    // subtrees are fully researched.
    bool isFullyResearched(const cNode* node) const;

    cNode* getSelectedNode() const;
    cTowerLevelButton* getSelectedButton() const;
    const Engine::cWString& getSelectedTitle() const;
    const Engine::cWString& getSelectedDescription(int level) const;
    const Engine::cWString& getSelectedEndlessDescription() const;

    int getKind() const { return m_kind; }
    bool isActive() const { return m_active; }
    int getButtonCount() const { return static_cast<int>(m_buttons.size()); }
    int getSelected() const { return m_selected; }
    cTowerLevelButton* getButton(int index) const;
    cNode* getRoot() const { return m_root; }

    // The node's shop price of that level, less the running "research"
    // action's percent when its items hold the kind's index (0 below 1).
    static int32_t priceFor(const cNode* node, int level, int kind);
    // The stored level of button index of kind: root 1 and others -1 when
    // absent or negative, at most kMaxLevel.
    static int32_t storedLevel(int kind, int index);
    static void storeLevel(int kind, int index, int32_t level);
    // "A" to "D" for kinds 0 to 3.
    static const char* kindLetter(int kind);

private:
    int indexOf(const cNode* node) const;
    void addButtons(const Engine::iXML* towers, cNode* node);

    std::unique_ptr<guiManager> m_widgets;
    std::vector<guiObject*> m_fadingImages;
    std::vector<cTowerLevelButton*> m_buttons;
    cNode* m_root = nullptr;
    int m_kind = 0;
    bool m_active = false;
    int m_selected = 0;
};
