#pragma once
// The promo comics overlay; its pages come later, so it stays hidden.

#include "system/cDialog.h"

class cPromoComics : public cDialog {};
