#pragma once
// The stars-added notice of the overlay chain ("common/addstarsdialog.xml"):
// its text (100) is the layout's format printed with the amount (its
// "string_one" form for one star). The layout
// is read on showing and dropped on hiding.

#include "system/dialogs/cDialog.h"

#include <cstdint>
#include <string>

class guiText;

class cAddStarsDialog : public cDialog {
public:
    static constexpr const char* kFileName = "common/addstarsdialog.xml";
    static constexpr int kText = 100;

    cAddStarsDialog() = default;

    void setAmount(int32_t stars) { m_amount = stars; }
    int32_t amount() const { return m_amount; }

    void show(bool visible) override;
    // Result 1 hides the notice and answers true.
    bool processInput(float frameTime) override;

    guiText* text() const { return m_text; }

private:
    guiText* m_text = nullptr;
    std::string m_format;
    std::string m_formatOne; // for one star added
    int32_t m_amount = 0;
};
