#include "cPaymentGroupDialog.h"

#include "shell/cApp.h"

int cPaymentGroupDialog::s_pendingGroupType = 0;

bool cPaymentGroupDialog::processInput(float frameTime)
{
    const bool clicked = cDialog::processInput(frameTime);
    // Pointer 0 lifted in this frame and not taken by a layer above.
    const bool tapped = cApp::isTouchChanged(0) && !cApp::pollTouch(0) && !cApp::isTouchConsumed(0);
    if (tapped)
        cApp::consumeTouch(0);
    return m_closeRequested || clicked || tapped;
}

int cPaymentGroupDialog::pendingGroupType() { return s_pendingGroupType; }

int cPaymentGroupDialog::groupTypeByName(const std::string& name)
{
    for (int i = 0; i < 6; ++i)
        if (name == kGroupNames[i])
            return i + 1;
    return 0;
}
