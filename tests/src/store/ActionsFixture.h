#pragma once
// The game state, the price list and a hand-moved wall clock for the
// promotion tests; action files are written into the documents folder
// before start().

#include "src/StateFixture.h"

#include "store/cBonusActions.h"
#include "store/cPrices.h"

#include "support/ManualWallClock.h"

#include <string>

namespace actions_test {

class ActionsFixture : public state_test::StateFixture {
protected:
    ManualWallClock wall;

    void TearDown() override
    {
        destroyBonusActions();
        delete cApp::m_prices;
        cApp::m_prices = nullptr;
        StateFixture::TearDown();
    }
    // A root element with a "condition" and an "action" element.
    void writeAction(const std::string& file, const std::string& condition, const std::string& action)
    {
        folders.writeDocumentsFile(file, "<a><condition " + condition + "/><action " + action + "/></a>");
    }
    // Game state (kept when one exists), price list and the registry.
    void start()
    {
        if (!cApp::m_gameState)
            makeState();
        delete cApp::m_prices;
        cApp::m_prices = new cPrices();
        createBonusActions();
    }
    float multiplier() const { return cApp::m_prices ? cApp::m_prices->getMultiplier() : 0.0f; }
    // Seconds from the program's first frame.
    static void frames(int count, float dt = 1.0f / 60.0f)
    {
        for (int i = 0; i < count; ++i)
            updateBonusActions(dt);
    }
};

} // namespace actions_test
