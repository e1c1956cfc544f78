#pragma once
// Translation of user-visible texts.

#include "cSingleton.h"
#include "cString.h"

namespace Engine {

class iStringManager : public cSingleton<iStringManager> {
public:
    ~iStringManager() override = default;

    // The translation of the text, or the text itself when it has none (with
    // seven leading exclamation marks while untranslated texts are recorded).
    virtual cWString translate(const cWString& text) = 0;
    virtual bool isDumpEnabled() const = 0;
    virtual void setDumpEnabled(bool enabled) = 0;
};

} // namespace Engine
