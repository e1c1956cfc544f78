#pragma once
// The level camera. For now only the tap counter its double-tap zoom counts
// with, which dialogs reset so that a tap on a dialog never counts.

#include <cstdint>

class cPanZoom {
public:
    int32_t m_tapCount = 0;
};
