#include "cTournamentEnded.h"

#include "cFriend.h"
#include "iXML.h"
#include "system/XmlChild.h"
#include "system/lists/guiList.h"

cTournamentEnded::cTournamentEnded(const Engine::iXML* layout,
                                   const cTournamentEventManager::sNotificafionData& data)
    : cDialog(childOf(layout, "tournament_ended"))
{
    const Engine::iXML* element = childOf(layout, "tournament_ended");
    const Engine::iXML* listElement = childOf(element, "list");
    const Engine::iXML* row = childOf(element, "friend");
    if (!listElement || !row)
        return;
    auto list = std::make_unique<guiList>(kList, listElement);
    // The list places its rows one "item_offset" apart.
    const auto place = [&](cFriend* added) { list->addItem(added); };
    for (const auto& item : data.items) {
        // Row ids follow the list's size and start at 1: three people get 1, 2 and 3, and the
        // player's row gets 4.
        auto person = std::make_unique<cFriend>(static_cast<int>(list->getItemCount()) + 1, row, item.user,
                                                item.score, 0);
        person->setPlace(item.place);
        person->setAward(item.award);
        place(person.release());
    }
    place(new cFriend(static_cast<int>(list->getItemCount()) + 1, row, data.user, data.score, 1));
    // The plain pointer is kept for list() before release() gives the list away.
    m_list = list.get();
    addObject(list.release());
}

bool cTournamentEnded::processInput(float frameTime)
{
    cDialog::processInput(frameTime);
    if (m_result == 0)
        return false;
    show(false);
    return true;
}
