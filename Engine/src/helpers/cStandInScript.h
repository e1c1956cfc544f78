#pragma once
// The outcomes a stand-in service plays, read from its section of the bundle
// configuration: a text ("fail") or a list of texts (["fail", "load"]) taken
// one per request, the last one repeating. Unknown texts are logged and
// replaced by the default.

#include "Platform.h"

#include <vector>

namespace Engine {

class cStandInScript {
public:
    cStandInScript() = default;
    // section: the stand-in's configuration section, key: the entry in it.
    cStandInScript(const char* section, const char* key, std::vector<cString> allowed, const cString& fallback)
        : m_fallback(fallback)
    {
        const Platform::cPlistValue& value = Platform::getBundlePropertyList("config")[section][key];
        std::vector<Platform::cPlistValue> items;
        if (value.type() == Platform::cPlistValue::Array)
            items = value.items();
        else if (!value.isNone())
            items.push_back(value);
        for (const Platform::cPlistValue& item : items) {
            const cString text = item.type() == Platform::cPlistValue::String ? item.asString() : cString();
            bool known = false;
            for (const cString& a : allowed)
                known = known || a == text;
            if (!known) {
                Platform::log("(WW) [%s] unknown outcome in \"%s\", using \"%s\"", section, key, fallback.c_str());
                m_outcomes.push_back(fallback);
            } else {
                m_outcomes.push_back(text);
            }
        }
    }

    // The outcome of the next request.
    cString next()
    {
        if (m_outcomes.empty())
            return m_fallback;
        const cString& outcome = m_outcomes[m_next];
        if (m_next + 1 < m_outcomes.size())
            ++m_next;
        return outcome;
    }

private:
    std::vector<cString> m_outcomes;
    size_t m_next = 0;
    cString m_fallback;
};

} // namespace Engine
