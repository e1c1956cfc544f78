#pragma once
// The wave counter of the next-attack indicator: "3/10", the bare number in
// a tournament, shifted by its "delta" on the last wave.

#include "system/widgets/guiText.h"

#include "cVector2.h"

class cWaveInfo : public guiText {
public:
    // The text of the parent's child of that name, plus its "delta".
    cWaveInfo(int id, const Engine::iXML* parent, const char* name);

    void draw() override;
    virtual void setWave(unsigned current, unsigned total);

    bool isLastWave() const { return m_lastWave; }
    const Engine::cVector2& getDelta() const { return m_delta; }

private:
    bool m_lastWave = false;
    Engine::cVector2 m_delta{0, 0};
};
