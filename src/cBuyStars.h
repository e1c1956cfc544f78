#pragma once
// The star-buying dialog. For now only the dialog base: the level's camera
// takes no input while it is shown; its store pages come with the store.

#include "system/cDialog.h"

class cBuyStars : public cDialog {
public:
    using cDialog::cDialog;
};
