#pragma once
// The confirmation for an extra hero slot bought for stars, built from a
// layout element: the description (100, printed with the price and the
// balance) with the base's buy (1) and close (2) buttons while the stars
// suffice, else the insufficient text (101, printed with the price) with
// "btncenter" (1, to the star-buying dialog) and "btnclose" (2). A price of
// one star takes the texts' "string_one" forms. The hero slots install the
// base's callbacks.

#include "system/dialogs/cDialog.h"

#include <cstdint>
#include <string>

class guiButtonEx;
class guiText;

class cBuyHeroDlg : public cDialog {
public:
    static constexpr int kDescription = 100;
    static constexpr int kInsufficient = 101;

    explicit cBuyHeroDlg(const Engine::iXML* element);

    void setPrice(int32_t stars) { m_price = stars; }
    int32_t price() const { return m_price; }
    void show(bool visible) override;

    guiText* description() const { return m_description; }
    guiText* insufficient() const { return m_insufficient; }
    guiButtonEx* centerButton() const { return m_center; }
    guiButtonEx* closeButton() const { return m_close; }
    guiButtonEx* leftButton() const { return m_leftButton; }
    guiButtonEx* rightButton() const { return m_rightButton; }

private:
    int32_t m_price = 0;
    guiText* m_description = nullptr;
    guiText* m_insufficient = nullptr;
    std::string m_descriptionFormat;
    std::string m_insufficientFormat;
    std::string m_descriptionOne; // the formats for a price of one star
    std::string m_insufficientOne;
    guiButtonEx* m_center = nullptr;
    guiButtonEx* m_close = nullptr;
};
