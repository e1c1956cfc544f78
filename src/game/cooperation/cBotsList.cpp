/*
 * Reads the bots from their XML file in the constructor and hands them to the delegate only when
 * deliver() is called, by which time the list is complete.
 */
#include "cBotsList.h"

#include "Conversions.h"
#include "iXML.h"
#include "system/cXmlHolder.h"

namespace {

// The first whitespace-delimited word of the attribute, as UTF-8.
std::string word(const Engine::iXML* element, const char* name)
{
    Engine::cString value;
    value << element->getAttribute(name);
    return value;
}

} // namespace

cBotsList::cBotsList(std::unique_ptr<iBotsDelegate> delegate) : m_delegate(std::move(delegate))
{
    const cXmlHolder document{Engine::cString(kFileName)};
    if (!document)
        return;
    const size_t count = document->getChildCount();
    for (size_t i = 0; i < count; ++i) {
        Engine::iXML* element = nullptr;
        // A child that cannot be fetched is skipped, so there may be fewer bots than children.
        if (!document->getChild(i, element) || !element)
            continue;
        cBot bot;
        bot.m_id = word(element, "id");
        // Converted whole, since word() stops at whitespace and would cut "Red Fox" down to "Red".
        const Engine::cWString& name = element->getAttribute("name");
        bot.m_name = Engine::wideToUtf8(name.data(), name.size());
        bot.m_email = word(element, "email");
        Engine::iXML* picture = nullptr;
        // A bot without this child is still listed, with an empty picture.
        if (element->getChild(Engine::cString("picture_url"), picture) && picture)
            bot.m_picture = word(picture, "texture");
        m_bots.push_back(std::move(bot));
    }
}

void cBotsList::deliver() const
{
    if (m_delegate)
        m_delegate->onBotsListReady(*this);
}
