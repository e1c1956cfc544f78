#pragma once
// A star confirmation whose text (100) shows the current value, the
// required value and the price in place of the first "%cur", "%val" and
// "%price" (a price of one takes the text's "string_one" form, when it has
// one). With "btnbuystars" (101) the left button shows only when the
// current value suffices and 101 only when it does not; 101 runs the left
// callback too. The owner installs the base's left and right callbacks.

#include "system/dialogs/cDialog.h"

#include <cstdint>

class guiText;

class cStarsDialog : public cDialog {
public:
    static constexpr int kText = 100;
    static constexpr int kBuyStars = 101;

    cStarsDialog(const char* path, int32_t required, int32_t current, int32_t price);

    bool processInput(float frameTime) override;

    guiText* text() const { return m_text; }
    int32_t required() const { return m_required; }
    int32_t current() const { return m_current; }
    int32_t price() const { return m_price; }

private:
    guiText* m_text = nullptr;
    int32_t m_required = 0;
    int32_t m_current = 0;
    int32_t m_price = 0;
};
