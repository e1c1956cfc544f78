/*
 * Builds a scrolling list from XML and keeps one number, the scroll position counted in items, in
 * step between the slider and the widgets. The slider holds the clamped value: arrows, begin and
 * end write to it through scrollTo, and update copies it into m_scroll after the controls have
 * processed their input. Adding, removing, sorting, scrolling and moving all end in layout, which
 * derives item positions, origin and clip rectangle from stored values. m_items, m_basePositions
 * and m_itemWidgets cover the same items and must grow and shrink together.
 */
#include "guiList.h"
#include "system/XmlChild.h"

#include "system/drawing/gfxRenderer.h"
#include "system/buttons/guiButtonEx.h"
#include "system/widgets/guiImage.h"
#include "system/widgets/guiManager.h"
#include "system/buttons/guiScrollButton.h"
#include "guiSlider.h"

#include "shell/cApp.h"
#include "Conversions.h"
#include "Platform.h"
#include "iXML.h"

#include <algorithm>
#include <climits>
#include <cmath>

namespace {

int readInt(const Engine::iXML* element, const char* name, int value)
{
    value << element->getAttribute(name);
    return value;
}

} // namespace

// Extents and item offset have to be read before the slider's touch rectangle and the closing
// updateRange use them. m_slider is a plain pointer to a widget held by m_controls.
guiList::guiList(int id, const Engine::iXML* element)
    : guiObject(id), m_controls(std::make_unique<guiManager>()), m_itemWidgets(std::make_unique<guiManager>())
{
    if (!element) {
        Platform::log("(WW:guiList::guiList) xml == nullptr");
        updateRange();
        return;
    }
    m_depth << element->getAttribute("deep");
    m_selectionImageBefore = readInt(element, "selection_image_before", 0) != 0;
    m_vertical = readInt(element, "vertical", 0) != 0;
    m_extents << element->getAttribute("extents");
    m_itemOffset << element->getAttribute("item_offset");
    m_topScissors = readInt(element, "top_scissors_offset", 0);
    m_bottomScissors = readInt(element, "bottom_scissors_offset", 0);
    m_leftScissors = readInt(element, "left_scissors_offset", 0);
    m_rightScissors = readInt(element, "right_scissors_offset", 0);
    m_anchor << element->getAttribute("anchor");
    m_position << element->getAttribute("position");
    if (m_itemOffset == 0)
        Platform::log("(EE:guiList::guiList) item_offset 0 refused: the list does not scroll");

    if (const Engine::iXML* sliderElement = childOf(element, "slider")) {
        if (const Engine::iXML* background = childOf(sliderElement, "bg"))
            m_controls->addObject(new guiImage(0, background));
        m_slider = new guiSlider(ID_SLIDER, element, "slider");
        m_controls->addObject(m_slider);
        // Drags start only over the list's clipped area (relative to its origin).
        m_slider->setTouchRect(Engine::cRect(Engine::cPoint(-m_leftScissors, -m_topScissors),
                                             m_leftScissors + static_cast<int32_t>(m_extents.x) + m_rightScissors,
                                             m_topScissors + static_cast<int32_t>(m_extents.y) + m_bottomScissors));
    } else {
        Platform::log("(WW:guiList::guiList) no 'slider' element: the list does not scroll");
    }

    const struct {
        const char* tag;
        int id;
        guiListener press;
    } arrows[] = {{"left_btn", ID_LEFT_BTN, &guiList::onLeftPress}, {"right_btn", ID_RIGHT_BTN, &guiList::onRightPress}};
    for (const auto& arrow : arrows) {
        if (const Engine::iXML* child = childOf(element, arrow.tag)) {
            auto* button = new guiScrollButton(arrow.id, child);
            button->addActionListener("press", arrow.press, this);
            button->addActionListener("release", &guiList::onArrowRelease, this);
            m_controls->addObject(button);
        }
    }
    const struct {
        const char* tag;
        int id;
        guiListener release;
    } ends[] = {{"begin_btn", ID_BEGIN_BTN, &guiList::onBeginRelease}, {"end_btn", ID_END_BTN, &guiList::onEndRelease}};
    for (const auto& end : ends) {
        if (const Engine::iXML* child = childOf(element, end.tag)) {
            auto* button = new guiButtonEx(end.id, child);
            button->addActionListener("release", end.release, this);
            m_controls->addObject(button);
        }
    }
    if (childOf(element, "selected_item"))
        m_selectionImage = std::make_unique<guiImage>(0, element, "selected_item");

    updateRange();
}

guiList::~guiList() = default;

void guiList::draw()
{
    // The anchored origin depends on the screen size, so a resize is laid out before anything is
    // drawn.
    if (screenChanged)
        layout();
    gfxRenderer* renderer = gfxRenderer::getInstance();
    // Whatever is already queued has to go out before the scissor changes, or it would be clipped
    // to the list; the second flush does the same for the items before the scissor is lifted.
    renderer->flush();
    renderer->setScissor(&m_clipRect);
    if (m_selectionImageBefore)
        drawSelection();
    for (guiObject* item : m_items)
        if (item->m_id >= 0)
            item->draw();
    if (!m_selectionImageBefore)
        drawSelection();
    renderer->flush();
    renderer->setScissor(nullptr);
    // Background, slider and buttons show and hide together with the slider.
    if (m_slider && m_slider->isVisible())
        m_controls->draw();
}

void guiList::drawSelection()
{
    if (!m_selectionImage || m_selected < 0)
        return;
    // Placed from the same origin as the items, so it covers the selected one.
    Engine::cVector2 offset = m_origin;
    // The same shift as in layout, without the base position: with 50 units per item, selection 3
    // and scroll 1.5 it is 50 * 1.5 - 1 = 74.
    const float along = static_cast<float>(m_itemOffset) * (static_cast<float>(m_selected) - m_scroll) - 1.0f;
    if (m_vertical)
        offset.y += along;
    else
        offset.x += along;
    m_selectionImage->setOffset(offset);
    m_selectionImage->draw();
}

int guiList::update(float frameTime)
{
    m_controls->processInput(frameTime);

    // The id of an item clicked in this frame; 0 when the items did not run.
    m_lastClicked = 0;
    Engine::cVector2 point;
    const bool down = cApp::pollTouch(0, &point);
    // Items scrolled out of the clip rectangle still have positions on the screen, so a finger
    // held there must not reach them. With the finger up they run wherever the last point was.
    if (!down || m_clipRect.isInside(point))
        m_lastClicked = m_itemWidgets->processInput(frameTime);

    // A click that arrives while the slider has not settled leaves the selection alone. When
    // several items share the id, the first of them is selected.
    const bool settled = !m_slider || m_slider->isSettled();
    if (settled && m_lastClicked != 0) {
        auto it = std::find_if(m_items.begin(), m_items.end(),
                               [this](const guiObject* item) { return item->m_id == m_lastClicked; });
        if (it != m_items.end())
            m_selected = static_cast<int>(it - m_items.begin());
    }

    if (m_slider && m_slider->getValue() != m_scroll) {
        m_scroll = m_slider->getValue();
        layout();
    }
    return m_id;
}

void guiList::setOffset(const Engine::cVector2& offset)
{
    guiObject::setOffset(offset);
    layout();
}

void guiList::setPosition(const Engine::cVector2& position)
{
    m_position = position;
    layout();
}

void guiList::setAnchor(unsigned int anchor)
{
    m_anchor = anchor;
    layout();
}

void guiList::addItem(guiObject* item)
{
    if (!item || std::find(m_items.begin(), m_items.end(), item) != m_items.end())
        return;
    m_itemWidgets->addObject(item);
    m_items.push_back(item);
    // The base is stored before layout overwrites the item's position with the scrolled one;
    // reading it back later would add the shift twice.
    m_basePositions.push_back(item->getPosition());
    updateRange();
}

void guiList::removeItem(guiObject* item)
{
    auto it = item ? std::find(m_items.begin(), m_items.end(), item) : m_items.end();
    if (it == m_items.end())
        return;
    const auto index = it - m_items.begin();
    m_basePositions.erase(m_basePositions.begin() + index);
    m_items.erase(it);
    // Exactly this widget, even when an earlier item carries the same id.
    if (m_itemWidgets->getObject(item->m_id) != item) {
        // deleteObject goes by id, so an item hidden behind a twin first gets an id that no other
        // widget has, searched upwards from INT_MIN.
        int unique = INT_MIN;
        while (m_itemWidgets->getObject(unique))
            ++unique;
        item->m_id = unique;
    }
    m_itemWidgets->deleteObject(item->m_id);
    const int count = static_cast<int>(m_items.size());
    if (m_selected >= count)
        m_selected = count - 1;
    updateRange();
}

void guiList::clear()
{
    m_itemWidgets->clear();
    m_items.clear();
    m_basePositions.clear();
    m_selected = -1;
    updateRange();
}

guiObject* guiList::getObject(int id) { return m_itemWidgets->getObject(id); }

guiObject* guiList::getItem(int index)
{
    if (index < 0 || index >= static_cast<int>(m_items.size()))
        return nullptr;
    return m_items[static_cast<size_t>(index)];
}

void guiList::sort(const Comparator& goesFirst)
{
    if (!goesFirst)
        return;
    std::stable_sort(m_items.begin(), m_items.end(), goesFirst);
    layout();
}

// Ids 3 and 7 give 8, and an empty list gives 1, so 0 stays free for update to mean no click.
// INT_MAX is passed over because adding one would overflow.
int guiList::getFreeId()
{
    int id = 1;
    for (const guiObject* item : m_items)
        if (item->m_id >= id && item->m_id < INT_MAX)
            id = item->m_id + 1;
    return id;
}

// Ten items of 50 units in a visible length of 300 give 10 - 300 / 50 = 4. The result is negative
// when the items do not fill the length; the slider's range of 0 to 0 then clamps it to 0.
float guiList::endValue() const
{
    if (m_itemOffset == 0)
        return 0.0f;
    return static_cast<float>(m_items.size()) - visibleLength() / static_cast<float>(m_itemOffset);
}

// Ten items of 50 units in 300 units give an overflow of 300 - 500 = -200, so the range is 0 to 4
// and the scroll length 200: dragging by 50 units moves the value by 4 * 50 / 200 = 1 item.
void guiList::updateRange()
{
    if (m_slider) {
        const float k = static_cast<float>(m_itemOffset);
        const float overflow = visibleLength() - k * static_cast<float>(m_items.size());
        if (m_itemOffset == 0 || overflow >= 0.0f) {
            // Everything fits: the hidden slider keeps an empty range, so a
            // drag over the list cannot move it.
            m_slider->m_visible = false;
            m_slider->setRange(0.0f, 0.0f);
            m_slider->setValue(0.0f);
            m_slider->m_scrollLength = 0.0f;
        } else {
            m_slider->m_visible = true;
            m_slider->setRange(0.0f, endValue());
            m_slider->m_scrollLength = std::fabs(overflow);
        }
        // Read back because the new range may have clamped the value: at 4 in the example,
        // removing one item lowers the maximum to 3.
        m_scroll = m_slider->getValue();
    } else {
        m_scroll = 0.0f;
    }
    layout();
}

void guiList::layout()
{
    const float k = static_cast<float>(m_itemOffset);
    for (size_t i = 0; i < m_items.size(); ++i) {
        Engine::cVector2 position = m_basePositions[i];
        // Items before the scroll position get a negative shift: at scroll 1 and 50 units per
        // item, item 0 moves by -51 and item 1 by -1.
        const float along = k * (static_cast<float>(i) - m_scroll) - 1.0f;
        if (m_vertical)
            position.y += along;
        else
            position.x += along;
        m_items[i]->setPosition(position);
    }

    // The anchor works on copies, so m_position keeps the unanchored value and repeated layouts do
    // not add up.
    float x = m_position.x;
    float y = m_position.y;
    applyBoxAnchor(&m_anchor, Engine::cVector2(static_cast<float>(screenWidth) / 2, static_cast<float>(screenHeight) / 2),
                   Engine::cPoint(screenWidth, screenHeight), x, y);
    m_origin = Engine::cVector2(x + m_offset.x, y + m_offset.y);
    m_controls->setOffset(m_origin);
    m_itemWidgets->setOffset(m_origin);

    m_clipRect = Engine::cRect(
        Engine::cPoint(static_cast<int32_t>(m_origin.x - static_cast<float>(m_leftScissors)),
                       static_cast<int32_t>(m_origin.y - static_cast<float>(m_topScissors))),
        m_leftScissors + static_cast<int32_t>(m_extents.x) + m_rightScissors,
        m_topScissors + static_cast<int32_t>(m_extents.y) + m_bottomScissors);
    m_itemWidgets->setClipRect(&m_clipRect);
}

// The slider clamps the value and m_scroll takes the result, so callers may pass a target beyond
// either end.
void guiList::scrollTo(float value)
{
    if (!m_slider)
        return;
    m_slider->setValue(value);
    m_scroll = m_slider->getValue();
    layout();
}

void guiList::arrowPressed(guiObject* button, float step)
{
    static_cast<guiScrollButton*>(button)->setTarget(this, m_slider);
    scrollTo(m_scroll + step);
}

// The listeners are static functions, so the list given to addActionListener is fetched back with
// getData under the same event name and function.
void guiList::onLeftPress(guiObject* button)
{
    if (auto* list = static_cast<guiList*>(button->getData("press", &guiList::onLeftPress)))
        list->arrowPressed(button, -1.0f);
}

void guiList::onRightPress(guiObject* button)
{
    if (auto* list = static_cast<guiList*>(button->getData("press", &guiList::onRightPress)))
        list->arrowPressed(button, 1.0f);
}

void guiList::onArrowRelease(guiObject* button)
{
    static_cast<guiScrollButton*>(button)->setTarget(nullptr, nullptr);
}

void guiList::onBeginRelease(guiObject* button)
{
    if (auto* list = static_cast<guiList*>(button->getData("release", &guiList::onBeginRelease)))
        list->scrollTo(0.0f);
}

void guiList::onEndRelease(guiObject* button)
{
    if (auto* list = static_cast<guiList*>(button->getData("release", &guiList::onEndRelease)))
        list->scrollTo(list->endValue());
}
