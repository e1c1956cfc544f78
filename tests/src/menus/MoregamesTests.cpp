// The more-games page: pages and markers from the game count, a game
// without its address key left out, a tap on an icon opening its address,
// no tap while the row follows a drag, the back button.

#include "src/MenuFixture.h"

#include "menus/cMoregames.h"
#include "support/TempFolders.h"
#include "system/lists/cSlidePage.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// The keys are the same words as the game ids in the layouts below; this is how a game finds its
// address.
const char* const kUrls = "<key>GameA</key><string>https://a.example/a</string>"
                          "<key>GameB</key><string>https://a.example/b</string>"
                          "<key>GameC</key><string>https://a.example/c</string>"
                          "<key>GameD</key><string>https://a.example/d</string>"
                          "<key>GameE</key><string>https://a.example/e</string>";

// A page of the given games (keys) at perPage icons a page.
std::string layout(const std::string& perPage, const std::vector<std::string>& keys)
{
    // The id of each game serves as its address key too. perPage is inserted as text, so a test
    // can also pass a useless value such as "0".
    std::string games;
    for (const std::string& key : keys)
        games += "<game id=\"" + key + "\"><images><icon texture=\"menu/emblem\" rect=\"0,240,160,176\" "
                 "hotspot=\"80,88\" position=\"0,0\"/></images><texts/></game>";
    return "<moregames><btnback><button><out texture=\"menu/small_out\" rect=\"256,0,176,48\" position=\"424,660\"/>"
           "</button></btnback><game_selector icons_per_page=\"" + perPage + "\" icons_delta=\"260\">"
           "<page_marker position_y=\"560\" delta=\"48\"><marker texture=\"menu/check_off\" rect=\"368,192,36,36\" "
           "hotspot=\"18,18\" frames=\"2\"/></page_marker></game_selector><gameslist>" + games +
           "</gameslist></moregames>";
}

class Moregames : public MenuFixture {
protected:
    // The packed layout is registered before the base SetUp() runs; useLayout() can put another
    // one in its place later.
    void SetUp() override
    {
        m_files[cMoregames::kFileName] = packFile(cMoregames::kFileName);
        MenuFixture::SetUp();
    }
    void TearDown() override
    {
        // The page is destroyed before the fixture takes down what it was built on.
        page.reset();
        Platform::reloadBundlePropertyLists();
        MenuFixture::TearDown();
    }
    // Writes the layout to the documents folder and sets up a new file manager. A page that
    // already exists keeps its old content, so build the page after this call.
    void useLayout(const std::string& text)
    {
        folders.writeDocumentsFile(cMoregames::kFileName, text);
        files.reset();
        files = std::make_unique<Engine::cFileManager>("", "pack");
    }
    // Must also come before the page is built, because games without an address are left out at
    // that point.
    void useUrls(const std::string& keys)
    {
        folders.writeBundlePlist("config", keys);
        Platform::reloadBundlePropertyLists();
    }

    std::unique_ptr<cMoregames> page;
};

} // namespace

TEST_F(Moregames, PagesAndMarkersFollowTheGamesThatHaveAnAddress)
{
    useUrls(kUrls);
    struct Case {
        const char* perPage;
        std::vector<std::string> keys;
        size_t games;
        int pages;
        bool markers;
    };
    // Pages are counted from the games that remain, rounded up: 5 games at 3 a page make 2. In the
    // fourth case 4 are listed but 3 have an address, so one page is enough. Markers appear only
    // when there is more than one page.
    const Case cases[] = {
        {"3", {"GameA"}, 1, 1, false},
        {"3", {"GameA", "GameB", "GameC"}, 3, 1, false},
        {"3", {"GameA", "GameB", "GameC", "GameD", "GameE"}, 5, 2, true},
        {"3", {"GameA", "Missing", "GameB", "GameC"}, 3, 1, false},
        {"0", {"GameA", "GameB"}, 2, 2, true},   // at least one a page
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.perPage) + " a page, " + std::to_string(c.keys.size()) + " listed");
        useLayout(layout(c.perPage, c.keys));
        page = std::make_unique<cMoregames>();
        EXPECT_EQ(page->gameCount(), c.games);
        EXPECT_EQ(page->pageCount(), c.pages);
        EXPECT_EQ(page->hasMarkers(), c.markers);
        // The pager must agree with the page about the count, and its page width may not fall to
        // zero even with a single icon.
        EXPECT_EQ(page->pager()->m_pageCount, c.pages);
        EXPECT_GE(page->pager()->m_pageWidth, 1);
    }
    // The missing game takes no place: the third listed one sits second.
    useLayout(layout("3", {"GameA", "Missing", "GameB"}));
    page = std::make_unique<cMoregames>();
    EXPECT_EQ(page->game(1).url, "https://a.example/b");
    // Exactly one icons_delta of 260 lies between the two, so the game left out leaves no gap in
    // the row.
    EXPECT_FLOAT_EQ(page->iconPosition(1).x - page->iconPosition(0).x, 260.0f);
}

TEST_F(Moregames, TheBundlePageShowsTwoPagesAndATapOpensTheGame)
{
    // The game's own configuration with the address keys.
    writeWholeFile(folders.bundle() + "/config.plist",
                   readWholeFile(std::string(BRICKGUARD_SOURCE_DIR) + "/data/bundle/config.plist"));
    Platform::reloadBundlePropertyLists();
    page = std::make_unique<cMoregames>();
    ASSERT_EQ(page->gameCount(), 4u) << "five listed, one without its key";
    EXPECT_EQ(page->pageCount(), 2);
    EXPECT_TRUE(page->hasMarkers());
    // The page is marked as shown directly, since update() on a hidden page only answers that it
    // is closed.
    page->m_shown = true;
    drawFrame([&] { page->draw(); });
    savePng();

    // The place is asked from the page, so the tap still hits the icon if the layout moves it.
    const Engine::cVector2 second = page->iconPosition(1);
    int result = 0;
    tap(second.x, second.y, [&] { result += page->update(kDt); });
    // Opening an address leaves the page open, so no frame of the tap may answer 1.
    EXPECT_EQ(result, 0);
    EXPECT_TRUE(log.contains("(II) more games: opening https://games.brickguard.example/castle-run")) << log.text();

    // A drag across the row opens nothing.
    log.clear();
    // The press starts on the same icon that opened a game before, so only the movement can
    // prevent another opening.
    touch->press({second.x, second.y});
    touch->frame();
    page->update(kDt);
    // Ten steps of 30 pixels move the finger 300 to the left. Each step has its own touch frame
    // and update, as in the running game.
    for (int i = 1; i <= 10; ++i) {
        touch->move({second.x - 30.0f * static_cast<float>(i), second.y});
        touch->frame();
        page->update(kDt);
    }
    touch->release();
    touch->frame();
    page->update(kDt);
    EXPECT_FALSE(log.contains("(II) more games: opening")) << log.text();

    // The back request and a hidden page close it.
    cApp::m_backRequest = true;
    // An answer of 1 tells the caller to leave the page, and the request is cleared so that
    // nothing else reacts to it.
    EXPECT_EQ(page->update(kDt), 1);
    EXPECT_FALSE(cApp::m_backRequest);
    page->m_shown = false;
    // No back request is pending now, so this 1 comes from the hidden state alone.
    EXPECT_EQ(page->update(kDt), 1);
}
