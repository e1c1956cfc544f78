#pragma once
// A list that can scroll a given item into view.

#include "guiList.h"

#include <cstdint>

class guiListAdv : public guiList {
public:
    guiListAdv(int id, const Engine::iXML* element);

    // Scrolls so that item i is the last visible one (or to the start when
    // the items up to it fit); false when the list has no slider.
    bool scrollToItem(const uint16_t& index);
};
