/*
 * Maps the action's start, gone and pause times to profile keys built from one stem, so actions
 * with different stems keep separate times.
 */
#include "cKeyedBonusAction.h"

#include "state/cGameState.h"
#include "system/cXmlHolder.h"

#include "cProfile.h"

// The file is not read here: virtual calls made during this constructor would not reach a derived
// class's overrides. Derived constructors call loadFile themselves.
cKeyedBonusAction::cKeyedBonusAction(const char* name, const std::string& stem, int percent)
    : cBonusActionBase(name, percent), m_stem(stem)
{
}

void cKeyedBonusAction::loadFile(const char* fileName)
{
    const cXmlHolder document{Engine::cString(fileName)};
    if (document)
        load(document.get());
}

int64_t cKeyedBonusAction::loadStartTime()
{
    return loadTimeKey(startKey());
}

float cKeyedBonusAction::loadGoneTime()
{
    // Older profiles kept a time property of that name.
    Engine::cProfile::sProps<long>::m_props.erase(Engine::cString(goneKey()));
    return loadFloatKey(goneKey());
}

int64_t cKeyedBonusAction::loadPauseTime()
{
    return loadTimeKey(pauseKey());
}

void cKeyedBonusAction::saveStartTime(int64_t seconds)
{
    saveTimeKey(startKey(), seconds);
}

void cKeyedBonusAction::saveGoneTime(float seconds)
{
    saveFloatKey(goneKey(), seconds);
}

void cKeyedBonusAction::savePauseTime(int64_t seconds)
{
    saveTimeKey(pauseKey(), seconds);
}
