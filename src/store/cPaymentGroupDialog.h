#pragma once
// The offer dialog of a payment group and the pack actions behind it. The
// offer's pages come with the store; for now the dialog has no layout, takes
// the input while it is open and closes when asked to or on a tap, so an
// offer with nothing to show never holds the screen under it.

#include "system/dialogs/cDialog.h"

#include <string>

class cPaymentGroupDialog : public cDialog {
public:
    // The pack actions in group-type order (type = index + 1).
    static constexpr const char* kGroupNames[6] = {"beginners",   "commanders",    "returners",
                                                   "first_group", "second_group", "third_group"};

    // Group type 1 beginners ... 6 third group.
    explicit cPaymentGroupDialog(int groupType) : m_groupType(groupType) {}

    int getGroupType() const { return m_groupType; }
    // True once it closes: asked to, a button, or a tap (taken).
    bool processInput(float frameTime) override;
    void close() { m_closeRequested = true; }

    // The group type whose offer waits to be shown, else 0.
    static int pendingGroupType();
    static void setPendingGroupType(int groupType) { s_pendingGroupType = groupType; }
    // 1 to 6 for a pack action's name, 0 for any other.
    static int groupTypeByName(const std::string& name);

private:
    int m_groupType = 0;
    bool m_closeRequested = false;
    static int s_pendingGroupType;
};
