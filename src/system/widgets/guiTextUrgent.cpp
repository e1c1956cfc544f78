/*
 * Makes a text pulse by moving a phase between 0 and 1 and writing it as the alpha of the font
 * colour. The base constructor loads the font, then this one reads the speed and the colour from
 * the same child element. Each update sets the font colour anew, so a colour given through
 * setColor lasts only until then.
 */
#include "guiTextUrgent.h"

#include "system/drawing/gfxFont.h"

#include "Conversions.h"
#include "cColor.h"
#include "iXML.h"

guiTextUrgent::guiTextUrgent(int id, const Engine::iXML* parent, const char* tag) : guiText(id, parent, tag)
{
    Engine::iXML* child = nullptr;
    if (parent && tag && parent->getChild(Engine::cString(tag), child) && child) {
        m_speed << child->getAttribute("speed");
        Engine::cColor color(1, 1, 1, 1);
        color << child->getAttribute("color");
        m_urgentColor = color.toABGR();
    }
}

int guiTextUrgent::update(float frameTime)
{
    const float step = frameTime * m_speed;
    if (m_rising) {
        m_phase += step;
        // Clamping before turning keeps the phase within 0 to 1 even after a long frame.
        if (m_phase >= 1.0f) {
            m_phase = 1.0f;
            m_rising = false;
        }
    } else {
        m_phase -= step;
        if (m_phase <= 0.0f) {
            m_phase = 0.0f;
            m_rising = true;
        }
    }
    if (m_font) {
        // A phase of 0.5 gives 127, which goes into the top byte; the lower three bytes keep the
        // colour read from the element.
        const uint32_t alpha = static_cast<uint32_t>(static_cast<int>(m_phase * 255.0f)) & 0xFFu;
        m_font->setColor((m_urgentColor & 0x00FFFFFFu) | (alpha << 24));
    }
    return m_id;
}

void guiTextUrgent::reset()
{
    // At full phase the next update with a positive step clamps to 1 and turns, so the text starts
    // to fade from opaque.
    m_phase = 1.0f;
    m_rising = true;
}
