/*
 * Builds a set of emitters from XML and holds them in a map until the next load, clear or
 * destruction. load places each child and asks the shared particle manager for an emitter, freeKey
 * finds it an unused key, and draw and get work on the result. Nothing here advances the emitters
 * in time.
 */
#include "cBackground.h"

#include "cEmitter.h"
#include "cExplodingManager.h"
#include "system/drawing/gfxObject.h"

#include "shell/cApp.h"

#include "Conversions.h"
#include "iXML.h"

#include <algorithm>

using Engine::cString;
using Engine::cVector2;

namespace {

// A taken key gets the number of stored emitters written over its first
// characters (snow -> 1now); should that be taken as well, the next numbers
// are tried, so no emitter is ever dropped or replaced.
std::string freeKey(const std::map<std::string, cFreeEmitterPtr>& stored, const std::string& key)
{
    if (stored.find(key) == stored.end())
        return key;
    for (size_t n = stored.size();; ++n) {
        // With snow and 1now stored, another snow starts at 2 and becomes 2now. A key shorter than
        // the number is replaced whole, so a taken key "a" becomes 10 when ten emitters are
        // stored.
        const std::string number = std::to_string(n);
        std::string candidate = key;
        candidate.replace(0, std::min(number.size(), candidate.size()), number);
        if (stored.find(candidate) == stored.end())
            return candidate;
    }
}

} // namespace

cBackground::~cBackground() { clear(); }

void cBackground::load(const Engine::iXML* element, const cVector2& offset, int argument)
{
    clear();
    Engine::iXML* particles = nullptr;
    if (!element || !element->getChild(cString("particles"), particles) || !particles)
        return;
    Engine::iXML* child = nullptr;
    for (size_t i = 0; particles->getChild(i, child); ++i) {
        if (!child)
            continue;
        cString name;
        cString id;
        name << child->getAttribute("name");
        id << child->getAttribute("id");
        if (name.empty())
            continue;
        unsigned int anchor = 0;
        anchor << child->getAttribute("anchor");
        cVector2 position;
        position << child->getAttribute("position");
        // The offset is added before anchoring, so applyScreenAnchor works on the moved position.
        position.x += offset.x;
        position.y += offset.y;
        if (anchor != 0)
            applyScreenAnchor(&anchor, position.x, position.y);
        if (!cApp::m_particles)
            continue;
        cFreeEmitterPtr emitter(cApp::m_particles->createEmitter(name.c_str(), &position, argument));
        if (!emitter)
            continue;
        const std::string key = freeKey(m_emitters, id.empty() ? name : id);
        m_emitters.emplace(key, std::move(emitter));
    }
}

void cBackground::draw()
{
    // The map is sorted by key, so emitters are drawn in key order, not in the order of the XML;
    // -1 makes cEmitter::draw render without a count.
    for (auto& entry : m_emitters)
        entry.second->draw(-1);
}

void cBackground::clear()
{
    m_emitters.clear();
}

cEmitter* cBackground::get(const std::string& key) const
{
    const auto it = m_emitters.find(key);
    return it == m_emitters.end() ? nullptr : it->second.get();
}
