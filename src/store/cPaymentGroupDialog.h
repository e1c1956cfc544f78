#pragma once
// The offer of one payment group's pack ("actions/payment_group_dialog.xml"):
// the pack's stars, supplies and saving under the group's own child of the
// layout, the store price on the buy button. It shows itself when built,
// buys the pack's product through the purchase service and hides itself
// once the product was bought. Without its layout it stays hidden.

#include "cTransactionDelegate.h"
#include "system/dialogs/cDialog.h"

#include "cString.h"

#include <array>
#include <memory>
#include <sstream>
#include <string>

namespace Engine { class iXML; }

class cPaymentGroupDialog : public cDialog, public cTransactionDelegate {
public:
    static constexpr const char* kFileName = "actions/payment_group_dialog.xml";
    // The pack actions in group-type order (type = index + 1).
    static constexpr const char* kGroupNames[6] = {"beginners",   "commanders",    "returners",
                                                   "first_group", "second_group", "third_group"};
    enum : int { ID_CLOSE = 1, ID_BUY = 2 };

    // Group type 1 beginners ... 6 third group; shown at once.
    explicit cPaymentGroupDialog(int groupType);
    ~cPaymentGroupDialog() override;

    void draw() override;
    // True once it closed (or is hidden and nothing happened).
    bool processInput(float frameTime) override;
    int onTransaction(const std::string& product, int state, int amount) override;

    int getGroupType() const { return m_groupType; }
    const std::string& getPurchaseId() const { return m_purchaseId; }
    cDialog* messageDialog() const { return m_message.get(); }

    // 1, 2 or 3 for the first of "beginners", "commanders", "returners"
    // whose second flag is set, else 0.
    static int pendingGroupType();
    // 1 to 6 for a pack action's name, 0 for any other.
    static int groupTypeByName(const std::string& name);
    // The action name of a group type; empty outside 1 to 6.
    static std::string groupName(int groupType);
    // A number as the offer prints it: a wide stream of precision 2.
    template <class T>
    static Engine::cWString formatValue(T value)
    {
        std::wostringstream out;
        out.precision(2);
        out << value;
        return Engine::cWString(out.str());
    }

private:
    // A text of that id from the element's child of that name, when there is one.
    template <class T>
    void addGuiTextElement(const Engine::iXML* element, int id, const char* child, T value);
    void openMessage(const char* path);

    int m_groupType = 0;
    float m_economy = 0.0f;
    int m_bonusStars = 0;
    std::array<int, 4> m_supplies{{0, 0, 0, 0}};
    std::string m_purchaseId;
    std::unique_ptr<cDialog> m_message;
};
