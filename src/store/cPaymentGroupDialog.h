#pragma once
// The offer of a payment group ("beginners", "commanders", "returners",
// "first_group", "second_group", "third_group"). Its pages come with the
// store; until then it has no layout and stays hidden.

#include "system/cDialog.h"

#include <cstring>

class cPaymentGroupDialog : public cDialog {
public:
    static constexpr const char* kGroups[6] = {"beginners",   "commanders",   "returners",
                                               "first_group", "second_group", "third_group"};

    explicit cPaymentGroupDialog(int groupType) : m_groupType(groupType) {}

    // The index of the name among the groups, -1 for any other name.
    static int groupTypeByName(const char* name)
    {
        for (int i = 0; name && i < 6; ++i)
            if (std::strcmp(kGroups[i], name) == 0)
                return i;
        return -1;
    }
    // Nothing to show without a layout.
    void show(bool visible) override
    {
        if (!visible)
            cDialog::show(false);
    }
    int groupType() const { return m_groupType; }

private:
    int m_groupType = -1;
};
