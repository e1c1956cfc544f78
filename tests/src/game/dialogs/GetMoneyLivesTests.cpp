// The level's exchange dialog: trading stars for money and lives, the
// star-buying dialog when stars are short, the video buttons and handlers,
// and the money-per-star rate.

#include "src/shop/ShopFixture.h"

#include "cMoPubDelegate.h"
#include "cXML.h"
#include "game/dialogs/cGetMoneyLives.h"
#include "system/cXmlHolder.h"
#include "system/buttons/guiButton.h"
#include "system/widgets/guiText.h"

#include <gtest/gtest.h>

namespace {

// Checks the dialog in which the player trades stars for money or lives, or earns stars or lives
// with a video. build() loads the layout and makes a shown dialog from one of its elements; the
// tests then tap buttons or push ad states and read the results from cApp::m_gameState. Exchanges
// take effect at the tap, while a video pays only when the shared cMoPubDelegate reports its
// dismissal to the dialog that asked. The money-per-star rate is static and outlives each dialog,
// so SetUp puts it back to 1.
class GetMoneyLives : public ShopFixture {
protected:
    // Position of the 560 x 420 dialog on the 1024 x 768 frame.
    static constexpr float kDx = 232.0f;
    // The dialog is centred: (1024 - 560) / 2 = 232 across and (768 - 420) / 2 = 174 down.
    static constexpr float kDy = 174.0f;

    std::unique_ptr<cXmlHolder> layout;
    std::unique_ptr<cGetMoneyLives> dialog;
    // Set only when the fixture had to create the delegate itself; otherwise it stays null, and
    // the delete in TearDown does nothing.
    cMoPubDelegate* ads = nullptr;

    void SetUp() override
    {
        m_files[cGetMoneyLives::kFileName] = packFile(cGetMoneyLives::kFileName);
        ShopFixture::SetUp();
        if (!cMoPubDelegate::m_this)
            ads = new cMoPubDelegate();
        cGetMoneyLives::setMoneyPerStar(1.0f);
        cApp::m_gameState->setLives(10);
        cApp::m_gameState->setMoney(200, false);
        cApp::m_gameState->setStars(5);
    }

    void TearDown() override
    {
        // The dialog goes first: it was built from an element of the layout and takes state
        // changes from the delegate.
        dialog.reset();
        layout.reset();
        delete ads;
        ShopFixture::TearDown();
    }

    void build()
    {
        // One holder of the document at a time: a second one shares it.
        dialog.reset();
        layout.reset();
        layout = std::make_unique<cXmlHolder>(Engine::cString(cGetMoneyLives::kFileName));
        ASSERT_TRUE(*layout);
        Engine::iXML* element = nullptr;
        ASSERT_TRUE(layout->get()->getChild(Engine::cString(cGetMoneyLives::kElement), element));
        dialog = std::make_unique<cGetMoneyLives>(element);
        dialog->show(true);
    }
    // The centre of a button of the layout: lives in the left column, money
    // in the right, rows 0 to 2 and 3 for the video.
    void tapButton(bool money, int row)
    {
        const float x = money ? 300.0f : 40.0f;
        // Adds half a button, 80 x 22, to its corner; rows are 54 apart. Money row 2 gives x = 232
        // + 300 + 80 = 612 and y = 174 + 120 + 108 + 22 = 424.
        tap(kDx + x + 80.0f, kDy + 120.0f + static_cast<float>(row) * 54.0f + 22.0f,
            [&] { dialog->processInput(kDt); });
    }
};

// The row "money 2" trades 5 stars for 650: stars go from 5 to 0, money from 200 to 850, and lives
// stay. Three rows spend the last star, so a price equal to the stars in hand is still accepted.
TEST_F(GetMoneyLives, ExchangeTable)
{
    struct Row {
        const char* label;
        bool money;
        int row;
        bool tournament;
        int stars;
        int starsAfter;
        int moneyAfter;
        int livesAfter;
        const char* event;
    };
    const Row rows[] = {
        {"money 0", true, 0, false, 5, 4, 300, 10, "tap_money107_convert"},
        {"money 2", true, 2, false, 5, 0, 850, 10, "tap_money109_convert"},
        {"lives 1", false, 1, false, 5, 2, 200, 14, "tap_live103_convert"},
        {"tournament money", true, 1, true, 3, 0, 550, 10, "tournament_tap_money108_convert"},
        {"tournament lives", false, 0, true, 1, 0, 200, 11, "tournament_tap_live102_convert"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.label);
        cApp::m_gameState->setLives(10);
        cApp::m_gameState->setMoney(200, false);
        cApp::m_gameState->setStars(row.stars);
        cApp::m_gameState->m_gameMode = row.tournament ? 1 : 0;
        params->events.clear();
        build();
        tapButton(row.money, row.row);
        EXPECT_EQ(cApp::m_gameState->getStars(), row.starsAfter);
        EXPECT_EQ(cApp::m_gameState->getMoney(false), row.moneyAfter);
        EXPECT_EQ(cApp::m_gameState->getLives(), row.livesAfter);
        EXPECT_TRUE(params->has(row.event));
        EXPECT_FALSE(cApp::m_buyStars->isShown());
    }
    cApp::m_gameState->m_gameMode = 0;
}

TEST_F(GetMoneyLives, TooFewStarsOpensTheStarBuyingDialogAndChangesNothing)
{
    cApp::m_gameState->setStars(2);
    build();
    // This button costs 3 stars, as the tournament money row of the exchange table shows, and only
    // 2 are there.
    tapButton(true, 1);
    EXPECT_TRUE(cApp::m_buyStars->isShown());
    EXPECT_EQ(cApp::m_gameState->getStars(), 2);
    EXPECT_EQ(cApp::m_gameState->getMoney(false), 200);
    EXPECT_EQ(cApp::m_gameState->getLives(), 10);
    EXPECT_TRUE(params->events.empty() || !params->has("tap_money108_convert"));
}

TEST_F(GetMoneyLives, VideoButtonsNeedALoadedAd)
{
    build();
    for (int state : {0, 2, 5, 1, 0}) {
        SCOPED_TRACE(state);
        // Writes the field directly instead of calling onStateChanged, so the dialog must notice
        // at its next processInput. Only 1, loaded, enables the buttons, and the closing 0 proves
        // they go off again.
        cMoPubDelegate::m_this->m_state = state;
        dialog->processInput(kDt);
        EXPECT_EQ(dialog->getObject(cGetMoneyLives::ID_MONEY_ADS)->isEnabled(), state == 1);
        EXPECT_EQ(dialog->getObject(cGetMoneyLives::ID_LIVES_ADS)->isEnabled(), state == 1);
    }
}

// The request stays pending through loaded (1), is paid and cleared by dismissed (5), and is
// dropped without pay by failed (2) or loading (0). In "loaded first" the lives go from 10 to 11
// at the first 5, and the second 5 finds nothing to pay.
TEST_F(GetMoneyLives, AVideoCreditsOnlyItsOwnRequestOnce)
{
    struct Row {
        const char* label;
        bool money;
        std::vector<int> states;
        int starsAfter;
        int livesAfter;
        int watched;
    };
    // The layout gives 2 stars per money video and 1 life per lives video.
    const Row rows[] = {
        {"dismissed", true, {5}, 7, 10, 1},
        {"dismissed twice", true, {5, 5}, 7, 10, 1},
        {"loaded first", false, {1, 5, 5}, 5, 11, 1},
        {"failed", true, {2, 5}, 5, 10, 0},
        {"loading", false, {0, 5}, 5, 10, 0},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.label);
        cApp::m_gameState->setStars(5);
        cApp::m_gameState->setLives(10);
        cGameState::setInt("watch_video_count", 0);
        build();
        if (row.money)
            dialog->onMoneyVideo();
        else
            dialog->onLivesVideo();
        for (int state : row.states)
            cMoPubDelegate::m_this->onStateChanged(state);
        EXPECT_EQ(cApp::m_gameState->getStars(), row.starsAfter);
        EXPECT_EQ(cApp::m_gameState->getLives(), row.livesAfter);
        EXPECT_EQ(cGameState::getInt("watch_video_count", -1), row.watched);
        EXPECT_EQ(dialog->getPendingVideo(), 0);
    }
}

TEST_F(GetMoneyLives, AnotherRequestersVideoPaysNothing)
{
    build();
    cMoPubDelegate::m_this->onStateChanged(5);
    EXPECT_EQ(cApp::m_gameState->getStars(), 5);
    dialog->onMoneyVideo();
    dialog.reset();
    // The dialog is gone: the dismissal reaches no handler of it.
    cMoPubDelegate::m_this->onStateChanged(5);
    EXPECT_EQ(cApp::m_gameState->getStars(), 5);
    EXPECT_EQ(cGameState::getInt("watch_video_count", 0), 0);
}

TEST_F(GetMoneyLives, VideoButtonsRunTheInstalledHandlers)
{
    build();
    int money = 0;
    int lives = 0;
    dialog->setOnMoneyVideo([&](cGetMoneyLives&) { ++money; });
    dialog->setOnLivesVideo([&](cGetMoneyLives&) { ++lives; });
    // The video buttons are disabled until the dialog has seen a loaded ad, so this and one
    // processInput must come before the taps.
    cMoPubDelegate::m_this->m_state = 1;
    dialog->processInput(kDt);
    tapButton(true, 3);
    tapButton(false, 3);
    EXPECT_EQ(money, 1);
    EXPECT_EQ(lives, 1);
    EXPECT_EQ(cApp::m_gameState->getStars(), 5);
}

// The rate is to / from of the first money button: 50 / 4 = 12.5. It is static, so the order of
// the rows matters: those without a usable price must leave the 12.5 set before them.
TEST_F(GetMoneyLives, MoneyPerStarRate)
{
    struct Row {
        const char* attributes;
        float rate;
    };
    const Row rows[] = {
        {"from=\"1\" to=\"100\"", 100.0f},
        {"from=\"4\" to=\"50\"", 12.5f},
        // No price: the rate stays what the previous dialog set.
        {"from=\"0\" to=\"100\"", 12.5f},
        {"to=\"100\"", 12.5f},
        {"from=\"2\" to=\"100\"", 50.0f},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.attributes);
        const std::string text = std::string("<d autocenter=\"0\"><btn_money_0 ") + row.attributes + "/></d>";
        Engine::cXML xml(text.c_str(), static_cast<int>(text.size()));
        cGetMoneyLives built(&xml);
        EXPECT_FLOAT_EQ(cGetMoneyLives::getMoneyPerStar(), row.rate);
    }
    // Without a first money button the rate is left alone.
    const std::string text = "<d><btn_money_1 from=\"1\" to=\"7\"/></d>";
    Engine::cXML xml(text.c_str(), static_cast<int>(text.size()));
    cGetMoneyLives built(&xml);
    EXPECT_FLOAT_EQ(cGetMoneyLives::getMoneyPerStar(), 50.0f);
    // The second button's pair is kept in the dialog's own rates even though it did not set the
    // shared rate, which would have become 7.
    EXPECT_EQ(built.getRates().at(cGetMoneyLives::ID_MONEY_0 + 1), std::make_pair(1, 7));
}

TEST_F(GetMoneyLives, TheShippedLayoutPricesAStarAtAHundred)
{
    build();
    // SetUp left the rate at 1, so 100 can only come from the layout.
    EXPECT_FLOAT_EQ(cGetMoneyLives::getMoneyPerStar(), 100.0f);
    EXPECT_EQ(dialog->getRates().size(), 6u);
    EXPECT_EQ(dialog->getMoneyVideoAmount(), 2);
    EXPECT_EQ(dialog->getLivesVideoAmount(), 1);
}

} // namespace

namespace {

TEST_F(GetMoneyLives, TheDialogDrawsItsButtonsAndCounters)
{
    const sRGBA blue{60, 130, 200, 255};
    build();
    drawFrame([&] { dialog->draw(); });
    savePng("_shown");
    // Every exchange and video button, away from its captions.
    for (bool money : {false, true})
        for (int row = 0; row < 4; ++row) {
            // Samples 6 pixels inside the button's top left corner: for money row 3 that is x =
            // 232 + 300 + 6 = 538 and y = 174 + 120 + 162 + 6 = 462.
            const float x = kDx + (money ? 300.0f : 40.0f) + 6.0f;
            const float y = kDy + 120.0f + static_cast<float>(row) * 54.0f + 6.0f;
            EXPECT_TRUE(nearColor(pixel(static_cast<int>(x), static_cast<int>(y)), blue, 40)) << money << row;
        }
    // Hidden: nothing of it is drawn.
    dialog->show(false);
    drawFrame([&] { dialog->draw(); });
    // The same point as lives row 0 above, (278, 300), so the blue seen there must be gone.
    EXPECT_FALSE(nearColor(pixel(static_cast<int>(kDx + 46.0f), static_cast<int>(kDy + 126.0f)), blue, 40));
}

} // namespace

namespace {

TEST_F(GetMoneyLives, BuyStarsShowsTheSaleWithAnActionOrAPromoCode)
{
    struct Row {
        const char* label;
        bool action;
        const char* promo;
        bool sale;
    };
    const Row rows[] = {
        {"nothing", false, "", false},
        {"olympics", true, "", true},
        {"promo code", false, "SPRING", true},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.label);
        bonusActions->clear();
        addAction(new shoptest::TestAction("olympics", 20, row.action, 600));
        cGameState::setString("promocode", row.promo);
        build();
        auto* button = dynamic_cast<guiButton*>(dialog->getObject(cGetMoneyLives::ID_BUY_STARS));
        ASSERT_NE(button, nullptr);
        // The first pass checks the button as built, the second after a processInput, so updating
        // the dialog must not change the sale look.
        for (int frame = 0; frame < 2; ++frame) {
            EXPECT_EQ(button->getState(), row.sale ? 1u : 0u);
            EXPECT_EQ(button->getCaption(1)->m_visible, row.sale);
            dialog->processInput(kDt);
        }
    }
}

} // namespace
