/*
 * Builds the counter's text in setWave and draws it at the font's position plus an offset, with a
 * flag set by setWave deciding whether draw adds the extra shift.
 */
#include "cWaveInfo.h"

#include "system/XmlChild.h"
#include "system/drawing/gfxFont.h"

#include "Conversions.h"
#include "shell/cApp.h"
#include "state/cGameState.h"
#include "iXML.h"

#include <string>

cWaveInfo::cWaveInfo(int id, const Engine::iXML* parent, const char* name) : guiText(id, parent, name)
{
    if (const Engine::iXML* element = childOf(parent, name))
        m_delta << element->getAttribute("delta");
}

void cWaveInfo::setWave(unsigned current, unsigned total)
{
    // Wave 10 of 10 sets the flag; a tournament clears it again below, so its counter is not
    // shifted.
    m_lastWave = current == total;
    std::wstring text = std::to_wstring(current);
    if (cApp::m_gameState && cApp::m_gameState->isTournament())
        m_lastWave = false;
    else
        text += L"/" + std::to_wstring(total);
    setText(Engine::cWString(text.c_str()));
}

void cWaveInfo::draw()
{
    if (!m_font)
        return;
    const Engine::cVector2 p = m_font->getPosition();
    // Worked out in a local copy, so the shift does not build up from frame to frame.
    Engine::cVector2 at(p.x + m_offset.x, p.y + m_offset.y);
    if (m_lastWave)
        at = Engine::cVector2(at.x + m_delta.x, at.y + m_delta.y);
    drawAt(at);
}
