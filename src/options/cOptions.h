#pragma once
// Screen mode 5, the options dialog, drawn over the screen it was opened
// from. Its page comes later; for now it closes only on the back request.

#include "cResourceLoader.h"
#include "system/cDialog.h"

class cOptions : public cDialog, public cResourceLoader {
public:
    bool m_fromLevel = false;
    int m_returnMode = 1;
};
