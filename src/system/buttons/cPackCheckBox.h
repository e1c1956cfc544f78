#pragma once
// A pack tile that toggles between two sets of looks: the first set while
// unchecked, the second ("out2", "pressed2", "disabled2") while checked.
// While the lock icon shows, clicks still toggle the flag but the looks stay.

#include "cPackButton.h"

class cPackCheckBox : public cPackButton {
public:
    cPackCheckBox(int id, const Engine::iXML* parent, const char* tag);
    ~cPackCheckBox() override;

    // A completed click toggles the checked flag; answers 1 then.
    int onClick(bool down) override;

    virtual bool isChecked() { return m_checked; }
    virtual void setChecked(bool checked);

    // Whether the second set is the one shown.
    bool isSecondSetShown() const { return m_secondShown; }

private:
    // Shows the set that matches the checked flag.
    void showCheckedSet();

    bool m_checked = false;
    bool m_secondShown = false;
    std::unique_ptr<gfxSprite> m_out2;
    std::unique_ptr<gfxSprite> m_pressed2;
    std::unique_ptr<gfxSprite> m_disabled2;
};
