#pragma once
// The buy-stars button of the shop and the exchange dialog: two looks
// (state group 0 plain, 1 with a running action) chosen by its owner; a
// click reports like a plain button and keeps the look.

#include "system/buttons/guiCheckBox.h"

class cBuyStarsButton : public guiCheckBox {
public:
    cBuyStarsButton(int id, const Engine::iXML* parent, const char* tag) : guiCheckBox(id, parent, tag) {}

    int onClick(bool down) override { return guiButtonEx::onClick(down); }
};
