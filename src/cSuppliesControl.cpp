/*
 * Reads the unlock settings of the supply types from an XML file in the constructor and hands out
 * copies by type.
 */
#include "cSuppliesControl.h"

#include "Conversions.h"
#include "cString.h"
#include "iXML.h"
#include "system/cXmlHolder.h"

namespace {

uint32_t readUnsigned(const Engine::iXML* element, const char* name)
{
    const Engine::cWString& text = element->getAttribute(name);
    // Blank text counts as 0 without going through the conversion.
    if (text.empty())
        return 0;
    unsigned long value = 0;
    value << text;
    return static_cast<uint32_t>(value);
}

} // namespace

cSuppliesControl::cSuppliesControl()
{
    const cXmlHolder document{Engine::cString(kFileName)};
    const Engine::iXML* root = document.get();
    if (!root)
        return;
    // A child's position is its type, so a child that is skipped leaves zeros in its slot and the
    // later types keep their places. A shorter file leaves the remaining slots at zero.
    for (size_t type = 0; type < m_settings.size() && type < root->getChildCount(); ++type) {
        Engine::iXML* child = nullptr;
        if (!root->getChild(type, child) || !child)
            continue;
        m_settings[type].availableAfterMission = readUnsigned(child, "available_after_mission");
        m_settings[type].priceUnlockNow = readUnsigned(child, "price_unlock_now");
        m_settings[type].startingValue = readUnsigned(child, "starting_value");
    }
}

cSuppliesControl::sSettings cSuppliesControl::getSettings(int type) const
{
    if (type < 0 || type >= kTypeCount)
        return sSettings();
    return m_settings[static_cast<size_t>(type)];
}
