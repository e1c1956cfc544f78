/*
 * Builds a dialog from its XML layout with one hidden icon per supply type, and reveals the right
 * icon with its starting count when shown for a type. The base dialog handles loading, buttons and
 * input, while this class draws the extra field picture and text over it. A completed click
 * refreshes the level's supply buttons before the callback runs.
 */
#include "cNewPacks.h"

#include "shell/cApp.h"
#include "cString.h"
#include "game/supplies/cSuppliesControl.h"
#include "cGame.h"
#include "iXML.h"
#include "system/XmlChild.h"
#include "system/cXmlHolder.h"
#include "system/drawing/gfxSprite.h"
#include "system/buttons/guiButtonEx.h"
#include "system/widgets/guiText.h"

#include <string>

cNewPacks::cNewPacks() : cDialog(kFileName)
{
    const cXmlHolder document{Engine::cString(kFileName)};
    const Engine::iXML* root = document.get();
    if (!root || !m_loaded)
        return;
    if (const Engine::iXML* field = childOf(root, "field"))
        m_field = std::make_unique<gfxSprite>(field);
    for (int type = 0; type < kTypeCount; ++type) {
        const std::string tag = "icon" + std::to_string(type);
        guiButtonEx* icon = nullptr;
        if (childOf(root, tag.c_str())) {
            icon = new guiButtonEx(kFirstIconId + type, root, tag.c_str());
            icon->m_visible = false;
            addObject(icon);
        }
        // A missing icon is stored as null, so that the index stays equal to the type. These
        // pointers are borrowed; the vector deletes nothing.
        m_icons.push_back(icon);
    }
    if (const Engine::iXML* texts = childOf(root, "texts")) {
        Engine::iXML* first = nullptr;
        if (texts->getChild(size_t(0), first) && first)
            m_texts.push_back(std::make_unique<guiText>(kTextId, first));
    }
    // The texts are drawn by this class, so they are shifted to the dialog's position here.
    for (const auto& text : m_texts)
        text->setOffset(m_position);
}

cNewPacks::~cNewPacks() = default;

void cNewPacks::setCallback(Callback callback, void* data)
{
    m_callback = callback;
    m_data = data;
}

guiButtonEx* cNewPacks::icon(int type) const
{
    return type >= 0 && type < static_cast<int>(m_icons.size()) ? m_icons[static_cast<size_t>(type)] : nullptr;
}

void cNewPacks::show(int type)
{
    cDialog::show(true);
    unsigned value = 0;
    if (cApp::m_suppliesControl)
        value = cApp::m_suppliesControl->getSettings(type).startingValue;
    // A starting value of 3 reads "+3"; without a supplies control it reads "+0".
    if (guiText* first = text())
        first->setText(Engine::cWString(L"+") + Engine::cWString(static_cast<int>(value)));
    if (guiButtonEx* shown = icon(type))
        shown->m_visible = true;
}

void cNewPacks::draw()
{
    cDialog::draw();
    if (!m_loaded || !m_shown)
        return;
    if (m_field)
        m_field->draw(m_position.x + m_field->getPosition().x, m_position.y + m_field->getPosition().y);
    for (const auto& text : m_texts)
        text->draw();
}

bool cNewPacks::processInput(float frameTime)
{
    if (!cDialog::processInput(frameTime))
        return false;
    if (cGame* game = cGame::get())
        game->updateSupplyButtons();
    if (m_callback)
        m_callback(m_data);
    return true;
}
