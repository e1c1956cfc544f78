/*
 * Shows the player's row and the friend's, and prepares one share text per network while the
 * dialog is built, so that a click only has to send a stored string. The texts and the message are
 * templates filled with the friend's name. Each frame processInput runs the base dialog and then
 * acts on its result.
 */
#include "cTournamentLead.h"

#include "TwitterDelegate.h"
#include "cFriend.h"
#include "cTournamentPerson.h"
#include "cTournamentText.h"
#include "iXML.h"
#include "system/XmlChild.h"
#include "system/buttons/guiButtonEx.h"
#include "system/widgets/guiText.h"

cTournamentLead::cTournamentLead(const Engine::iXML* layout, const cTournamentEventManager::sNotificafionData& data)
    : cDialog(childOf(layout, "tournament_lead"))
{
    const Engine::iXML* element = childOf(layout, "tournament_lead");
    if (!element)
        return;
    // Without items the name comes from a default user, and the second row is left out further
    // down.
    const sFacebookUser person = data.items.empty() ? sFacebookUser() : data.items.front().user;
    const Engine::cWString name{Engine::cString(person.name)};
    const char* tags[2] = {"btnfacebook", "btntwitter"};
    for (int network = 0; network < 2; ++network) {
        const Engine::iXML* tag = childOf(element, tags[network]);
        if (!tag)
            continue;
        m_texts[network] = Engine::cString(fillText(shareBody(tag), {{'s', name}}));
        // The id is kFacebook plus the index, so 1000 and 1001; kTwitter must stay one above
        // kFacebook for the switch in processInput to match.
        addObject(new guiButtonEx(kFacebook + network, element, tags[network]));
    }
    m_rows[0] = addPersonRow(*this, kPlayer, childOf(element, "first_person"), data.user, data.score, data.place, 1);
    if (!data.items.empty()) {
        const auto& item = data.items.front();
        m_rows[1] = addPersonRow(*this, kFriend, childOf(element, "second_person"), item.user, item.score,
                                 item.place, 0);
    }
    if (childOf(element, "message")) {
        auto* message = new guiText(0, element, "message");
        // The widget's own text serves as the template: it is read back, filled and set again.
        message->setText(fillText(message->getText(), {{'s', name}}));
        addObject(message);
    }
}

void cTournamentLead::reloadTextures()
{
    // A row is null when its layout element is missing or the data named no friend.
    for (cFriend* person : m_rows)
        if (person)
            person->reloadTextures();
}

bool cTournamentLead::processInput(float frameTime)
{
    cDialog::processInput(frameTime);
    switch (m_result) {
    case 0:
        return false;
    case kFacebook:
        postSimpleMessage("Brick Guard", m_texts[0].c_str(), nullptr);
        return false;
    case kTwitter:
        tweetMessage(m_texts[1].c_str(), nullptr);
        return false;
    case kMail:
        return false;   // no layout offers the mail text
    default:
        show(false);
        return true;
    }
}
