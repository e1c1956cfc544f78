#include "store/cPaymentGroupDialog.h"

#include "store/cBonusActions.h"
#include "store/cConfigureAction.h"

#include <algorithm>

int cPaymentGroupDialog::s_pendingGroupType = 0;

bool cPaymentGroupDialog::processInput(float frameTime)
{
    const bool clicked = cDialog::processInput(frameTime);
    return m_closeRequested || clicked;
}

int cPaymentGroupDialog::pendingGroupType() { return s_pendingGroupType; }

int cPaymentGroupDialog::groupTypeByName(const std::string& name)
{
    for (int i = 0; i < 6; ++i)
        if (name == kGroupNames[i])
            return i + 1;
    return 0;
}

cBonusActionBase* selectPackAction()
{
    for (const char* name : cPaymentGroupDialog::kGroupNames)
        if (cBonusActionBase* action = findBonusAction(name))
            if (action->isActive())
                return action;
    return nullptr;
}

bool cConfigureAction::contains(const std::string& text) const
{
    return std::find(m_items.begin(), m_items.end(), text) != m_items.end();
}
