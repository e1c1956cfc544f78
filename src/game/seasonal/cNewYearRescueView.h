#pragma once
// The New Year rescue offer shown over the level ("game/new_year_rescue_view.xml"):
// its left button takes the offer, its right one declines; both close it.

#include "system/dialogs/cDialog.h"

class cNewYearRescueView : public cDialog {
public:
    static constexpr const char* kFileName = "game/new_year_rescue_view.xml";

    cNewYearRescueView();
    void setCallbacks(ButtonCallback left, void* leftData, ButtonCallback right, void* rightData);
    bool processInput(float frameTime) override;
    void show(bool visible) override;
    // Whether the left button was pressed since it was last shown.
    bool isOfferTaken() const { return m_taken; }

private:
    static void onLeft(void* data);
    static void onRight(void* data);

    ButtonCallback m_left = nullptr;
    void* m_leftData = nullptr;
    ButtonCallback m_right = nullptr;
    void* m_rightData = nullptr;
    bool m_taken = false;
};
