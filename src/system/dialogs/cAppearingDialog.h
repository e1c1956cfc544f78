#pragma once
// A dialog that appears and hides through an effect: hiding plays the
// effect, and the dialog leaves once the effect signals it hidden.

#include "cAppearEffect.h"
#include "cDialog.h"

#include <memory>

class cAppearingDialog : public cDialog {
public:
    explicit cAppearingDialog(std::unique_ptr<iAppearEffect> effect);
    ~cAppearingDialog() override;

    // Centres again when the screen changed; drawn through the effect's transform.
    void draw() override;
    void show(bool visible) override;

protected:
    iAppearEffect& appearEffect() const { return *m_effect; }

    // Shown, or still playing its hiding.
    bool m_visible = false;

private:
    void onHidden(void*);

    std::unique_ptr<iAppearEffect> m_effect;
};
