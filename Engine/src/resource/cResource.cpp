/*
 * Counts the users of a named resource: release answers true when the last one leaves, and the
 * destructor takes the object out of the resource manager's tables.
 */
#include "cResource.h"

#include "EngineAssert.h"
#include "iResourceManager.h"

namespace Engine {

cResource::cResource(const cString& name) : m_name(name) {}

cResource::~cResource()
{
    if (iResourceManager::m_this)
        iResourceManager::m_this->forget(this);
    m_useCount = -1;
}

iResource* cResource::addRef()
{
    ++m_useCount;
    return this;
}

bool cResource::release()
{
    if (m_useCount <= 0) {
        ENGINE_SOFT_ASSERT(m_useCount > 0, "release of a resource without users");
        return false;
    }
    return --m_useCount < 1;
}

} // namespace Engine
