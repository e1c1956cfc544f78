#pragma once
// Screen mode 4, the shop, drawn over the screen it was opened from. Its
// pages come with the store; for now it stays hidden and never closes by
// itself (the back request closes it).

#include "cResourceLoader.h"
#include "system/cDialog.h"

class cShop : public cDialog, public cResourceLoader {
public:
    int m_returnMode = 1;
    bool m_showContinue = false;
    bool m_resumeLevel = false;
};
