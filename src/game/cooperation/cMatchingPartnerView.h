#pragma once
// The partner-search notice of the map screen, built from
// "missionselector/cooperation_connecting.xml": any of its buttons (or the
// back key) cancels the search.

#include "system/dialogs/cDialog.h"

class cMatchingPartnerView : public cDialog {
public:
    explicit cMatchingPartnerView(const Engine::iXML* element) : cDialog(element) {}
    // 1 when the player cancels.
    int input(float frameTime) { return processInput(frameTime) ? 1 : 0; }
};
