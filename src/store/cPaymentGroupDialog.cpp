/*
 * Builds its widgets from two places: the pack's numbers come from the registered bonus action of
 * the group, the layout from the root and from the child named like that action. A press on buy
 * goes to the purchase service and disables the button; onTransaction() enables it again when a
 * result for the watched product arrives. The stars and supplies are credited by cTransactions
 * before that report, so the dialog itself adds nothing. Connection or payment trouble opens a
 * nested message that takes over the input until it closes.
 */
#include "cPaymentGroupDialog.h"

#include "cBonusActionBase.h"
#include "cBonusActions.h"
#include "cPrices.h"

#include "Platform.h"
#include "cInAppPurchase.h"
#include "iEngine.h"
#include "iReportSystem.h"
#include "iXML.h"
#include "shell/cApp.h"
#include "system/XmlChild.h"
#include "system/buttons/guiButton.h"
#include "system/cXmlHolder.h"
#include "system/widgets/guiImage.h"
#include "system/widgets/guiManager.h"
#include "system/widgets/guiText.h"

cPaymentGroupDialog::cPaymentGroupDialog(int groupType) : m_groupType(groupType)
{
    const cXmlHolder document{Engine::cString(kFileName)};
    if (!document)
        return;
    const Engine::iXML* root = document.get();
    load(root);
    show(true);
    const std::string name = groupName(groupType);
    if (const cBonusActionBase* action = name.empty() ? nullptr : findBonusAction(name.c_str())) {
        m_economy = action->getEconomy();
        m_bonusStars = action->getBonusStars();
        const cBonusActionBase::Supplies supplies = action->getSupplies();
        // Indices 0 to 3 are auto repair, resurrection, security and god hand, as the texts below
        // read them.
        for (size_t i = 0; i < m_supplies.size(); ++i)
            m_supplies[i] = supplies[i];
        m_purchaseId = action->getPurchaseId();
    }
    // Registered before the group check below, so a layout without the group's child still hears
    // the purchase result.
    watchFeature(m_purchaseId);
    if (auto* buy = dynamic_cast<guiButton*>(getObject(ID_BUY)))
        buy->setCaptionText(cApp::m_prices ? cApp::m_prices->getPriceText(m_purchaseId).price : Engine::cWString(), 0);
    const Engine::iXML* group = name.empty() ? nullptr : childOf(root, name.c_str());
    if (!group)
        return;
    const char* const images[] = {"image_stars", "image_god_hand", "image_security", "image_resurrection",
                                  "image_auto_repair"};
    // Supply images use the supply index plus 2, listed here from the last index down: god hand
    // has index 3, so its id is 5.
    const int imageIds[] = {0, 5, 4, 3, 2};
    for (size_t i = 0; i < 5; ++i)
        if (childOf(group, images[i]))
            addObject(new guiImage(imageIds[i], group, images[i]));
    // The saving is looked up in the root, where the groups share it; the other texts belong to
    // the group's own child.
    addGuiTextElement(root, 7, "discount", m_economy);
    addGuiTextElement(group, 6, "stars_count", m_bonusStars);
    addGuiTextElement(group, 8, "auto_repair_text", m_supplies[0]);
    addGuiTextElement(group, 9, "resurrection_text", m_supplies[1]);
    addGuiTextElement(group, 10, "security_text", m_supplies[2]);
    addGuiTextElement(group, 11, "god_hand_text", m_supplies[3]);
}

cPaymentGroupDialog::~cPaymentGroupDialog() = default;

template <class T>
void cPaymentGroupDialog::addGuiTextElement(const Engine::iXML* element, int id, const char* child, T value)
{
    // A layout may leave out any of these texts; the number is then not shown.
    if (!element || !childOf(element, child))
        return;
    auto* text = new guiText(id, element, child);
    text->setText(formatValue(value));
    addObject(text);
}

void cPaymentGroupDialog::draw()
{
    cDialog::draw();
    if (m_message)
        m_message->draw();
}

void cPaymentGroupDialog::openMessage(const char* path)
{
    m_message = std::make_unique<cDialog>(path);
    m_message->show(true);
}

bool cPaymentGroupDialog::processInput(float frameTime)
{
    // An open message takes all input, and its closing frame does not reach the buttons beneath.
    if (m_message) {
        if (m_message->processInput(frameTime))
            m_message.reset();
        return false;
    }
    const bool produced = cDialog::processInput(frameTime);
    const int result = produced ? m_result : 0;
    if (result == ID_BUY) {
        Engine::iEngine* engine = Engine::iEngine::m_this;
        Engine::cInAppPurchase* store = g_in_app_purchase;
        if (!engine || !engine->isNetworkAvailable()) {
            openMessage("common/internet_is_not_available.xml");
        } else if (store && store->canMakePayments()) {
            // An accepted request disables the button against a second press; onTransaction()
            // enables it again.
            if (store->buyFeature(Engine::cString(m_purchaseId.c_str()))) {
                if (m_widgets)
                    m_widgets->setEnabled(ID_BUY, false);
            } else {
                Platform::log("(WW) Feature %s not available.", m_purchaseId.c_str());
            }
        } else {
            openMessage("common/purchasesnotenable.xml");
        }
        return false;
    }
    if (result == ID_CLOSE) {
        show(false);
        return true;
    }
    if (produced)
        return true;
    return !m_shown;
}

int cPaymentGroupDialog::onTransaction(const std::string& /*product*/, int state, int /*amount*/)
{
    if (!cApp::m_gameState || !bonusActions)
        return 0;
    if (state == kPurchased) {
        if (m_widgets)
            m_widgets->setEnabled(ID_CLOSE, true);
        // cTransactions::creditPack() has normally stopped the action by now, so this acts only if
        // it is still active.
        const std::string name = groupName(m_groupType);
        if (const cBonusActionBase* action = name.empty() ? nullptr : findBonusAction(name.c_str()))
            if (action->isActive())
                stopBonusAction(name.c_str());
        if (g_report_system)
            g_report_system->logEventWithParameters("action_pack_bought", "pack", name.c_str(), nullptr);
        show(false);
    }
    // Reached for every state, so a failed or cancelled purchase can be tried again.
    if (m_widgets)
        m_widgets->setEnabled(ID_BUY, true);
    return 1;
}

int cPaymentGroupDialog::pendingGroupType()
{
    // The first match wins: with types 2 and 3 both flagged the answer is 2.
    for (int type = 1; type <= 3; ++type)
        if (const cBonusActionBase* action = findBonusAction(kGroupNames[type - 1]))
            if (action->isSecondFlag())
                return type;
    return 0;
}

int cPaymentGroupDialog::groupTypeByName(const std::string& name)
{
    for (int i = 0; i < 6; ++i)
        if (name == kGroupNames[i])
            return i + 1;
    return 0;
}

std::string cPaymentGroupDialog::groupName(int groupType)
{
    return groupType >= 1 && groupType <= 6 ? kGroupNames[groupType - 1] : std::string();
}
