// The tower tree over small files of its own: the money tables, the hero
// price, shop levels, the two mirrored files and inherited coefficients;
// the perk catalogue; and the tree and perks of the build's own content.

#include "src/StateFixture.h"

#include "game/towers/cNode.h"
#include "game/towers/cPerks.h"
#include "game/towers/cTowersHierarchy.h"
#include "game/towers/cTowersManager.h"
#include "system/drawing/gfxAnimation2.h"

#include <filesystem>
#include <string>
#include <vector>

namespace {

// The shape mirrors kHierarchy2 place by place, since the two files are paired by position: the
// element names differ and do not matter. Only kind 0's root carries improvement numbers.
const char* const kImprovement2 =
    "<towers_improvement><a start_shop_price=\"20.5\" multiply_shop_price=\"10.3\" health=\"0.5\">"
    "<b start_shop_price=\"1\"><c/></b><b/></a>"
    "<a/></towers_improvement>";

// Kind 0: root 100, 80, 120 with branch 0 (150, 200, 250, one level
// deeper) and branch 1; kind 1: 25, 50.
const char* const kHierarchy2 =
    "<h><towers sell_coefficient=\"0.5\" repair_coefficient=\"0.25\" hero_tower_price_coefficient=\"1.5\">"
    "<n tower_name=\"gun\" icon_name=\"gun_icon\" price=\"100,80,120\" price_shop=\"0,4,8\" health=\"10,20,30\" "
    "experience=\"5,15,40\" hit_coefficient=\"1,2,3,4,5,6,7,8,9,10,11,12\">"
    "<n tower_name=\"gun_a\" price=\"150,200,250\" hit_coefficient=\"0.5,0.5,0.5,0.5,0.5\"><n/></n>"
    "<n tower_name=\"gun_b\"/></n>"
    "<n tower_name=\"cheap\" price=\"25,50\"/>"
    "</towers></h>";

// Writes small hierarchy and improvement files of its own, so that the numbers expected below can
// be worked out by hand from the text above.
class TowerTree : public state_test::StateFixture {
protected:
    // Both files must be written before a tree is constructed, as the constructor reads them. The
    // name lets a test put the hierarchy under another file name.
    void files(const std::string& hierarchy, const std::string& improvement,
               const char* name = cTowersHierarchy::kFile)
    {
        folders.writeDocumentsFile(name, hierarchy);
        folders.writeDocumentsFile(cTowersHierarchy::kImprovementFile, improvement);
        makeState();
    }
};

// A cumulative price is the full price of all the ancestors' levels plus the node's own levels up
// to the one asked. Selling and repairing take their coefficient of that sum and drop the
// fraction.
TEST_F(TowerTree, TheMoneyTablesAddTheAncestorsAndTruncate)
{
    files(kHierarchy2, kImprovement2);
    const cTowersHierarchy tree(false);
    ASSERT_EQ(tree.getKindCount(), 2u);
    const cNode* root = tree.getNode(0);
    const cNode* branch = root->getChild(0);
    ASSERT_NE(branch, nullptr);
    struct sCase {
        const cNode* node;
        int level;
        int cumulative, sell, repair;
    };
    // Branch 0 at level 0 costs 100 + 80 + 120 + 150 = 450. Half of it is 225, and a quarter is
    // 112.5, cut to 112. Kind 1 at level 1 costs 75, so 37.5 gives 37 and 18.75 gives 18.
    const sCase cases[] = {
        {root, 0, 100, 50, 25},    {root, 1, 180, 90, 45},     {root, 2, 300, 150, 75},
        {branch, 0, 450, 225, 112}, {branch, 1, 650, 325, 162}, {branch, 2, 900, 450, 225},
        {tree.getNode(1), 1, 75, 37, 18},
    };
    for (const sCase& c : cases) {
        SCOPED_TRACE(c.node->getTowerName() + " level " + std::to_string(c.level));
        EXPECT_EQ(c.node->getCumulativePrice(c.level), c.cumulative);
        EXPECT_EQ(c.node->getSellValue(c.level), c.sell);
        EXPECT_EQ(c.node->getRepairPrice(c.level), c.repair);
    }
    // The hero price rounds up where the sell and repair values round down: 1.5 x 25 = 37.5
    // becomes 38. A kind outside the tree costs 0.
    EXPECT_EQ(tree.getHeroPrice(0), 150);
    EXPECT_EQ(tree.getHeroPrice(1), 38) << "ceil(1.5 x 25)";
    EXPECT_EQ(tree.getHeroPrice(2), 0);
    EXPECT_EQ(tree.getNode(2), nullptr);
    EXPECT_EQ(root->getChild(2), nullptr);
    // This index is what -1 turns into as an unsigned number. It must give null like any other
    // index past the branches.
    EXPECT_EQ(root->getChild(0xFFFFFFFFu), nullptr);
    EXPECT_EQ(root->getIconName(), Engine::cString("gun_icon"));
    EXPECT_EQ(branch->getDepth(), 1);
    EXPECT_EQ(branch->getChild(0)->getDepth(), 2);
}

// Branch 0 lists 5 of the 12 coefficients, so types 0 to 4 read 0.5 and types 5 to 11 read the
// root's 6 to 12. Branch 1 lists none and takes the root's whole list.
TEST_F(TowerTree, ABranchInheritsTheHitCoefficientsItsListLeavesOut)
{
    files(kHierarchy2, kImprovement2);
    const cTowersHierarchy tree(false);
    const cNode* root = tree.getNode(0);
    const cNode* a = root->getChild(0);
    const cNode* b = root->getChild(1);
    for (int type = 0; type < cNode::kUnitTypes; ++type) {
        SCOPED_TRACE(type);
        EXPECT_FLOAT_EQ(root->getHitCoefficient(type), static_cast<float>(type + 1));
        EXPECT_FLOAT_EQ(a->getHitCoefficient(type), type < 5 ? 0.5f : static_cast<float>(type + 1));
        EXPECT_FLOAT_EQ(b->getHitCoefficient(type), static_cast<float>(type + 1));
        EXPECT_FLOAT_EQ(a->getChild(0)->getHitCoefficient(type), a->getHitCoefficient(type)) << "two levels down";
    }
    // Kind 1 has neither a list nor a parent to take one from.
    EXPECT_FLOAT_EQ(tree.getNode(1)->getHitCoefficient(7), 1.0f) << "a root's default";
}

// The list is shifted by one level: entry 0 (5) is what level 1 needs and entry 1 (15) what level
// 2 needs. The last entry (40) is what a branch needs at its level 0, so the branch reads it from
// its parent.
TEST_F(TowerTree, ExperienceToReachStartsAtZeroAndFollowsTheParent)
{
    files(kHierarchy2, kImprovement2);
    const cTowersHierarchy tree(false);
    const cNode* root = tree.getNode(0);
    EXPECT_FLOAT_EQ(root->getExperienceToReach(0), 0.0f);
    EXPECT_FLOAT_EQ(root->getExperienceToReach(1), 5.0f);
    EXPECT_FLOAT_EQ(root->getExperienceToReach(2), 15.0f);
    EXPECT_FLOAT_EQ(root->getChild(0)->getExperienceToReach(0), 40.0f);
}

// The key is made of the kind and the node's number within that kind. Numbers go down into a
// branch before moving to the next one, so adding a node would shift the keys of those after it.
TEST_F(TowerTree, ShopLevelsComeFromTheProfileInPreOrder)
{
    files(kHierarchy2, kImprovement2);
    cTowersHierarchy tree(false);
    cNode* root = tree.getNode(0);
    cNode* a = root->getChild(0);
    cNode* deep = a->getChild(0);
    cNode* b = root->getChild(1);
    // Nothing is stored yet, so this load shows the defaults: 1 for a root and -1 for a branch.
    tree.loadShopLevels();
    EXPECT_EQ(root->getShopLevel(), 1) << "a root without a value: built, not upgraded";
    EXPECT_EQ(a->getShopLevel(), -1) << "a branch without a value stays closed";
    EXPECT_EQ(tree.getNode(1)->getShopLevel(), 1);

    // Numbers: root 0, branch 0 1, its child 2, branch 1 3.
    cGameState::setInt("tower_0_level_0_max_sublevel", 2);
    // Number 1 is left unset on purpose of the check: branch 0 must stay at -1 while its child
    // takes the 0 stored under number 2. A stored 0 is thus not the same as no value.
    cGameState::setInt("tower_0_level_2_max_sublevel", 0);
    // A stored 5 is split into shop level 2, the highest, and 5 - 2 = 3 improvements.
    cGameState::setInt("tower_0_level_3_max_sublevel", 5);
    cGameState::setInt("tower_1_level_0_max_sublevel", -4);
    tree.loadShopLevels();
    EXPECT_EQ(root->getShopLevel(), 2);
    EXPECT_EQ(a->getShopLevel(), -1);
    EXPECT_EQ(deep->getShopLevel(), 0);
    EXPECT_EQ(b->getShopLevel(), 2);
    EXPECT_EQ(b->getImprovements(), 3);
    EXPECT_EQ(tree.getNode(1)->getShopLevel(), 1) << "a negative root value reads as nothing stored";
}

// A shop level is capped at 2 and the rest becomes improvements. The available levels are the sum
// of both: 2 + 3 = 5 here, and 0 + 3 = 3 once the level is lowered.
TEST_F(TowerTree, ShopLevelsAboveTwoBuyImprovements)
{
    files(kHierarchy2, kImprovement2);
    cTowersHierarchy tree(false);
    cNode* root = tree.getNode(0);
    root->setShopLevel(1);
    EXPECT_EQ(root->getAvailableLevels(), 1);
    // Without improvements the price is read from the node's own list. With 3 of them, entry 2
    // gives way to the improvement file's numbers: 20.5 + 30.9 = 51.4, cut to 51.
    EXPECT_EQ(root->getShopPrice(2), 8);
    root->setShopLevel(5);
    EXPECT_EQ(root->getImprovements(), 3);
    EXPECT_EQ(root->getShopLevel(), 2);
    EXPECT_EQ(root->getAvailableLevels(), 5);
    EXPECT_EQ(root->getShopPrice(2), 51) << "int(20.5 + 3 x 10.3)";
    EXPECT_EQ(root->getShopPrice(7), 51) << "levels above 2 read entry 2";
    EXPECT_FLOAT_EQ(root->getHealth(1), 20.0f * 2.5f) << "(0.5 x 3 + 1) x 20";
    // This step comes last because the improvements cannot be taken back by a lower level, so the
    // checks above would no longer start from none.
    root->setShopLevel(0);
    EXPECT_EQ(root->getImprovements(), 3) << "a lower shop level keeps the improvements";
    EXPECT_EQ(root->getAvailableLevels(), 3);
}

TEST_F(TowerTree, APlaceMissingFromTheImprovementFileIsSkippedSilently)
{
    // The improvement file lacks branch 1 of kind 0 and all of kind 2:
    // neither is created, and nothing is logged.
    files("<h><towers><n price=\"1\"><n price=\"2\"/><n price=\"3\"/></n><n price=\"10\"/><n price=\"20\"/></towers></h>",
          "<i><m><m/></m><m/></i>");
    const cTowersHierarchy tree(false);
    ASSERT_EQ(tree.getKindCount(), 2u);
    // Kind 1 still reads its own price: the missing places shift nothing, as the lacking kind and
    // branch both stand last among their siblings.
    EXPECT_EQ(tree.getNode(1)->getPrice(0), 10);
    EXPECT_NE(tree.getNode(0)->getChild(0), nullptr);
    EXPECT_EQ(tree.getNode(0)->getChild(1), nullptr) << "a branch in one file only";
    EXPECT_FALSE(log.contains("(WW)")) << log.text();
}

// Both files hold five kinds and three branches under the first, so it is the limits of four kinds
// and two branches that cut them, not a place missing from one file. The warning comes once for
// the whole file.
TEST_F(TowerTree, ExtraNodesAndKindsAreCut)
{
    files("<h><towers><n><x price=\"1\"/><x price=\"2\"/><x price=\"3\"/></n><n/><n/><n/><n price=\"5\"/></towers></h>",
          "<i><m><m/><m/><m/></m><m/><m/><m/><m/></i>");
    const cTowersHierarchy tree(false);
    EXPECT_EQ(tree.getKindCount(), 4u);
    EXPECT_EQ(log.count("(WW) Too many nodes in towers_hierarchy.xml"), 1);
    EXPECT_EQ(tree.getNode(0)->getChild(1)->getPrice(0), 2);
}

TEST_F(TowerTree, MissingFilesGiveAnEmptyTreeAndSurvivalReadsItsOwnFile)
{
    // Only the survival hierarchy is written. The ordinary tree finds no hierarchy of its own and
    // stays empty, though the improvement file shared by both is there.
    folders.writeDocumentsFile(cTowersHierarchy::kImprovementFile, kImprovement2);
    folders.writeDocumentsFile(cTowersHierarchy::kSurvivalFile,
                               "<h><towers><n price=\"7\"/></towers></h>");
    makeState();
    EXPECT_EQ(cTowersHierarchy(false).getKindCount(), 0u);
    const cTowersHierarchy survival(true);
    ASSERT_EQ(survival.getKindCount(), 1u);
    EXPECT_EQ(survival.getNode(0)->getPrice(0), 7);
    // The survival file leaves the coefficient out, so it reads as 1.
    EXPECT_FLOAT_EQ(survival.getHeroPriceCoefficient(), 1.0f);
}

// Numbers out of their ranges: one line naming the file, the element and
// the attribute, and the node keeps the default of that attribute.
TEST_F(TowerTree, NumbersOutOfRangeAreRefusedByName)
{
    struct sCase {
        const char* towers;    // attributes of <towers>
        const char* node;      // attributes of the one node
        const char* refused;   // fragment of the one refusal line; null: none
        // These are read at level 0, except for the shop price, read at level 1. The hero price
        // follows the price, as its coefficient defaults to 1.
        int price0, sell0, shop1, hero;
        float speed0;
    };
    // One bad entry refuses the whole list: "1,2,1e30" leaves the speed at level 0 at the default
    // 0, not at 1. Three prices of 2000000000 each fit a 32-bit int, but their sum does not, and
    // the list is refused. A refused attack speed of 0 looks the same as the default, so only the
    // log tells them apart.
    const sCase cases[] = {
        {"sell_coefficient=\"0.5\"", "price=\"100,80,120\" attack_speed=\"1,2,3\" price_shop=\"0,4,8\"", nullptr,
         100, 50, 4, 100, 1.0f},
        {"sell_coefficient=\"1e30\"", "price=\"100\"", "<towers> sell_coefficient=\"1e30\" refused", 100, 100, 0,
         100, 0.0f},
        {"sell_coefficient=\"-1\"", "price=\"100\"", "<towers> sell_coefficient=\"-1\" refused", 100, 100, 0, 100,
         0.0f},
        {"repair_coefficient=\"abc\"", "price=\"100\"", "<towers> repair_coefficient=\"abc\" refused", 100, 100, 0,
         100, 0.0f},
        {"hero_tower_price_coefficient=\"1e30\"", "price=\"100\"",
         "<towers> hero_tower_price_coefficient=\"1e30\" refused", 100, 100, 0, 100, 0.0f},
        {"", "price=\"-100,80,120\"", "<n> price=\"-100,80,120\" refused", 0, 0, 0, 0, 0.0f},
        {"", "price=\"2000000000,2000000000,2000000000\"", "<n> price=\"2000000000,2000000000,2000000000\" refused", 0,
         0, 0, 0, 0.0f},
        {"", "price=\"100\" price_shop=\"0,-5\"", "<n> price_shop=\"0,-5\" refused", 100, 100, 0, 100, 0.0f},
        {"", "price=\"100\" attack_speed=\"0\"", "<n> attack_speed=\"0\" refused", 100, 100, 0, 100, 0.0f},
        {"", "price=\"100\" attack_speed=\"1,2,1e30\"", "<n> attack_speed=\"1,2,1e30\" refused", 100, 100, 0, 100,
         0.0f},
    };
    for (const sCase& c : cases) {
        SCOPED_TRACE(std::string(c.towers) + " " + c.node);
        files(std::string("<h><towers ") + c.towers + "><n " + c.node + "/></towers></h>", "<i><m/></i>");
        // Cleared after the state is made, so that the lines counted below come from the tree
        // alone.
        log.clear();
        const cTowersHierarchy tree(false);
        ASSERT_EQ(tree.getKindCount(), 1u);
        const cNode* root = tree.getNode(0);
        EXPECT_EQ(root->getPrice(0), c.price0);
        EXPECT_EQ(root->getSellValue(0), c.sell0);
        EXPECT_EQ(root->getShopPrice(1), c.shop1);
        EXPECT_EQ(tree.getHeroPrice(0), c.hero);
        EXPECT_FLOAT_EQ(root->getAttackSpeed(0), c.speed0);
        // First the number of refusals, then the full wording: together they show that the
        // expected line is there and that no second refusal comes with it.
        EXPECT_EQ(log.count("refused"), c.refused ? 1 : 0) << log.text();
        if (c.refused) {
            EXPECT_EQ(log.count(std::string("(WW) game/towers_hierarchy.xml: ") + c.refused), 1) << log.text();
        }
        // Each row needs fresh folders and a fresh state. Ending on SetUp leaves the fixture
        // standing for the TearDown that the test framework calls itself.
        TearDown();
        SetUp();
    }
}

// A file that is there but holds no tower kind is said, not taken silently.
TEST_F(TowerTree, AnEmptyHierarchyFileIsSaid)
{
    // Three ways of holding no kind: no text at all, a root without the towers element, and a
    // towers element without children.
    for (const char* text : {"", "<h/>", "<h><towers/></h>"}) {
        SCOPED_TRACE(text);
        files(text, kImprovement2);
        log.clear();
        EXPECT_EQ(cTowersHierarchy(false).getKindCount(), 0u);
        EXPECT_EQ(log.count("(WW) game/towers_hierarchy.xml: "), 1) << log.text();
        TearDown();
        SetUp();
    }
}

// The towers' look file likewise: a file there that gives no look is said.
TEST_F(TowerTree, AnEmptyLookFileIsSaid)
{
    for (const char* text : {"", "<t/>", "<t><towers/></t>"}) {
        SCOPED_TRACE(text);
        folders.writeDocumentsFile(cTowersManager::kLookFile, text);
        makeState();
        // What making the state logged is dropped, so that the one line expected below belongs to
        // the manager that lives only inside the braces.
        log.clear();
        { const cTowersManager towers; }
        EXPECT_EQ(log.count("(WW) game/towers.xml: "), 1) << log.text();
        TearDown();
        SetUp();
    }
}

// getSlow takes the unit type, then the level. Type 0 is masked out by the 0 in its place and gets
// the neutral values: factor 1, time 0, probability 0. Type 11 lies past the end of the mask and
// is slowed all the same.
TEST_F(TowerTree, SlowingFollowsTheUnitMask)
{
    files("<h><towers><n slow=\"0.5,0.4\" slow_time=\"2,3\" slow_probability=\"0.25\" slow_unit_id=\"0,1\" "
          "defense=\"1.5\" defense_time=\"4\"/></towers></h>",
          "<i><m/></i>");
    const cTowersHierarchy tree(false);
    const cNode* node = tree.getNode(0);
    float f = 0, t = 0, p = 0;
    node->getSlow(0, 0, f, t, p);
    EXPECT_EQ(std::vector<float>({f, t, p}), std::vector<float>({1, 0, 0})) << "masked out";
    // The probability list has an entry for level 0 only, so level 1 reads the default 1, while
    // the factor and the time come from their second entries.
    node->getSlow(1, 1, f, t, p);
    EXPECT_EQ(std::vector<float>({f, t, p}), std::vector<float>({0.4f, 3, 1})) << "a short list keeps defaults";
    node->getSlow(11, 0, f, t, p);
    EXPECT_EQ(std::vector<float>({f, t, p}), std::vector<float>({0.5f, 2, 0.25f}));
    // The defense lists also stop at level 0, so reading level 2 gives the defaults and not 1.5
    // and 4.
    node->getDefense(-1, f, t, p);
    EXPECT_EQ(std::vector<float>({f, t, p}), std::vector<float>({1, 0, 1})) << "level -1 reads level 2";
}

class Perks : public state_test::StateFixture {};

// The second "gun" with price 9 is dropped and the entry loaded first keeps its price 7. Two perks
// remain, "gun" and "other".
TEST_F(Perks, TheFirstOfTwoNamesWinsWithOneWarning)
{
    const std::string icon = " texture=\"game/x.png\" rect=\"0,0,16,16\"";
    folders.writeDocumentsFile(
        cPerks::kFile, "<p><perks><perk name=\"gun\" price=\"7\"><icon_rank" + icon + " frames=\"3\"/><icon_game" +
                           icon + "/></perk><perk name=\"gun\" price=\"9\"/><perk name=\"other\"/></perks></p>");
    makeState();
    const cPerks perks;
    EXPECT_EQ(perks.size(), 2u);
    EXPECT_EQ(log.count("(WW) Perk 'gun' already loaded"), 1);
    ASSERT_NE(perks.find("gun"), nullptr);
    EXPECT_EQ(perks.find("gun")->price, 7u);
    ASSERT_NE(perks.getRankIcon("gun", 0), nullptr);
    EXPECT_EQ(perks.getRankIcon("gun", 0)->getFrameCount(), 3);
    EXPECT_NE(perks.getGameIcon("gun"), nullptr);
    EXPECT_NE(perks.getRankIcon("other", 2), nullptr) << "a missing child still gives an (empty) icon";
    // The cast gives the braced list one element type; a bare nullptr has a type of its own and
    // the list would not compile. Absent, empty and null names must all give null.
    for (const char* unknown : {"nothing", "", static_cast<const char*>(nullptr)}) {
        EXPECT_EQ(perks.getGameIcon(unknown), nullptr);
        EXPECT_EQ(perks.getHeroIcon(unknown), nullptr);
        EXPECT_EQ(perks.getShopIcon(unknown), nullptr);
        EXPECT_EQ(perks.getRankIcon(unknown, 1), nullptr);
    }
    // The ranks end at 2, so a known perk gives null for rank 3 too.
    EXPECT_EQ(perks.getRankIcon("gun", 3), nullptr);
}

// The build's own content: four kinds with two branches each, a perk for
// every node's icon name.
TEST(TowerContent, EveryKindHasTwoBranchesAndEveryIconAPerk)
{
    // The profile maps are cleared before and after, so that the trees here start without stored
    // shop levels and leave none to later tests.
    state_test::clearProfileMaps();
    TempFolders folders;
    LogCapture log;
    folders.writeBundlePlist("config", "<key>Type</key><integer>-1</integer><key>IsLite</key><false/>");
    std::filesystem::copy_file(std::string(BRICKGUARD_BUNDLE_DIR) + "/data.pack", folders.bundle() + "/data.pack");
    // The property lists are read again once the config is in the bundle folder, before the
    // managers below are made.
    Platform::reloadBundlePropertyLists();
    {
        // The order matters when the block ends: the trees and perks go first, then the resources,
        // then the file manager they were read through.
        Engine::cFileManager files("", "pack");
        Engine::cResourceManager resources;
        const cPerks perks;
        for (bool survival : {false, true}) {
            const cTowersHierarchy tree(survival);
            ASSERT_EQ(tree.getKindCount(), 4u) << survival;
            EXPECT_FLOAT_EQ(tree.getHeroPriceCoefficient(), 1.5f);
            for (unsigned kind = 0; kind < 4; ++kind) {
                const cNode* root = tree.getNode(kind);
                for (const cNode* node : std::vector<const cNode*>{root, root->getChild(0), root->getChild(1)}) {
                    ASSERT_NE(node, nullptr) << kind;
                    SCOPED_TRACE(node->getTowerName());
                    EXPECT_NE(perks.getRankIcon(node->getIconName().c_str(), 0), nullptr);
                    EXPECT_GT(node->getHealth(0), 0.0f);
                    EXPECT_GT(node->getAttackRadius(0), 0.0f);
                    // Integer division matches the tree's own cut: with the coefficient 0.5 an odd
                    // sum of 75 sells for 37.
                    EXPECT_EQ(node->getSellValue(0), node->getCumulativePrice(0) / 2);
                }
            }
            // The flamethrower never aims at aircraft.
            for (int type : {6, 7, 8})
                EXPECT_FLOAT_EQ(tree.getNode(2)->getHitCoefficient(type), 0.0f);
        }
        // Four kinds with a root and two branches each make 12 nodes, and the survival tree is
        // served by the same perks.
        EXPECT_EQ(perks.size(), 12u);
    }
    EXPECT_FALSE(log.contains("(WW)")) << log.text();
    state_test::clearProfileMaps();
    Platform::reloadBundlePropertyLists();
}

} // namespace
