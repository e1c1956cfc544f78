#pragma once
// A check box with a second glow around the whole check box.

#include "guiCheckBox.h"

#include <memory>

class cGlow;

class cGlowCheckBox : public guiCheckBox {
public:
    cGlowCheckBox(int id, const Engine::iXML* parent, const char* tag);
    ~cGlowCheckBox() override;

    void draw() override;
    int update(float frameTime) override;
    virtual void setGlowEnabled(bool enabled);
    // Writes the current sprite's anchored position plus the offset to out
    // and answers &out; null (out untouched) without a current sprite.
    virtual Engine::cVector2* getScreenPosition(Engine::cVector2& out);

    cGlow* getSecondGlow() const { return m_secondGlow.get(); }

private:
    std::unique_ptr<cGlow> m_secondGlow;
};
