#pragma once
// The first child element of a tag, the way layout readers look parts up.

#include "cString.h"
#include "iXML.h"

// The first child of element with that tag; null for a null element or tag,
// or when there is none.
inline const Engine::iXML* childOf(const Engine::iXML* element, const char* tag)
{
    Engine::iXML* child = nullptr;
    if (element && tag && element->getChild(Engine::cString(tag), child))
        return child;
    return nullptr;
}
