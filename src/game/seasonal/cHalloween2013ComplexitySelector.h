#pragma once
// The speech bubble of the seasonal figure ("view"/"bubble_view"): apply
// buys the easier mission for the easy cost in stars, decline and close
// take the harder one. It flies in and out with its own appear effect.

#include "system/dialogs/cAppearingDialog.h"

#include <functional>
#include <memory>

class cAppearEffect;

class cHalloween2013ComplexitySelector : public cAppearingDialog {
public:
    static constexpr const char* kBuffTypeKey = "halloween_buff_type";
    static constexpr int kApplyId = 100;
    static constexpr int kDeclineId = 101;
    static constexpr int kCloseId = 102;
    static constexpr int kCostId = 103;

    // One callback; a second attach is a caller's fault.
    class cListener {
    public:
        void attach(std::function<void()> callback);
        void fire() const;

    private:
        std::function<void()> m_listener;
    };

    cHalloween2013ComplexitySelector();

    bool processInput(float frameTime) override;

    bool isVisible() const { return m_visible; }
    unsigned getEasyCost() const { return m_easyCost; }
    cAppearEffect* getAppearEffect() const;

    cListener m_easyListener;
    cListener m_hardListener;

private:
    bool chooseEasy();
    void chooseHard();

    float m_easyCoef = 1.0f;
    unsigned m_easyCost = 0;
    float m_hardCoef = 1.0f;
    unsigned m_hardCost = 0;
};
