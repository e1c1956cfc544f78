/*
 * Lays out and draws the view of the coming attack. The constructor reads the layout and pictures
 * once from XML; each draw then asks the world which of three unit kinds the next wave has, and
 * iconPositions packs those kinds into a row. Kind numbers double as indices into the icon array,
 * while the wave text is a separate widget that setWave feeds.
 */
#include "cNextAttack.h"

#include "cWaveInfo.h"
#include "game/world/cWorld.h"
#include "system/XmlChild.h"
#include "system/cXmlHolder.h"
#include "system/drawing/gfxSprite.h"

#include "Conversions.h"
#include "shell/cApp.h"
#include "state/cGameState.h"
#include "iXML.h"

cNextAttack::cNextAttack(cWorld* world) : m_world(world)
{
    const cXmlHolder document{Engine::cString(kFileName)};
    const Engine::iXML* root = document.get();
    if (!root)
        return;
    m_iconDelta << root->getAttribute("icon_delta");
    m_position << root->getAttribute("position");
    unsigned int anchor = 0;
    anchor << root->getAttribute("anchor");
    // Stays zero in the other modes, so the wave text further down can add it without testing the
    // mode again.
    Engine::cVector2 shift(0, 0);
    const int mode = cApp::m_gameState ? cApp::m_gameState->m_gameMode : 0;
    if (mode == 1 || mode == 2) {
        shift << root->getAttribute("delta_for_tournament");
        m_position = Engine::cVector2(m_position.x + shift.x, m_position.y + shift.y);
    }
    const char* names[3] = {"icon_trooper", "icon_tank", "icon_aircraft"};
    for (int k = 0; k < 3; ++k)
        if (childOf(root, names[k])) {
            m_icons[k] = std::make_unique<gfxSprite>(root, names[k]);
            m_icons[k]->setAnchor(anchor);
        }
    if (childOf(root, "wave")) {
        m_waveInfo = std::make_unique<cWaveInfo>(0, root, "wave");
        const Engine::cVector2 at = m_waveInfo->getPosition();
        m_waveInfo->setPosition(Engine::cVector2(at.x + shift.x, at.y + shift.y));
    }
}

cNextAttack::~cNextAttack() = default;

void cNextAttack::setWave(unsigned current, unsigned total)
{
    if (m_waveInfo)
        m_waveInfo->setWave(current, total);
}

int cNextAttack::iconPositions(Engine::cVector2 out[3], int kinds[3]) const
{
    int n = 0;
    for (int k = 0; k < 3; ++k)
        if (m_world && m_world->nextWaveHas(k))
            kinds[n++] = k;
    // n icons span n - 1 gaps, and the row starts half that span left of the centre: with a delta
    // of 40, three icons sit at -40, 0 and 40, two at -20 and 20. For n = 0 the loop below leaves
    // out untouched.
    float x = -m_iconDelta * static_cast<float>(n - 1) / 2;
    for (int i = 0; i < n; ++i, x += m_iconDelta)
        out[i] = Engine::cVector2(m_position.x + x, m_position.y);
    return n;
}

void cNextAttack::draw()
{
    if (m_waveInfo)
        m_waveInfo->draw();
    Engine::cVector2 points[3];
    int kinds[3] = {0, 0, 0};
    const int n = iconPositions(points, kinds);
    // A kind that has no picture keeps its place in the row, which shows as a gap.
    for (int i = 0; i < n; ++i)
        if (m_icons[kinds[i]])
            m_icons[kinds[i]]->draw(points[i].x, points[i].y);
}
