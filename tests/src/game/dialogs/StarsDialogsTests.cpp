// The star confirmations, the hero-slot purchase, the stars-added notice and
// the buy-stars button: placeholders replaced once each, the buy button in
// place of the left one when the stars fall short, the hero dialog's two
// looks around its price with texts printed safely, the notice read again
// after hiding, and a button press that keeps the look.

#include "DialogsFixture.h"

#include "game/dialogs/cAddStarsDialog.h"
#include "game/dialogs/cBuyHeroDlg.h"
#include "game/dialogs/cBuyStarsButton.h"
#include "game/dialogs/cStarsDialog.h"
#include "system/buttons/guiButtonEx.h"
#include "system/widgets/guiManager.h"
#include "system/widgets/guiText.h"

#include "cXML.h"

namespace {

// The callbacks hand their data pointer back untyped, so whatever is registered with this function
// must point to an int that outlives the dialog's use of it.
void countCall(void* data) { ++*static_cast<int*>(data); }

// The 440 x 240 confirmations at (292, 264): left (and buy stars) and right.
constexpr float kLeft[2] = {404, 456};

// A confirmation with the game's look and the given text.
std::string confirmation(const std::string& text)
{
    // The text goes into the attribute unescaped, so a case must not hold a double quote, an
    // ampersand or a less-than sign, or the layout stops being valid XML.
    return "<dialog autocenter=\"1\" bounding_box=\"440,240\"><text texture=\"fonts/sans16.png\" "
           "font=\"fonts/sans16.fnt\" localized=\"0\" position=\"220,100\" string=\"" +
           text + "\"/></dialog>";
}

// The cases are shown with 10 required, 3 current and a price of 7, so %val gives 10, %cur gives 3
// and %price gives 7. In "%price%val%cur" the results join to 7, 10 and 3, read as "7103". A
// second use of the same placeholder stays as text, and so do printf conversions.
const struct {
    const char* text;
    const wchar_t* shown;
} kPlaceholderCases[] = {
    {"You have %cur of %val stars, pay %price?", L"You have 3 of 10 stars, pay 7?"},
    {"%cur %cur %val %val %price %price", L"3 %cur 10 %val 7 %price"},
    {"%price%val%cur", L"7103"},
    {"Nothing to replace here", L"Nothing to replace here"},
    {"100% sure: %d %s", L"100% sure: %d %s"},
};

// SetUp and the test both build the path from the case's index, which ties a layout to its
// expected text.
std::string casePath(size_t n) { return "game/stars_case_" + std::to_string(n) + ".xml"; }

class StarsDialogs : public DialogsFixture {
protected:
    void SetUp() override
    {
        // The case layouts are put into m_files before the base set-up runs, so that it starts
        // with them in place.
        for (size_t n = 0; n < std::size(kPlaceholderCases); ++n)
            m_files[casePath(n)] = confirmation(kPlaceholderCases[n].text);
        DialogsFixture::SetUp();
    }
};

TEST_F(StarsDialogs, OnlyTheFirstOfEachPlaceholderIsReplaced)
{
    // The counter must advance once a case in the table's order, since the path it gives was
    // filled from the same index in SetUp.
    size_t n = 0;
    for (const auto& c : kPlaceholderCases) {
        cStarsDialog dialog(casePath(n++).c_str(), 10, 3, 7);
        // A fatal check, because the next line dereferences the text.
        ASSERT_NE(dialog.text(), nullptr) << c.text;
        EXPECT_EQ(dialog.text()->getText(), Engine::cWString(c.shown)) << c.text;
    }
    // A layout that can't be found still gives a usable object: it has no text, and processInput
    // reports nothing instead of failing.
    cStarsDialog missing("game/no_such_confirmation.xml", 10, 3, 7);
    EXPECT_EQ(missing.text(), nullptr);
    EXPECT_FALSE(missing.processInput(kDt));
}

TEST_F(StarsDialogs, TheBuyButtonTakesTheLeftButtonsPlaceWhenTheStarsFallShort)
{
    // The second row is the boundary: 10 of 10 stars counts as enough, so the left button stays.
    // The last row is one star short, 4 of 5, and shows the buy button.
    const struct {
        const char* file;
        int required, current;
        bool leftShown;
    } cases[] = {{"game/confirmation_nostars.xml", 10, 3, false},
                 {"game/confirmation_nostars.xml", 10, 10, true},
                 {"game/confirmation_nomoney.xml", 4, 9, true},
                 {"game/confirmation_buy_for_stars.xml", 5, 4, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.file) + " " + std::to_string(c.current) + "/" + std::to_string(c.required));
        cStarsDialog dialog(c.file, c.required, c.current, 2);
        // Separate counters tell an accept from a cancel, so a tap that reached the wrong callback
        // shows up.
        int accepted = 0, cancelled = 0;
        dialog.setLeftButtonCallback(countCall, &accepted);
        dialog.setRightButtonCallback(countCall, &cancelled);
        dialog.show(true);
        // Both objects exist whichever one is shown; the choice is made through m_visible, so the
        // lookups by id work in either look.
        ASSERT_NE(dialog.getObject(1), nullptr);
        ASSERT_NE(dialog.getObject(cStarsDialog::kBuyStars), nullptr);
        EXPECT_EQ(dialog.getObject(1)->m_visible, c.leftShown);
        EXPECT_EQ(dialog.getObject(cStarsDialog::kBuyStars)->m_visible, !c.leftShown);
        // Either way the button on that spot accepts.
        bool fired = false;
        // The lambda may run for several frames, and the press may be reported in just one of
        // them. processInput stands before the || so that it still runs after a hit, and the flag
        // keeps that hit.
        tap(kLeft[0], kLeft[1], [&] { fired = dialog.processInput(kDt) || fired; });
        EXPECT_TRUE(fired);
        // The result tells the two buttons apart, 1 or kBuyStars, although both run the callback
        // set for the left button.
        EXPECT_EQ(dialog.getResult(), c.leftShown ? 1 : cStarsDialog::kBuyStars);
        EXPECT_EQ(accepted, 1);
        EXPECT_EQ(cancelled, 0);
    }
}

// The hero-slot confirmation element as the tower bar carries it.
const char* const kHeroDialog = R"(<confirmation_dialog autocenter="1" bounding_box="440,240">
  <description texture="fonts/sans16.png" font="fonts/sans16.fnt" localized="0" position="220,90" string="%FORMAT%"/>
  <insufficient texture="fonts/sans16.png" font="fonts/sans16.fnt" localized="0" position="220,90" string="%SHORT%"/>
  <btnleft><button><out texture="menu/small_out" rect="256,0,176,48" position="24,168"/></button></btnleft>
  <btnright><button><out texture="menu/small_out" rect="256,0,176,48" position="240,168"/></button></btnright>
  <btncenter><button><out texture="menu/small_out" rect="256,0,176,48" position="132,168"/></button></btncenter>
  <btnclose><button><out texture="menu/small_out" rect="256,0,176,48" position="400,8"/></button></btnclose>
</confirmation_dialog>)";

std::string heroDialog(const std::string& format, const std::string& shortFormat)
{
    std::string text = kHeroDialog;
    // The lengths 8 and 7 are those of "%FORMAT%" and "%SHORT%" and must change with them. The
    // second search runs over the text already filled, so a format must not contain "%SHORT%"
    // itself.
    text.replace(text.find("%FORMAT%"), 8, format);
    text.replace(text.find("%SHORT%"), 7, shortFormat);
    return text;
}

TEST_F(StarsDialogs, TheHeroSlotDialogShowsTheOfferFromExactlyThePrice)
{
    auto xml = parse(heroDialog("A slot for %d stars? You have %d.", "You need %d stars."));
    // One dialog serves the whole table, so showing it again has to switch the look both ways:
    // short at 19, offer at 20 and 75, short again at 0.
    cBuyHeroDlg dialog(xml.get());
    dialog.setPrice(20);
    ASSERT_NE(dialog.description(), nullptr);
    ASSERT_NE(dialog.insufficient(), nullptr);
    ASSERT_NE(dialog.centerButton(), nullptr);
    ASSERT_NE(dialog.closeButton(), nullptr);
    const struct {
        int stars;
        bool offer;
        const wchar_t* text;
    } cases[] = {{19, false, L"You need 20 stars."}, {20, true, L"A slot for 20 stars? You have 20."},
                 {75, true, L"A slot for 20 stars? You have 75."}, {0, false, L"You need 20 stars."}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.stars);
        // The stars are set before show(true), which picks the look and prints the numbers; a
        // change made afterwards would not be in the text being checked.
        cApp::m_gameState->setStars(c.stars);
        dialog.show(true);
        EXPECT_EQ(dialog.description()->m_visible, c.offer);
        EXPECT_EQ(dialog.leftButton()->m_visible, c.offer);
        EXPECT_EQ(dialog.rightButton()->m_visible, c.offer);
        EXPECT_EQ(dialog.insufficient()->m_visible, !c.offer);
        EXPECT_EQ(dialog.centerButton()->m_visible, !c.offer);
        EXPECT_EQ(dialog.closeButton()->m_visible, !c.offer);
        EXPECT_EQ((c.offer ? dialog.description() : dialog.insufficient())->getText(), Engine::cWString(c.text));
        dialog.show(false);
    }
}

TEST_F(StarsDialogs, HeroTextsThatDoNotFitTheirNumbersAreShownAsTheyAre)
{
    // Long enough to show that the printed text is not cut: 400 letters plus " 20" must come out
    // whole.
    const std::string longText(400, 'x');
    // With a price of 20, 50 stars select the offer text and 1 star the short one. The offer takes
    // the price and then the stars, so "Slot %d, %d" gives "Slot 20, 50". The short text has one
    // number to give, so a second %d makes it unprintable, as %s and %n do; it is then shown raw
    // with a warning.
    const struct {
        std::string format, shortFormat;
        int stars;
        std::wstring shown;
        bool warned;
    } cases[] = {
        {"Slot: %s for %d", "short", 50, L"Slot: %s for %d", true},
        {"Slot %d", "Need %d or %d", 1, L"Need %d or %d", true},
        {"ok", "Need %n", 1, L"Need %n", true},
        {"Slot %d, %d", "short", 50, L"Slot 20, 50", false},
        {"ok", longText + " %d", 1, std::wstring(400, L'x') + L" 20", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.format + " / " + c.shortFormat);
        // Emptied for each case, or a warning from an earlier row would count for a later one.
        log.clear();
        auto xml = parse(heroDialog(c.format, c.shortFormat));
        cBuyHeroDlg dialog(xml.get());
        dialog.setPrice(20);
        cApp::m_gameState->setStars(c.stars);
        dialog.show(true);
        // The same threshold as the price set above: from 20 stars on the offer is the text on
        // show.
        guiText* text = c.stars >= 20 ? dialog.description() : dialog.insufficient();
        EXPECT_EQ(text->getText(), Engine::cWString(c.shown.c_str()));
        EXPECT_EQ(log.contains("(WW) cBuyHeroDlg"), c.warned);
    }
}

TEST_F(StarsDialogs, TheAddedStarsNoticePrintsItsAmountAndIsReadAgainAfterHiding)
{
    cAddStarsDialog notice;
    EXPECT_EQ(notice.text(), nullptr) << "read on showing";
    // One star reads in the singular.
    const std::pair<int, const char*> amounts[] = {{25, "+25 stars"}, {1, "+1 star"}, {7, "+7 stars"}};
    for (const auto& [amount, shown] : amounts) {
        // The amount is given before the notice is shown, because showing it reads the layout and
        // prints the text.
        notice.setAmount(amount);
        notice.show(true);
        ASSERT_NE(notice.text(), nullptr);
        EXPECT_EQ(notice.text()->getText(), Engine::cWString(shown));
        EXPECT_TRUE(notice.isShown());
        // "Great" at (112, 136) of the 400 x 200 notice at (312, 284).
        bool closed = false;
        // The button's corner lies at (424, 420) on the screen, so the tap falls 88 to the right
        // of it and 24 below.
        tap(512, 444, [&] { closed = notice.processInput(kDt) || closed; });
        EXPECT_TRUE(closed);
        EXPECT_FALSE(notice.isShown());
        // Hiding drops the widget, so a pointer taken from text() must not be kept past this
        // point; the next round asks for it again.
        EXPECT_EQ(notice.text(), nullptr) << "dropped on hiding";
    }
}

TEST_F(StarsDialogs, PressingABuyStarsButtonKeepsItsLook)
{
    auto xml = parse(R"(<page><buy><button>
        <out texture="menu/small_out" rect="256,0,176,48" position="100,100"/>
        <group group_id="1"><out texture="level_dialogs/star" rect="192,0,32,32" position="100,100"/></group>
      </button></buy></page>)");
    guiManager widgets;
    // The button is handed to the manager as a raw pointer and not deleted here; it is used below
    // while the manager is still in scope.
    auto* button = new cBuyStarsButton(7, xml.get(), "buy");
    widgets.addObject(button);
    // Both looks are pressed, and look 1 twice in a row, so a press that toggled or reset the
    // state would be caught.
    for (unsigned look : {0u, 1u, 1u, 0u}) {
        button->setState(look);
        int clicked = 0;
        tap(120, 110, [&] {
            // Stores non-zero ids alone, so a frame without a click after the reporting one does
            // not wipe the result.
            if (const int id = widgets.processInput(kDt))
                clicked = id;
        });
        EXPECT_EQ(clicked, 7) << "reports the click";
        EXPECT_EQ(button->getState(), look);
    }
}

} // namespace
