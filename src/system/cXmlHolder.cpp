/*
 * Fetches a document by name and owns it until the holder is destroyed, so pointers into it must
 * not outlive the holder.
 */
#include "cXmlHolder.h"

#include "iResource.h"
#include "iResourceManager.h"
#include "iXML.h"

cXmlHolder::cXmlHolder(const Engine::cString& name)
{
    if (Engine::iResourceManager::m_this)
        m_xml = Engine::iResourceManager::m_this->getXML(name);
}

cXmlHolder::~cXmlHolder()
{
    if (!m_xml)
        return;
    // Forgotten before the delete, so the manager keeps no dangling pointer.
    if (Engine::iResourceManager::m_this)
        if (auto* resource = dynamic_cast<Engine::iResource*>(m_xml))
            Engine::iResourceManager::m_this->forget(resource);
    delete m_xml;
    m_xml = nullptr;
}
