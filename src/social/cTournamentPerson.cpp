/*
 * Builds a friend row from a layout element and adds it to the dialog, followed by the optional
 * arrow and place text as separate objects. The row is returned so that the caller can keep a
 * pointer to it.
 */
#include "cTournamentPerson.h"

#include "Conversions.h"
#include "cFriend.h"
#include "iXML.h"
#include "system/XmlChild.h"
#include "system/dialogs/cDialog.h"
#include "system/widgets/guiImage.h"
#include "system/widgets/guiText.h"

cFriend* addPersonRow(cDialog& dialog, int id, const Engine::iXML* element, const sFacebookUser& person,
                      int32_t score, int32_t place, int playerRow)
{
    if (!element)
        return nullptr;
    auto* row = new cFriend(id, element, person, score, playerRow);
    // The depth comes from the "deep" attribute and is set before the row joins the dialog.
    row->m_depth << element->getAttribute("deep");
    dialog.addObject(row);
    if (childOf(element, "arrow"))
        dialog.addObject(new guiImage(0, element, "arrow"));
    if (childOf(element, "user_place")) {
        auto* text = new guiText(0, element, "user_place");
        text->setText(Engine::cWString(static_cast<long>(place)));
        dialog.addObject(text);
    }
    return row;
}
