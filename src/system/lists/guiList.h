#pragma once
// A scrolling list: item widgets placed one after another along one axis
// inside a clipped area, scrolled by a slider that the finger drags or
// flicks, by arrow buttons that repeat while held, and by begin and end
// buttons. The owner builds the items and reads the selected index and the
// last clicked id after the list's update.

#include "system/widgets/guiObject.h"

#include "cRect.h"
#include "cVector2.h"

#include <functional>
#include <memory>
#include <vector>

namespace Engine { class iXML; }

class guiImage;
class guiManager;
class guiSlider;

class guiList : public guiObject {
public:
    // Ids of the control widgets.
    enum : int { ID_LEFT_BTN = 1, ID_RIGHT_BTN = 2, ID_BEGIN_BTN = 3, ID_END_BTN = 4, ID_SLIDER = 5 };

    // Whether the first widget goes before the second.
    using Comparator = std::function<bool(guiObject*, guiObject*)>;

    guiList(int id, const Engine::iXML* element);
    ~guiList() override;

    void draw() override;
    int update(float frameTime) override;
    void setOffset(const Engine::cVector2& offset) override;
    Engine::cVector2 getPosition() override { return m_position; }
    void setPosition(const Engine::cVector2& position) override;
    unsigned int getAnchor() override { return m_anchor; }
    void setAnchor(unsigned int anchor) override;
    bool getAnchorRelativeParent() override { return m_anchorRelativeParent; }
    void setAnchorRelativeParent(bool relative) override { m_anchorRelativeParent = relative; }
    void reloadTextures() override {}

    // Ownership passes to the list; the item's current position is its base.
    void addItem(guiObject* item);
    // Removes and deletes that item; nothing when it is not an item.
    void removeItem(guiObject* item);
    // Deletes every item.
    void clear();
    guiObject* getObject(int id);
    // Null for an index outside the items.
    guiObject* getItem(int index);
    // Re-orders the items (base positions keep their order), then layout.
    void sort(const Comparator& goesFirst);
    // One more than the largest item id, at least 1.
    int getFreeId();
    // Places the items, both widget lists and the clip rectangle.
    void layout();

    size_t getItemCount() const { return m_items.size(); }
    int getSelectedIndex() const { return m_selected; }
    void setSelectedIndex(int index) { m_selected = index; }
    int getLastClickedId() const { return m_lastClicked; }
    float getScrollPosition() const { return m_scroll; }
    guiSlider* getSlider() const { return m_slider; }
    guiManager& getControls() { return *m_controls; }
    const Engine::cRect& getClipRect() const { return m_clipRect; }
    const Engine::cVector2& getExtents() const { return m_extents; }
    unsigned int getItemOffset() const { return m_itemOffset; }
    bool isVertical() const { return m_vertical; }

protected:
    // The slider's range and visibility from the item count, then layout.
    void updateRange();
    // The slider value the end button scrolls to: n - e / k.
    float endValue() const;
    // The visible length along the list's axis.
    float visibleLength() const { return m_vertical ? m_extents.y : m_extents.x; }
    void drawSelection();
    void scrollTo(float value);

    static void onLeftPress(guiObject* button);
    static void onRightPress(guiObject* button);
    static void onArrowRelease(guiObject* button);
    static void onBeginRelease(guiObject* button);
    static void onEndRelease(guiObject* button);
    void arrowPressed(guiObject* button, float step);

    std::vector<Engine::cVector2> m_basePositions;
    int m_topScissors = 0;
    int m_bottomScissors = 0;
    int m_leftScissors = 0;
    int m_rightScissors = 0;
    std::unique_ptr<guiImage> m_selectionImage;
    Engine::cVector2 m_extents;
    Engine::cVector2 m_position;
    Engine::cRect m_clipRect;
    bool m_anchorRelativeParent = false;
    unsigned int m_anchor = 0;
    std::vector<guiObject*> m_items;
    std::unique_ptr<guiManager> m_controls;
    std::unique_ptr<guiManager> m_itemWidgets;
    guiSlider* m_slider = nullptr;
    float m_scroll = 0.0f;
    int m_selected = -1;
    int m_lastClicked = 0;
    bool m_selectionImageBefore = false;
    unsigned int m_itemOffset = 0;
    bool m_vertical = false;
    // Where the widget lists were placed by the last layout (anchored
    // position plus offset).
    Engine::cVector2 m_origin;
};
