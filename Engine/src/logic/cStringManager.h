#pragma once
// The string manager: translations from "sys/strings.xml"; optionally records
// the texts that have none and writes them to "strdubp.xml" when destroyed.

#include "iStringManager.h"

#include <map>
#include <set>

namespace Engine {

class cStringManager : public iStringManager {
public:
    cStringManager();
    // Writes the dump while recording; a failure is logged, never thrown.
    ~cStringManager() override;

    cWString translate(const cWString& text) override;
    bool isDumpEnabled() const override { return m_dumpEnabled; }
    void setDumpEnabled(bool enabled) override { m_dumpEnabled = enabled; }

    // The recorded texts in the translation file's layout.
    cWString buildDumpText() const;

private:
    std::map<cWString, cWString> m_translations;
    std::set<cWString> m_untranslated;
    bool m_dumpEnabled = false;
};

} // namespace Engine
