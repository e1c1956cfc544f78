#include "guiListAdv.h"

#include "guiSlider.h"

guiListAdv::guiListAdv(int id, const Engine::iXML* element) : guiList(id, element) {}

bool guiListAdv::scrollToItem(const uint16_t& index)
{
    if (!m_slider)
        return false;
    const float k = static_cast<float>(m_itemOffset);
    const float e = visibleLength();
    const float last = static_cast<float>(index) + 1.0f;
    // An item size of 0 was refused at load: such a list stays at the start.
    const float value = (m_itemOffset == 0 || e - k * last >= 0.0f) ? 0.0f : last - e / k;
    scrollTo(value);
    return true;
}
