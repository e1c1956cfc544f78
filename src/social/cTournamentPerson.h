#pragma once
// One person of the lead and overtake dialogs: a friend row built from the
// element, its "arrow" image and its "user_place" text with the place.

#include "FacebookDelegate.h"

#include <cstdint>

class cDialog;
class cFriend;
namespace Engine {
class iXML;
}

// Adds the row and its parts to the dialog; null without the element.
cFriend* addPersonRow(cDialog& dialog, int id, const Engine::iXML* element, const sFacebookUser& person,
                      int32_t score, int32_t place, int playerRow);
