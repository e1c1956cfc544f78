#pragma once
// A check box: a completed click toggles between state groups 0 and 1.

#include "guiButtonEx.h"

class guiCheckBox : public guiButtonEx {
public:
    guiCheckBox(int id, const Engine::iXML* element);
    guiCheckBox(int id, const Engine::iXML* parent, const char* tag);

    int onClick(bool down) override;
    virtual bool isChecked() { return m_state != 0; }
};
