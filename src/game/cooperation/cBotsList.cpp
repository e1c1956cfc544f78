#include "cBotsList.h"

#include "Conversions.h"
#include "iXML.h"
#include "system/cXmlHolder.h"

cBotsList::cBotsList(cBotsDelegate* delegate) : m_delegate(delegate)
{
    const cXmlHolder document{Engine::cString(kFileName)};
    if (!document)
        return;
    Engine::iXML::ChildList bots;
    document->getChildren(Engine::cString("bot"), bots);
    for (const Engine::iXML* bot : bots) {
        const Engine::cString name(bot->getAttribute("name"));
        if (!name.empty())
            m_names.push_back(name);
    }
}
