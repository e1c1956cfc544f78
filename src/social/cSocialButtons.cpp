#include "cSocialButtons.h"

#include "shell/AppGlue.h"
#include "Conversions.h"
#include "iXML.h"
#include "system/XmlChild.h"

cMailButton::cMailButton(int id, const Engine::iXML* parent, const char* tag, int mailType)
    : guiButtonEx(id, parent, tag), m_table(defaultTable(mailType)), m_mailType(mailType)
{
    const Engine::iXML* element = childOf(parent, tag);
    if (!element)
        return;
    Engine::cString value;
    value << element->getAttribute("message");
    if (!value.empty()) {
        m_table = value.c_str();
        return;
    }
    value << element->getAttribute("message_file");
    std::string file = value.c_str();
    if (file.empty())
        return;
    if (file.compare(0, 5, "mail/") == 0)
        file.erase(0, 5);
    if (file.size() > 4 && file.compare(file.size() - 4, 4, ".xml") == 0)
        file.erase(file.size() - 4);
    if (!file.empty())
        m_table = file;
}

const char* cMailButton::defaultTable(int mailType)
{
    switch (mailType) {
    case 1: return "subscribe";
    case 2: return "tellafriend";
    default: return "support";
    }
}

int cMailButton::onClick(bool down)
{
    const int result = guiButtonEx::onClick(down);
    if (result != 0 && !down)
        composeMail(m_table.c_str(), m_mailType);
    return result;
}
