// The hero slots of the tower bar: where the rebuild puts the slots and the
// extra-slot button, buying a slot, taps, storing a carried tower, the
// number of slots in use, the walk along a slot's path and the slots' block
// of the resume file.

#include "TowersBarFixture.h"

#include "game/cGame.h"
#include "game/hud/cTowerHeroSlot.h"
#include "game/towers/cTowerBase.h"
#include "game/towers/cTowersManager.h"
#include "system/widgets/guiManager.h"

#include "state/cResumeGame.h"
#include "iFile.h"
#include "iFileManager.h"
#include "cXML.h"
#include "game/towers/cFloatedTower.h"
#include "game/world/cPanZoom.h"
#include "game/world/cWorld.h"

#include "support/BufferFile.h"

#include <cstring>
#include <vector>

namespace {

using namespace bar_test;

// Builds the slots from small XML texts, without a level. Tests that need something to answer the
// slots' requests publish m_shell through withShell().
class HeroSlots : public BarScreen {
protected:
    void TearDown() override
    {
        m_slots.reset();
        m_xml.reset();
        // Cleared just when it is the shell, which dies with this fixture; a game pointer set in
        // some other way is left to the base tear-down.
        if (cApp::m_game == &m_shell)
            cApp::m_game = nullptr;
        BarScreen::TearDown();
    }

    cHeroSlots& make(const std::string& xml)
    {
        // The old slots go before their document is replaced, so a reference from an earlier call
        // must not be used after this one.
        m_slots.reset();
        m_xml = std::make_unique<Engine::cXML>(xml.c_str(), static_cast<int>(xml.size()));
        m_slots = std::make_unique<cHeroSlots>(m_xml.get());
        return *m_slots;
    }

    // A level screen without a level: what the slots ask of the level is recorded.
    void withShell() { cApp::m_game = &m_shell; }

    // The kind is taken from the press frame. The release frame is still played, so that the next
    // tap starts with the finger up, but its result is dropped.
    void tap(const cVector2& at, int* result)
    {
        touch->press(at);
        TouchScript::frame();
        *result = m_slots->onTap(1.0f / 60);
        touch->release();
        TouchScript::frame();
        m_slots->onTap(1.0f / 60);
    }

    std::unique_ptr<Engine::cXML> m_xml;
    std::unique_ptr<cHeroSlots> m_slots;
    cGame m_shell;
};

TEST_F(HeroSlots, TheRebuildPlacesFilledSlotsAndWhileCollectingEverySlotAndTheExtraButton)
{
    // Places are 56 apart, starting at 248. Outside the collection empty slots close up: in the
    // first row slots 2 and 3 take 248 and 304. While collecting, empty slots keep their places,
    // and the extra button takes the next one, 248 + 3 * 56 = 416, as long as fewer slots are in
    // use than the total.
    const struct {
        bool collecting;
        int total;
        std::vector<int> kinds;  // slots 1..in use
        std::vector<float> xs;   // of the visible slots, in number order
        float extraX;            // -1: no extra-slot button
    } cases[] = {
        {false, 4, {-1, 2, 0}, {248, 304}, -1},
        {false, 4, {1, -1}, {248}, -1},
        {false, 4, {-1, -1}, {}, -1},
        {true, 4, {-1, 2, 0}, {248, 304, 360}, 416},
        {true, 4, {-1, -1, -1, 3}, {248, 304, 360, 416}, -1},
        {true, 2, {2}, {248}, 304},
    };
    for (const auto& c : cases) {
        // The map keeps its entries from the previous row, so it is emptied before the new kinds
        // are set.
        state().m_heroTowers.clear();
        for (size_t i = 0; i < c.kinds.size(); ++i)
            state().setHeroTowerProperties(static_cast<int>(i) + 1, cHeroTowerProperties(c.kinds[i], 0, 0, 0));
        // Both the kinds and the flag are set before the slots are built, since building them
        // already places the widgets.
        state().m_collectingHeroes = c.collecting;
        cHeroSlots& s = make("<bar>" + slotsXml(4) + heroXml(c.total, static_cast<int>(c.kinds.size())) + "</bar>");
        ASSERT_EQ(s.getSlotsInUse(), static_cast<int>(c.kinds.size()));
        std::vector<float> xs;
        for (int n = 1; n <= s.getSlotsInUse(); ++n) {
            cTowerHeroSlot* slot = s.getSlot(n);
            ASSERT_NE(slot, nullptr) << n;
            if (slot->isVisible()) {
                xs.push_back(slot->getIconPoint().x);
                EXPECT_FLOAT_EQ(slot->getIconPoint().y, 8.0f);
            }
        }
        EXPECT_EQ(xs, c.xs) << c.collecting << " " << c.kinds.size();
        guiObject* extra = s.widgets().getObject(cHeroTowerSlotAdditional::kId);
        // Without a place the button is not merely hidden: the lookup by id finds nothing.
        if (c.extraX < 0) {
            EXPECT_EQ(extra, nullptr);
        } else {
            ASSERT_NE(extra, nullptr);
            EXPECT_FLOAT_EQ(extra->getPosition().x, c.extraX);
        }
    }
    state().m_collectingHeroes = false;
}

TEST_F(HeroSlots, WhileCollectingAFilledSlotShowsItsKindAnEmptyOneItsFrameAndTheExtraButtonItsPlus)
{
    state().setHeroTowerProperties(1, cHeroTowerProperties(2, 0, 0, 0));
    state().setHeroTowerProperties(2, cHeroTowerProperties(-1, 0, 0, 0));
    state().m_collectingHeroes = true;
    cHeroSlots& s = make("<bar>" + slotsXml(4) + heroXml(4, 2) + "</bar>");
    // The picture is checked by counting pixels close to a colour inside a rectangle. Slot 1 spans
    // x 248 to 296, slot 2 starts at 304 and the extra button at 360.
    drawFrame([&s] { s.draw(); });
    EXPECT_GT(countNear(248, 8, 296, 40, 220, 140, 30), 200) << "slot 1's flamethrower";
    EXPECT_GT(countNear(248, 56, 296, 72, 55, 37, 18), 100) << "slot 1's price plate";
    EXPECT_GT(countNear(304, 8, 352, 56, 250, 220, 120), 25) << "slot 2's dashed frame";
    EXPECT_EQ(countNear(304, 8, 352, 56, 220, 140, 30), 0);
    EXPECT_GT(countNear(360, 8, 408, 56, 255, 255, 255), 100) << "the extra slot's plus";
    // Outside the collection the empty slot and the extra button are gone.
    state().m_collectingHeroes = false;
    // Changing the flag does not move the widgets by itself; the rebuild applies it.
    s.rebuild();
    drawFrame([&s] { s.draw(); });
    EXPECT_GT(countNear(248, 8, 296, 40, 220, 140, 30), 200);
    EXPECT_EQ(countNear(304, 8, 352, 56, 250, 220, 120), 0);
    EXPECT_EQ(countNear(360, 8, 408, 56, 255, 255, 255), 0);
}

TEST_F(HeroSlots, ABoughtSlotRaisesTheProfileCountAtOnceAndTooFewStarsOpenTheStarShop)
{
    // The shell has to be published before the tap, because the slots pass their requests on to
    // cApp::m_game.
    withShell();
    state().m_collectingHeroes = true;
    cHeroSlots& s = make("<bar>" + slotsXml(4) + heroXml(4, 1) + "</bar>");
    EXPECT_EQ(s.getSlotPrice(), 30);
    // The extra-slot button opens the level's buy-slot dialog.
    int kind = 0;
    // The extra button follows the one slot in use, at x 304; 24 is half of its width of 48.
    tap(cVector2(304 + 24, 32), &kind);
    // The extra button is no tower, so the tap reports -1 while the request goes to the level.
    EXPECT_EQ(kind, -1);
    EXPECT_EQ(m_shell.m_buyHeroSlotRequests, 1);
    EXPECT_EQ(m_shell.m_buyHeroSlotPrice, 30);
    // The slots remember that a dialog is open until buySlot() has run, whether or not the
    // purchase succeeds.
    EXPECT_FALSE(s.isDialogClosed());

    // One star less than the price: the shop is asked for, and neither the stars nor the bought
    // count changes.
    state().setStars(29);
    s.buySlot();
    EXPECT_EQ(m_shell.m_buyStarsRequests, 1);
    EXPECT_EQ(state().getStars(), 29);
    EXPECT_EQ(cGameState::getInt(cHeroSlots::kBoughtKey, 0), 0);
    EXPECT_TRUE(s.isDialogClosed());

    state().setStars(100);
    s.buySlot();
    EXPECT_EQ(state().getStars(), 70);
    // The purchase is kept as a count under kBoughtKey, apart from the number in the layout, and
    // this is how it carries over to later levels.
    EXPECT_EQ(cGameState::getInt(cHeroSlots::kBoughtKey, 0), 1);
    EXPECT_EQ(s.getSlotsInUse(), 2);
    ASSERT_NE(s.getSlot(2), nullptr);
    // With two slots in use the button moves one place on, from 304 to 360.
    EXPECT_FLOAT_EQ(s.widgets().getObject(cHeroTowerSlotAdditional::kId)->getPosition().x, 360.0f);
    // The next level starts with one more slot in use.
    cHeroSlots& next = make("<bar>" + slotsXml(4) + heroXml(4, 1) + "</bar>");
    // One slot from the layout and one bought make two.
    EXPECT_EQ(next.getSlotsInUse(), 2);
    state().m_collectingHeroes = false;
}

TEST_F(HeroSlots, SlotsInUseAreCappedAtTheTotal)
{
    // Three slots from the layout and five bought would make eight; the total of four limits them.
    cGameState::setInt(cHeroSlots::kBoughtKey, 5);
    state().m_collectingHeroes = true;
    cHeroSlots& s = make("<bar>" + slotsXml(4) + heroXml(4, 3) + "</bar>");
    EXPECT_EQ(s.getSlotsInUse(), 4);
    EXPECT_EQ(s.getSlots().size(), 4u);
    EXPECT_EQ(s.widgets().getObject(cHeroTowerSlotAdditional::kId), nullptr);
    state().setHeroTowerProperties(4, cHeroTowerProperties(1, 5, 0, 1));
    // The return value is the number of slots in use, and the entry set just before now stands in
    // the slots' own records.
    EXPECT_EQ(s.readFromState(), 4);
    EXPECT_EQ(s.getSlots()[3].m_kind, 1);
    // The state's entry is overwritten first, so the kind found after writeToState can come from
    // nowhere but the slots' records.
    state().setHeroTowerProperties(4, cHeroTowerProperties());
    s.writeToState(true);
    EXPECT_EQ(state().getHeroTowerProperties(4).m_kind, 1);
    // The five bought slots must not leave an entry beyond the total in the state.
    EXPECT_EQ(state().heroTowers().count(5), 0u);
    state().m_collectingHeroes = false;
}

TEST_F(HeroSlots, ATapGivesTheKindAndSelectsMinusTheSlotAndAnEmptySlotGivesNothing)
{
    state().setHeroTowerProperties(1, cHeroTowerProperties(-1, 0, 0, 0));
    state().setHeroTowerProperties(2, cHeroTowerProperties(3, 0, 0, 0));
    state().m_collectingHeroes = true;
    cHeroSlots& s = make("<bar>" + slotsXml(4) + heroXml(4, 2) + "</bar>");
    // Starts at 0, a valid kind, so the later checks can't pass by leaving it untouched.
    int kind = 0;
    tap(heroCentre(2), &kind);
    EXPECT_EQ(kind, 3);
    // A hero slot is stored as its negative number: slot 2 becomes -2.
    EXPECT_EQ(state().m_selectedHeroSlot, -2);
    EXPECT_FLOAT_EQ(s.getTappedPoint().x, 304.0f);
    tap(heroCentre(1), &kind);
    EXPECT_EQ(kind, -1);
    // Tapping an empty slot does not clear the selection; it still names the slot tapped before.
    EXPECT_EQ(state().m_selectedHeroSlot, -2);
    state().m_collectingHeroes = false;
}

TEST_F(HeroSlots, WithoutSlotsTheErrorIsLoggedAndAFilledSlotShowsTheEmptyPicture)
{
    state().setHeroTowerProperties(1, cHeroTowerProperties(1, 0, 0, 0));
    cHeroSlots& s = make("<bar>" + heroXml(4, 1) + "</bar>");
    EXPECT_TRUE(log.contains("(EE) Slots not defined")) << log.text();
    ASSERT_NE(s.getSlot(1), nullptr);
    // Without pictures the slot has no button, yet it keeps its area and can still be hit.
    EXPECT_EQ(s.getSlot(1)->getCurrentButton(), nullptr);
    EXPECT_TRUE(s.getSlot(1)->hitTest(heroCentre(1)));
}

TEST_F(HeroSlots, ASlotWalksItsPathToTheDeepestNodeThereIsAndAKindOutsideTheTreeShowsEmpty)
{
    // The path picks the branches below the kind's root. A level deeper than the path or the tree
    // can serve, as in the third and fourth rows, still gives a button. Kinds 4 and 7 are outside
    // the tree and -1 is an empty slot; these give none.
    const struct {
        int kind;
        int treeLevel;
        const char* path;
        bool button;
    } cases[] = {{0, 0, "", true}, {1, 1, "1", true}, {2, 4, "1/01", true}, {3, 1, "", true},
                 {4, 0, "", false}, {7, 1, "0", false}, {-1, 0, "", false}};
    for (const auto& c : cases) {
        cHeroTowerProperties p(c.kind, 0, c.treeLevel, 0);
        p.m_path = c.path;
        state().setHeroTowerProperties(1, p);
        cHeroSlots& s = make("<bar>" + slotsXml(4) + heroXml(4, 1) + "</bar>");
        cTowerHeroSlot* slot = s.getSlot(1);
        ASSERT_NE(slot, nullptr);
        EXPECT_EQ(slot->getCurrentButton() != nullptr, c.button) << c.kind << " " << c.path;
        if (slot->getCurrentButton()) {
            EXPECT_EQ(slot->getCurrentButton()->getHeroKind(), c.kind);
            EXPECT_EQ(slot->getCurrentButton()->getPrice(), m_tree->getHeroPrice(static_cast<unsigned>(c.kind)));
        }
    }
}

TEST_F(HeroSlots, ASlotReadsTheGameStatesEntryAgainAfterTheMapIsRefilled)
{
    state().setHeroTowerProperties(1, cHeroTowerProperties(2, 0, 0, 1));
    cHeroSlots& s = make("<bar>" + slotsXml(4) + heroXml(4, 1) + "</bar>");
    // Asked for once before the refill, so that a slot which kept the address would now hold a
    // stale one.
    ASSERT_NE(s.getSlot(1)->getProperties(), nullptr);
    // A profile load empties the map and fills it anew.
    state().m_heroTowers.clear();
    state().setHeroTowerProperties(1, cHeroTowerProperties(-1, 0, 0, 0));
    ASSERT_NE(s.getSlot(1)->getProperties(), nullptr);
    // Compares addresses: the slot must give the entry now in the map, not a copy or the entry
    // destroyed by clear().
    EXPECT_EQ(s.getSlot(1)->getProperties(), &state().getHeroTowerProperties(1));
    EXPECT_EQ(s.getSlot(1)->getProperties()->m_kind, -1);
    drawFrame([&s] { s.draw(); });
    // A record of the slot's own, outside the state, is kept as given.
    cHeroTowerProperties own(0, 0, 0, 0);
    s.getSlot(1)->setProperties(&own);
    EXPECT_EQ(s.getSlot(1)->getProperties(), &own);
}

// The slots' block: N, then N length-prefixed records.
std::string block(const std::vector<std::string>& records, int32_t count = -2)
{
    std::string bytes;
    // Appends the four bytes of the number as they lie in memory, with no change of byte order.
    auto put = [&bytes](int32_t v) { bytes.append(reinterpret_cast<const char*>(&v), 4); };
    // -2 stands for "use the real number of records". It is not -1 because that is itself a
    // damaged count to be tested.
    put(count == -2 ? static_cast<int32_t>(records.size()) : count);
    for (const std::string& r : records) {
        put(static_cast<int32_t>(r.size()));
        bytes += r;
    }
    return bytes;
}

TEST_F(HeroSlots, TheBlockRoundTripsWithAMissingSlotWrittenEmptyAndDamagedBlocksAreRefused)
{
    cHeroTowerProperties first(0, 12.5f, 1, 2);
    first.m_path = "1";
    state().setHeroTowerProperties(1, first);
    state().setHeroTowerProperties(3, cHeroTowerProperties(2, 3, 0, 1));
    cHeroSlots& s = make("<bar>" + slotsXml(4) + heroXml(4, 3) + "</bar>");
    // Slot 2 is in use but has no entry, and slot 4 is not in use. Both are still written, as
    // empty records, so the block holds four records for the total of four.
    state().m_heroTowers.erase(2);
    state().m_heroTowers.erase(4);
    BufferFile file;
    s.save(&file);
    // A record is text: four numbers and then the path. With an empty path the space after the
    // fourth number remains, so it belongs to the expected bytes.
    EXPECT_EQ(std::string(file.bytes.begin(), file.bytes.end()),
              block({"0 12.5 1 2 1", "-1 0 0 0 ", "2 3 0 1 ", "-1 0 0 0 "}));

    // Emptied so that the values checked after loading must come from the block.
    state().m_heroTowers.clear();
    file.seek(0, 0);
    EXPECT_TRUE(s.loadBlock(&file));
    EXPECT_TRUE(state().getHeroTowerProperties(1) == first);
    EXPECT_EQ(state().getHeroTowerProperties(2).m_kind, -1);
    EXPECT_EQ(state().getHeroTowerProperties(3).m_kind, 2);

    // More records than slots: all are stored.
    BufferFile more;
    // Six records for four slots: the block's own count decides how many are stored, and the sixth
    // reaches the state.
    const std::string six = block({"1 0 0 0 ", "1 0 0 0 ", "1 0 0 0 ", "1 0 0 0 ", "3 0 0 0 ", "2 0 0 0 "});
    more.bytes.assign(six.begin(), six.end());
    EXPECT_TRUE(s.loadBlock(&more));
    EXPECT_EQ(state().getHeroTowerProperties(6).m_kind, 2);

    // Builds a block of one record whose stated length is free to disagree with the 8 bytes of
    // text that follow.
    auto withLength = [](int32_t length) {
        std::string bytes = block({}, 1);
        bytes.append(reinterpret_cast<const char*>(&length), 4);
        return bytes + "1 0 0 0 ";
    };
    // Wrong counts and lengths have to be refused before they are used. For instance, a length of
    // 64 is within the cap but has just 8 bytes behind it, and the last row ends after two of the
    // count's four bytes.
    const struct {
        const char* what;
        std::string bytes;
    } damaged[] = {
        {"negative count", block({}, -1)},
        {"count over the cap", block({}, 100000)},
        {"count beyond the bytes", block({"1 0 0 0 "}, 3)},
        {"length over the cap", withLength(cHeroTowerProperties::kMaxTextLength + 1)},
        {"length beyond the bytes", withLength(64)},
        {"length below -1", withLength(-2)},
        {"no count", std::string("\x01\x00", 2)},
    };
    for (const auto& d : damaged) {
        state().m_heroTowers.clear();
        BufferFile bad;
        bad.bytes.assign(d.bytes.begin(), d.bytes.end());
        EXPECT_FALSE(s.loadBlock(&bad)) << d.what;
    }
    // A record of length -1 holds no text: the slot is empty.
    BufferFile none;
    // Keeps the count and the length, four bytes each, and cuts off the text, as a length of -1
    // has none.
    const std::string noText = withLength(-1).substr(0, 8);
    none.bytes.assign(noText.begin(), noText.end());
    EXPECT_TRUE(s.loadBlock(&none));
    EXPECT_EQ(state().getHeroTowerProperties(1).m_kind, -1);
}

TEST_F(HeroSlots, ACarriedTowerDroppedOnASlotIsStoredAndTheSlotsTowerTakesItsPlace)
{
    m_game = std::make_unique<cGame>();
    ASSERT_TRUE(m_game->loadLevel());
    cTowersManager& towers = *m_game->getTowersManager();
    ASSERT_NE(m_game->getTowersBar(), nullptr);
    cHeroSlots& s = *m_game->getTowersBar()->getHeroSlots();
    // Slot 1 holds a tower of kind 3 before the placement opens, so the drop below is an exchange
    // and not a plain store.
    state().setHeroTowerProperties(1, cHeroTowerProperties(3, 40, 0, 1));
    m_game->getTowersBar()->setHeroPlacement(true);
    ASSERT_EQ(s.getSlotsInUse(), 1);
    // The middle of slot 1 wherever the pack's layout puts it.
    const cVector2 slotOne(s.getSlot(1)->getIconPoint().x + 24, s.getSlot(1)->getIconPoint().y + 24);

    cTowerBase* tower = towers.addTower(towers.createTower(1, m_tree->getNode(1), nullptr));
    ASSERT_NE(tower, nullptr);
    // A value of its own, unlike the 40 in the slot, shows which tower's experience was stored.
    tower->getProperties().m_experience = 25;
    // Outside the collection, or away from every slot, nothing is stored.
    state().m_collectingHeroes = false;
    EXPECT_FALSE(s.placeTower(tower, slotOne));
    state().m_collectingHeroes = true;
    EXPECT_FALSE(s.placeTower(tower, cVector2(600, 400)));
    // A null tower is refused even over a valid slot.
    EXPECT_FALSE(s.placeTower(nullptr, slotOne));
    EXPECT_FALSE(s.isPlaced());
    // Highlighting previews the tower in the slot by its kind and stores nothing; a point away
    // from the slots takes the preview off again.
    EXPECT_TRUE(s.highlightSlot(tower, slotOne));
    EXPECT_EQ(s.getSlot(1)->getHighlightButton(), s.getSlot(1)->getPublicButton(1));
    EXPECT_FALSE(s.highlightSlot(tower, cVector2(600, 400)));
    EXPECT_EQ(s.getSlot(1)->getHighlightButton(), nullptr);

    // After this the carried tower is no longer in the manager's list, so its pointer must not be
    // used again.
    EXPECT_TRUE(s.placeTower(tower, slotOne));
    EXPECT_TRUE(s.isPlaced());
    EXPECT_EQ(state().getHeroTowerProperties(1).m_kind, 1);
    EXPECT_FLOAT_EQ(state().getHeroTowerProperties(1).m_experience, 25.0f);
    // The slot's rocket launcher stands in the level instead.
    ASSERT_EQ(towers.getTowers().size(), 1u);
    EXPECT_EQ(towers.getTowers().front()->getKind(), 3);
    EXPECT_EQ(s.getSlot(1)->getCurrentButton()->getHeroKind(), 1);
    m_game->getTowersBar()->setHeroPlacement(false);
}

} // namespace

namespace {

using namespace bar_test;

// Uses the bar fixture as it is, because these tests run a loaded level and take the slots from
// that level's own bar.
class HeroSlotsInLevel : public BarScreen {};

TEST_F(HeroSlotsInLevel, WhileCollectingATowerPickedUpAndLetGoOverASlotGoesIntoIt)
{
    m_game = std::make_unique<cGame>();
    ASSERT_TRUE(m_game->loadLevel());
    cTowersManager& towers = *m_game->getTowersManager();
    cHeroSlots& slots = *m_game->getTowersBar()->getHeroSlots();
    state().setHeroTowerProperties(1, cHeroTowerProperties(3, 40, 0, 1));
    m_game->getTowersBar()->setHeroPlacement(true);
    const cVector2 slotOne(slots.getSlot(1)->getIconPoint().x + 24, slots.getSlot(1)->getIconPoint().y + 24);

    cVector2 pad(160, 160);
    ASSERT_TRUE(m_game->getWorld()->isTowerPlace(pad));
    // Moves pad itself onto the grid place, so the tower's position and the final check use the
    // snapped point.
    m_game->getWorld()->snapToPlace(pad);
    cTowerBase* tower = towers.addTower(towers.createTower(1, m_tree->getNode(1), nullptr));
    tower->setPosition(pad);
    // mapToScreen converts its argument in place; the copy keeps pad in map coordinates for the
    // comparison at the end.
    cVector2 screen = pad;
    m_game->m_camera->mapToScreen(screen);

    // One frame of input and then the towers' update, in that order, so the update sees the touch
    // just scripted.
    auto frame = [&] {
        TouchScript::frame();
        towers.update(1.0f / 60);
    };
    touch->press(screen);
    frame();
    // Fatal, since the next line reads the hand and the rest of the test needs a carried tower.
    ASSERT_NE(towers.getHand()->get(), nullptr) << "the tower was not picked up";
    EXPECT_TRUE(towers.getHand()->m_shown);
    touch->move(slotOne);
    frame();
    EXPECT_EQ(slots.getSlot(1)->getHighlightButton(), slots.getSlot(1)->getPublicButton(1));
    EXPECT_FALSE(towers.getHand()->m_shown) << "the slot previews the tower; the map does not show it";
    touch->release();
    frame();
    EXPECT_EQ(towers.getHand()->get(), nullptr);
    EXPECT_TRUE(slots.isPlaced());
    EXPECT_EQ(state().getHeroTowerProperties(1).m_kind, 1);
    // The slot's rocket launcher stands where the tower was picked up.
    ASSERT_EQ(towers.getTowers().size(), 1u);
    EXPECT_EQ(towers.getTowers().front()->getKind(), 3);
    // The exchanged tower takes over the place in the map, so the slot's old tower is not lost
    // when another is dropped on it.
    EXPECT_FLOAT_EQ(towers.getTowers().front()->getPosition().x, pad.x);
    EXPECT_FLOAT_EQ(towers.getTowers().front()->getPosition().y, pad.y);
    m_game->getTowersBar()->setHeroPlacement(false);
}

TEST_F(HeroSlotsInLevel, TheResumeFileCarriesTheHeroSlotsBlock)
{
    m_game = std::make_unique<cGame>();
    ASSERT_TRUE(m_game->loadLevel());
    // The field and the getter must give the same bar, or the block might be written from one and
    // checked on another.
    ASSERT_EQ(m_game->m_towersBar, m_game->getTowersBar());
    cHeroTowerProperties hero(2, 80, 1, 1);
    hero.m_path = "0";
    state().setHeroTowerProperties(1, hero);
    ASSERT_TRUE(saveResumeGame());
    // Emptied between saving and loading, so the hero found afterwards must have come from the
    // file.
    state().m_heroTowers.clear();
    ASSERT_TRUE(loadResumeGame());
    EXPECT_TRUE(state().getHeroTowerProperties(1) == hero);
    EXPECT_EQ(state().getHeroTowerProperties(2).m_kind, -1);
    ASSERT_NE(m_game->getTowersBar()->getHeroSlots()->getSlot(1), nullptr);
    EXPECT_NE(m_game->getTowersBar()->getHeroSlots()->getSlot(1)->getCurrentButton(), nullptr);

    // A hero slots' block with a count past its cap: the file is damaged and goes.
    {
        // The inner scope releases the file before it is looked for and loaded below.
        std::unique_ptr<Engine::iFile> file(Engine::iFileManager::m_this->create(getResumeGamePath(), true));
        ASSERT_NE(file, nullptr);
        // The fourth number, 5000, is the slots' count, and the file ends right after it. The
        // current version is written first so that the count, not the version, is what gets
        // refused.
        const int32_t header[4] = {static_cast<int32_t>(kResumeFileVersion), 100, 0, 5000};
        file->write(header, sizeof header);
    }
    ASSERT_TRUE(hasResumeGame());
    EXPECT_FALSE(loadResumeGame());
    // A refused file is removed, so it is not offered for resuming again.
    EXPECT_FALSE(hasResumeGame());
}

} // namespace
