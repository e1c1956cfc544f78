// Every screen on every device preset: one scripted headless run per screen
// and preset (tests/scripts/presets_*.script), its screenshots checked for a
// black band at either side, the main widgets' centre against the screen's
// and nothing of a next page or a neighbouring world inside the screen.

#include "src/ProgramRun.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <functional>
#include <sstream>
#include <tuple>

namespace {

using namespace program_test;

struct sPreset {
    const char* name;
    int width, height; // framebuffer pixels, landscape
};

const sPreset kPresets[] = {{"iphone4", 960, 640},
                            {"iphone5", 1136, 640},
                            {"iphone6plus", 2208, 1242},
                            {"ipad", 1024, 768},
                            {"ipad-retina", 2048, 1536}};

// The layout is 768 units high on every preset (sys/constants.xml); the
// width follows the framebuffer's aspect.
float unitScale(const sPreset& preset) { return static_cast<float>(preset.height) / 768.0f; }
int unitWidth(const sPreset& preset) { return static_cast<int>(static_cast<float>(preset.width) / unitScale(preset)); }

// A script X in layout units: "cN" from the screen's centre, "rN" from its
// right edge, a plain number from the left.
int unitX(const std::string& word, int units)
{
    if (word[0] == 'c')
        return units / 2 + std::stoi(word.substr(1));
    if (word[0] == 'r')
        return units + std::stoi(word.substr(1));
    return std::stoi(word);
}

// The script in the preset's framebuffer pixels, its screenshots named after
// the preset in the test output folder.
std::string scriptFor(const std::string& text, const sPreset& preset, const std::string& outputs)
{
    std::istringstream in(text);
    std::ostringstream out;
    std::string line;
    const float scale = unitScale(preset);
    while (std::getline(in, line)) {
        std::istringstream words(line.substr(0, line.find('#')));
        std::string frame, verb, x, y;
        words >> frame >> verb;
        if (verb == "down" || verb == "move" || verb == "up") {
            words >> x >> y;
            out << frame << ' ' << verb << ' ' << std::lround(static_cast<float>(unitX(x, unitWidth(preset))) * scale)
                << ' ' << std::lround(static_cast<float>(std::stoi(y)) * scale) << '\n';
        } else if (verb == "screenshot") {
            words >> x;
            std::string name = x.substr(x.rfind('/') + 1);
            name.insert(name.size() - 4, std::string("_") + preset.name);
            out << frame << " screenshot " << outputs << name << '\n';
        } else {
            out << line << '\n';
        }
    }
    return out.str();
}

// A screenshot with the preset's layout units.
struct sShot {
    std::vector<uint8_t> rgba;
    int width = 0, height = 0;
    float scale = 1.0f;
    int units = 0;
    std::string preset;
};

using Match = std::function<bool(int)>;

Match near(int rgb, int tolerance)
{
    return [rgb, tolerance](int pixel) { return nearRgb(pixel, rgb, tolerance); };
}

// The horizontal extent in layout units (first, one past the last) of the
// matching pixels in the rows y0 to y1 (units), within "half" units of the
// screen's centre; (-1, -1) when none match.
std::pair<float, float> span(const sShot& shot, const Match& match, int y0, int y1, int half = 100000)
{
    int first = -1, last = -1;
    const int rowEnd = std::min(shot.height, static_cast<int>(static_cast<float>(y1) * shot.scale));
    const int x0 = std::max(0, static_cast<int>(static_cast<float>(shot.units / 2 - half) * shot.scale));
    const int x1 = std::min(shot.width, static_cast<int>(static_cast<float>(shot.units / 2 + half) * shot.scale));
    for (int y = static_cast<int>(static_cast<float>(y0) * shot.scale); y < rowEnd; ++y)
        for (int x = x0; x < x1; ++x)
            if (match(pixelAt(shot.rgba, shot.width, x, y))) {
                if (first < 0 || x < first)
                    first = x;
                last = std::max(last, x);
            }
    if (first < 0)
        return {-1.0f, -1.0f};
    return {static_cast<float>(first) / shot.scale, static_cast<float>(last + 1) / shot.scale};
}

int count(const sShot& shot, const Match& match)
{
    int n = 0;
    for (int y = 0; y < shot.height; ++y)
        for (int x = 0; x < shot.width; ++x)
            if (match(pixelAt(shot.rgba, shot.width, x, y)))
                ++n;
    return n;
}

// Nothing black along either side: the screen's clear colour shows where no
// background covers it.
void expectNoBlackBands(const sShot& shot)
{
    const Match black = near(0x000000, 8);
    for (int x0 : {0, shot.width - 4}) {
        int blacks = 0;
        for (int y = 0; y < shot.height; ++y)
            for (int x = x0; x < x0 + 4; ++x)
                if (black(pixelAt(shot.rgba, shot.width, x, y)))
                    ++blacks;
        EXPECT_LT(blacks, shot.height * 4 / 20) << "black band at x " << x0;
    }
}

// A widget whole (its width) and centred on the screen, within 4 units.
void expectCentred(const sShot& shot, const std::pair<float, float>& extent, float width, const char* what)
{
    ASSERT_GE(extent.first, 0.0f) << what << " not found";
    EXPECT_NEAR((extent.first + extent.second) / 2.0f, static_cast<float>(shot.units) / 2.0f, 4.0f) << what;
    EXPECT_NEAR(extent.second - extent.first, width, 8.0f) << what;
}

// tools/uiart: the menu's stone buttons, the emblem's rim and the dialog
// panel's fill (the pause menu's is 390 units wide, its box less the rims).
bool stoneButton(int p)
{
    const int r = p >> 16, g = (p >> 8) & 0xFF, b = p & 0xFF;
    return r > 130 && r - g > 40 && g - b > 25 && b < 90;
}
const int kEmblemRim = 0xe6be46;
const int kPanelFill = 0xecdeba;
// tools/menuart: a colour only each world icon has (world 100's light grass,
// 200's snow, 500's sand, 700's rust, 800's red ground, the comics icon's
// magenta panel), the mission frames (open, locked), the first comics
// page's cream margin; tools/menuart/shopart.py: the top of the shop's title
// bar. The supply tiles of tools/suppliesart are matched in the level's check.
const int kWorlds[] = {0x6ca246, 0xe2e8f0, 0xecd096, 0xbe6e2e, 0x78241e, 0xdc288c};
const int kOpen = 0x286ee6, kLocked = 0x808080;
const int kComics = 0xfaf6ec;
const int kShopTitle = 0x465c46;

struct sScreen {
    const char* name;
    const char* script;
    bool level;         // the level's profile: supply charges, hints shown
    const char* report; // an event the run reports, or null
    std::vector<std::pair<const char*, std::function<void(const sShot&)>>> shots;
    std::map<std::string, int32_t> ints{};        // more profile values
    std::map<std::string, std::string> strings{}; // profile strings
    bool fresh = false;                           // no profile: the daily reward opens
    const char* frameTime = "0.0166667";          // the run's fixed time step
};

// The rows (first, one past the last) in layout units holding matching
// pixels between x0 and x1 (units); (-1, -1) when none match.
std::pair<float, float> rows(const sShot& shot, const Match& match, int x0, int x1)
{
    int first = -1, last = -1;
    const int from = std::max(0, static_cast<int>(static_cast<float>(x0) * shot.scale));
    const int to = std::min(shot.width, static_cast<int>(static_cast<float>(x1) * shot.scale));
    for (int y = 0; y < shot.height; ++y)
        for (int x = from; x < to; ++x)
            if (match(pixelAt(shot.rgba, shot.width, x, y))) {
                if (first < 0)
                    first = y;
                last = y;
                break;
            }
    if (first < 0)
        return {-1.0f, -1.0f};
    return {static_cast<float>(first) / shot.scale, static_cast<float>(last + 1) / shot.scale};
}

// The pixels of a units rectangle that differ between two shots of one size.
int differing(const sShot& a, const sShot& b, int x0, int y0, int x1, int y1)
{
    int n = 0;
    for (int y = static_cast<int>(static_cast<float>(y0) * a.scale); y < static_cast<int>(static_cast<float>(y1) * a.scale); ++y)
        for (int x = static_cast<int>(static_cast<float>(x0) * a.scale); x < static_cast<int>(static_cast<float>(x1) * a.scale); ++x)
            n += !nearRgb(pixelAt(a.rgba, a.width, x, y), pixelAt(b.rgba, b.width, x, y), 12);
    return n;
}

// The box in layout units (first, one past the last, across and down) of
// the matching pixels of a units rectangle; -1 throughout when none match.
struct sBounds {
    float left = -1.0f, right = -1.0f, top = -1.0f, bottom = -1.0f;
};

sBounds bounds(const sShot& shot, const Match& match, int x0, int y0, int x1, int y1)
{
    int left = -1, right = -1, top = -1, bottom = -1;
    for (int y = static_cast<int>(static_cast<float>(y0) * shot.scale);
         y < std::min(shot.height, static_cast<int>(static_cast<float>(y1) * shot.scale)); ++y)
        for (int x = static_cast<int>(static_cast<float>(x0) * shot.scale);
             x < std::min(shot.width, static_cast<int>(static_cast<float>(x1) * shot.scale)); ++x)
            if (match(pixelAt(shot.rgba, shot.width, x, y))) {
                left = left < 0 ? x : std::min(left, x);
                right = std::max(right, x);
                top = top < 0 ? y : top;
                bottom = y;
            }
    if (left < 0)
        return {};
    return {static_cast<float>(left) / shot.scale, static_cast<float>(right + 1) / shot.scale,
            static_cast<float>(top) / shot.scale, static_cast<float>(bottom + 1) / shot.scale};
}

// The horizontal extent of the matching pixels of a units rectangle.
std::pair<float, float> extent(const sShot& shot, const Match& match, int x0, int y0, int x1, int y1)
{
    const sBounds box = bounds(shot, match, x0, y0, x1, y1);
    return {box.left, box.right};
}

// The rows of the matching pixels of a units rectangle.
std::pair<float, float> rowsIn(const sShot& shot, const Match& match, int x0, int y0, int x1, int y1)
{
    const sBounds box = bounds(shot, match, x0, y0, x1, y1);
    return {box.top, box.bottom};
}

// The matching pixels of a units rectangle.
int countIn(const sShot& shot, const Match& match, int x0, int y0, int x1, int y1)
{
    int n = 0;
    for (int y = static_cast<int>(static_cast<float>(y0) * shot.scale);
         y < std::min(shot.height, static_cast<int>(static_cast<float>(y1) * shot.scale)); ++y)
        for (int x = static_cast<int>(static_cast<float>(x0) * shot.scale);
             x < std::min(shot.width, static_cast<int>(static_cast<float>(x1) * shot.scale)); ++x)
            n += match(pixelAt(shot.rgba, shot.width, x, y));
    return n;
}

// The achievements page (540 x 372, 106 below the centre): its list at
// (20, 72) + 460 x 214, drawn from 12 above it, over a backdrop that is
// even along a row. Every message is whole: no text in the last 8 units
// before the list's right edge, where a cut message would end. Answers the
// right end of the text (units from the list's left).
const int kListTop = 304 + 72 - 12, kListBottom = 304 + 72 + 214;
int listLeft(const sShot& shot) { return shot.units / 2 - 270 + 20; }

float expectMessagesWhole(const sShot& shot)
{
    const int left = listLeft(shot), right = left + 460;
    int texts = 0, cut = 0, last = 0;
    for (int y = static_cast<int>(kListTop * shot.scale); y < static_cast<int>(kListBottom * shot.scale); ++y) {
        // The backdrop beside the badges.
        const int backdrop = pixelAt(shot.rgba, shot.width, static_cast<int>((left + 4) * shot.scale), y);
        for (int x = static_cast<int>((left + 48) * shot.scale); x < static_cast<int>(right * shot.scale); ++x) {
            const bool text = !nearRgb(pixelAt(shot.rgba, shot.width, x, y), backdrop, 10);
            texts += text;
            cut += text && x >= static_cast<int>((right - 8) * shot.scale);
            if (text)
                last = std::max(last, x + 1);
        }
    }
    EXPECT_GT(texts, static_cast<int>(2000 * shot.scale * shot.scale)) << "no rows in the list";
    EXPECT_EQ(cut, 0) << "a message runs to the list's right edge";
    return static_cast<float>(last) / shot.scale - static_cast<float>(left);
}

const std::vector<sScreen>& screens()
{
    static const std::vector<sScreen> table = {
        {"menu",
         "presets_menu.script",
         false,
         nullptr,
         {{"presets_menu",
           [](const sShot& shot) {
               // "Survival", the middle of the three stone buttons.
               expectCentred(shot, span(shot, stoneButton, 405, 450), 256.0f, "the survival button");
           }}}},
        {"map",
         "presets_map.script",
         false,
         "\"event\":\"tap_world\"",
         {{"presets_worlds",
           [](const sShot& shot) {
               // The first page: worlds 100 and 200 and the comics, the middle
               // one centred, the outer ones whole; nothing of the second page.
               const auto middle = span(shot, near(kWorlds[1], 8), 250, 500, 200);
               ASSERT_GE(middle.first, 0.0f);
               EXPECT_NEAR((middle.first + middle.second) / 2.0f, static_cast<float>(shot.units) / 2.0f, 4.0f);
               const auto left = span(shot, near(kWorlds[0], 8), 250, 500);
               const auto right = span(shot, near(kWorlds[5], 8), 250, 500);
               ASSERT_GE(left.first, 0.0f);
               ASSERT_GE(right.first, 0.0f);
               // Whole: neither reaches the screen's edge.
               EXPECT_GT(left.first, 1.0f);
               EXPECT_LT(right.second, static_cast<float>(shot.units) - 1.0f);
               for (int world : {kWorlds[2], kWorlds[3], kWorlds[4]})
                   EXPECT_EQ(count(shot, near(world, 8)), 0) << std::hex << world;
           }},
          {"presets_missions",
           [](const sShot& shot) {
               // Four whole columns 200 apart of 80-unit faces, centred; no
               // button of the second page.
               const Match frames = [](int p) { return nearRgb(p, kOpen, 6) || nearRgb(p, kLocked, 6); };
               expectCentred(shot, span(shot, frames, 100, 700), 680.0f, "the mission grid");
               // No button (tools/menuart's blue small buttons: the sale
               // button is always shown) over the world's title.
               const auto title = extent(shot, near(0xfff2c8, 30), 0, 0, shot.units, 70);
               ASSERT_GE(title.first, 0.0f) << "no world title";
               const Match button = [](int p) {
                   const int r = p >> 16, b = p & 0xFF;
                   return b > 150 && b - r > 80;
               };
               EXPECT_EQ(countIn(shot, button, static_cast<int>(title.first), 0, static_cast<int>(title.second) + 1, 70), 0)
                   << "a button covers the world's title";
           }}}},
        {"comics",
         "presets_comics.script",
         false,
         nullptr,
         {{"presets_comics",
           [](const sShot& shot) {
               // The frame covers the screen to its top corners.
               EXPECT_TRUE(nearRgb(pixelAt(shot.rgba, shot.width, 2, 2), kComics, 6));
               EXPECT_TRUE(nearRgb(pixelAt(shot.rgba, shot.width, shot.width - 3, 2), kComics, 6));
           }}}},
        {"shop",
         "presets_shop.script",
         false,
         "\"event\":\"tap_shop_in_worlds_list\"",
         {{"presets_shop",
           [](const sShot& shot) {
               expectCentred(shot, span(shot, near(kShopTitle, 10), 80, 92), 256.0f, "the shop's title bar");
               // Star prices come with the star (tools/menuart's gold): on
               // the buy button (600, 432) + 160 x 44, left of its price, and
               // before the balance (its text from 874, 104).
               const int left = (shot.units - 960) / 2, top = (768 - 640) / 2;
               const Match star = near(0xffd63c, 10);
               const int area = static_cast<int>(60 * shot.scale * shot.scale);
               EXPECT_GT(countIn(shot, star, left + 600, top + 432, left + 680, top + 476), area) << "no star on the buy button";
               EXPECT_GT(countIn(shot, star, left + 830, top + 64, left + 872, top + 108), area) << "no star at the balance";
               // The supplies icon (tools/suppliesart's gold disc), drawn on
               // every page, beside the supplies tab and not under the tabs.
               const Match icon = near(0xffc83c, 10);
               EXPECT_GT(countIn(shot, icon, left + 528, top + 64, left + 584, top + 120), 4 * area) << "no supplies icon";
               EXPECT_EQ(countIn(shot, icon, left, top, left + 528, top + 120), 0) << "an icon under the tabs";
               // The white title stands in the middle of its bar (256 x 48
               // from (352, 12)): its rows centred on the bar's, none above.
               const auto title = rowsIn(shot, near(0xffffff, 40), left + 400, top, left + 560, top + 70);
               ASSERT_GE(title.first, 0.0f) << "no shop title";
               EXPECT_GE(title.first, static_cast<float>(top + 14)) << "the title runs over its bar's top";
               EXPECT_NEAR((title.first + title.second) / 2.0f, static_cast<float>(top + 36), 3.0f) << "the shop's title";
           }}}},
        {"buystars",
         "presets_buystars.script",
         false,
         "\"event\":\"tap_shop_in_worlds_list\"",
         {{"presets_buystars",
           [](const sShot& shot) {
               // The package rows' backs, both columns, across the dialog's middle.
               expectCentred(shot, span(shot, near(0xfaecc8, 6), 300, 330), 816.0f, "the package rows");
           }}}},
        {"freestars",
         "presets_freestars.script",
         false,
         "\"event\":\"tap_shop_in_worlds_list\"",
         {{"presets_freestars",
           [](const sShot& shot) {
               // The first offer's row back (tools/menuart/freestarsart.py), whole
               // inside its 2-unit rims.
               expectCentred(shot, span(shot, near(0xe4d0f1, 6), 200, 216), 815.0f, "the offer wall's row");
           }}}},
        {"options",
         "presets_options.script",
         false,
         "\"event\":\"tap_options_in_mainmenu\"",
         {{"presets_options",
           [](const sShot& shot) {
               // The close button, the page's main one, inside the panel (the
               // torches burn beside it; the tiled panel is drawn a few units
               // narrower than its box).
               expectCentred(shot, span(shot, stoneButton, 550, 590, 290), 256.0f, "the close button");
               // The device id's text (white) inside its button, clear of
               // the button's ends (the page 600 x 500 centred; the button
               // at (212, 340) + 364 x 48).
               const int left = (shot.units - 600) / 2 + 212, top = (768 - 500) / 2 + 340;
               const auto id = extent(shot, near(0xffffff, 40), left, top + 8, left + 364, top + 40);
               ASSERT_GE(id.first, 0.0f) << "no device id";
               EXPECT_GE(id.first, static_cast<float>(left + 24)) << "the id runs over the button's left end";
               EXPECT_LE(id.second, static_cast<float>(left + 364 - 24)) << "the id runs over the button's right end";
           }}}},
        {"moregames",
         "presets_moregames.script",
         false,
         "\"event\":\"tap_moregames_in_mainmenu\"",
         {{"presets_moregames",
           [](const sShot& shot) {
               // Three games 400 apart, their 160-unit emblems whole and
               // centred; nothing of the second page.
               expectCentred(shot, span(shot, near(kEmblemRim, 10), 250, 450), 960.0f, "the games");
               // Each game shows its own shield (tools/uiart): the sequel
               // the game's blue, Castle Run green, Tank Yard sand.
               const Match fields[] = {[](int p) {
                                           const int r = p >> 16, g = (p >> 8) & 0xFF, b = p & 0xFF;
                                           return b > r + 60 && b > g + 30;
                                       },
                                       [](int p) {
                                           const int r = p >> 16, g = (p >> 8) & 0xFF, b = p & 0xFF;
                                           return g > r + 40 && g > b + 30;
                                       },
                                       [](int p) {
                                           const int r = p >> 16, g = (p >> 8) & 0xFF, b = p & 0xFF;
                                           return r > 140 && r > b + 60 && g > b + 40;
                                       }};
               for (int game = 0; game < 3; ++game) {
                   const int x = shot.units / 2 - 400 + 400 * game;
                   EXPECT_GT(countIn(shot, fields[game], x - 40, 320, x + 40, 380), static_cast<int>(1000 * shot.scale * shot.scale))
                       << "the shield of game " << game;
               }
           }}}},
        {"level",
         "presets_level.script",
         true,
         nullptr,
         {{"presets_level",
           [](const sShot& shot) {
               // The base (tools/mapart's depot): its four steel rivets, 1
               // unit inside its corners at the map's zoom, span a square (the
               // supply buttons' high-resolution tiles have a rim of a near
               // colour); no supply button's dark blue tile lies over it.
               const Match rivet = near(0x3c465a, 2);
               const auto across = extent(shot, rivet, 0, 0, shot.units, 768);
               const auto down = rows(shot, rivet, 0, shot.units);
               ASSERT_GE(across.first, 0.0f) << "no base";
               EXPECT_GT(across.second - across.first, 80.0f) << "the base is cut";
               EXPECT_NEAR(across.second - across.first, down.second - down.first, 3.0f) << "the base is cut";
               const Match tile = [](int p) {
                   const int r = p >> 16, g = (p >> 8) & 0xFF, b = p & 0xFF;
                   return r < 64 && std::abs(r - g) < 4 && b - r >= 10 && b - r <= 24;
               };
               EXPECT_EQ(countIn(shot, tile, static_cast<int>(across.first) - 1, static_cast<int>(down.first) - 1,
                                 static_cast<int>(across.second) + 1, static_cast<int>(down.second) + 1),
                         0)
                   << "a supply button covers the base";
               // The four buttons stand in a row at the bottom, their tiles
               // from 212 to 504 units right of the centre, from y 698 to 762
               // (right of the centre: the back and play buttons have dark rims).
               const auto row = extent(shot, tile, shot.units / 2, 698, shot.units, 762);
               ASSERT_GE(row.first, 0.0f) << "no supply buttons";
               EXPECT_NEAR(row.first, static_cast<float>(shot.units / 2 + 212), 4.0f);
               EXPECT_NEAR(row.second, static_cast<float>(shot.units / 2 + 504), 4.0f);
               const auto height = rows(shot, tile, static_cast<int>(row.first), static_cast<int>(row.second));
               EXPECT_NEAR(height.first, 698.0f, 4.0f);
               EXPECT_NEAR(height.second, 762.0f, 4.0f);
               // The money and the lives stand in the middle of their plates
               // (128 x 32 from y 20, 324 and 164 units from the right edge):
               // their digits' rows centred on row 36, none above the plate.
               const int money = shot.units - 324, lives = shot.units - 164;
               for (const auto& [x0, colour, what] : {std::tuple<int, int, const char*>{money, 0xffe060, "the money"},
                                                      {lives + 40, 0xff8080, "the lives"}}) {
                   const auto digits = rowsIn(shot, near(colour, 16), x0, 0, x0 + 88, 100);
                   ASSERT_GE(digits.first, 0.0f) << what;
                   EXPECT_GE(digits.first, 20.0f) << what << " above its plate";
                   EXPECT_LE(digits.second, 52.0f) << what << " below its plate";
                   EXPECT_NEAR((digits.first + digits.second) / 2.0f, 36.0f, 3.0f) << what;
               }
               // Each tower slot's price (pale yellow, the plate dark) stands
               // in the middle of its plate (48 wide below the slot: slots 56
               // apart from x 8).
               const Match priceText = [](int p) {
                   const int r = p >> 16, g = (p >> 8) & 0xFF, b = p & 0xFF;
                   return r > 170 && g > 140 && b < 170 && r - b > 50;
               };
               for (int slot = 0; slot < 4; ++slot) {
                   const int left = 8 + 56 * slot;
                   const auto price = extent(shot, priceText, left, 56, left + 48, 72);
                   ASSERT_GE(price.first, 0.0f) << "no price on slot " << slot;
                   EXPECT_NEAR((price.first + price.second) / 2.0f, static_cast<float>(left + 24), 3.0f)
                       << "the price of slot " << slot;
               }
           }},
          {"presets_pause",
           [](const sShot& shot) {
               expectCentred(shot, span(shot, near(kPanelFill, 6), 100, 700), 390.0f, "the pause menu");
           }}}},
        {"lost",
         "presets_lost.script",
         true,
         nullptr,
         {{"presets_lost",
           [](const sShot& shot) {
               // The mission-lost dialog, 520 x 360, centred over the level:
               // its fill inside the 5-unit rim (the tiled panel is drawn up
               // to 14 units short of its box on the right; rows below the
               // smoke of the fallen base).
               const auto panel = span(shot, near(kPanelFill, 6), 300, 540);
               ASSERT_GE(panel.first, 0.0f) << "no lost dialog";
               const float left = static_cast<float>((shot.units - 520) / 2);
               EXPECT_NEAR(panel.first, left + 5.0f, 3.0f) << "the lost dialog";
               EXPECT_LE(panel.second, left + 516.0f) << "the lost dialog";
               EXPECT_GE(panel.second, left + 520.0f - 16.0f) << "the lost dialog";
           }}},
         {},
         {},
         false,
         // Longer frames: the mission runs to its end in a third of the frames.
         "0.05"},
        {"achievements",
         "presets_achievements.script",
         false,
         "\"event\":\"tap_achievements_in_mainmenu\"",
         {{"presets_achievements",
           [](const sShot& shot) {
               // The menu's title and subtitle (down to 300) stay whole above
               // the page; the page is centred below them.
               EXPECT_EQ(span(shot, near(kPanelFill, 6), 190, 300, 300).first, -1.0f) << "the page covers the title";
               const auto page = span(shot, near(kPanelFill, 6), 300, 640, 300);
               ASSERT_GE(page.first, 0.0f);
               // (The tiled panel is drawn up to 14 units short of its box on the right.)
               EXPECT_NEAR((page.first + page.second + 14.0f) / 2.0f, static_cast<float>(shot.units) / 2.0f, 4.0f);
               // The list's slider knob (tools/uiart's blue ball) inside the panel.
               const Match knob = [](int p) {
                   const int r = p >> 16, g = (p >> 8) & 0xFF, b = p & 0xFF;
                   return b > 0xd0 && g > 0x88 && r < 0x70;
               };
               const auto ball = span(shot, knob, 300, 640, 300);
               ASSERT_GE(ball.first, 0.0f) << "no slider knob";
               EXPECT_LE(ball.second, page.second - 4.0f) << "the knob sticks out of the panel";
               expectMessagesWhole(shot);
           }},
          {"presets_achievements_18",
           [](const sShot& last) {
               // Every capture while dragging through the list shows its
               // messages whole; the drags move the rows, and the last two
               // captures are alike: the list's end was reached.
               const int left = listLeft(last);
               float textEnd = 0.0f;
               sShot previous = last, current = last;
               for (int i = 1; i <= 18; ++i) {
                   SCOPED_TRACE("capture " + std::to_string(i));
                   std::swap(previous, current);
                   if (i < 18) {
                       char name[64];
                       std::snprintf(name, sizeof name, "/presets_achievements_%02d_", i);
                       const std::string file = std::string(BRICKGUARD_TEST_OUTPUT_DIR) + name + last.preset + ".png";
                       ASSERT_TRUE(readPng(file, current.width, current.height, current.rgba)) << file;
                       ASSERT_EQ(current.width, last.width);
                   } else {
                       current = last;
                   }
                   textEnd = std::max(textEnd, expectMessagesWhole(current));
                   if (i == 2) {
                       EXPECT_GT(differing(previous, current, left, kListTop, left + 460, kListBottom), 1000)
                           << "the drag moved nothing";
                   }
               }
               EXPECT_EQ(differing(previous, current, left, kListTop, left + 460, kListBottom), 0)
                   << "the list's end not reached";
               // The longest message, "A wave cleared before it reached the
               // road's end." (392 units from 48), was drawn to its end.
               EXPECT_NEAR(textEnd, 48.0f + 392.0f, 4.0f) << "the longest message is cut";
           }}}},
        {"daily",
         "presets_daily.script",
         false,
         nullptr,
         {{"presets_daily",
           [](const sShot& shot) {
               // The dialog's panel, 920 wide, centred; its seven day cards
               // (tools/menuart: day 1's red, day 7's purple) whole inside it.
               const auto panel = span(shot, near(kPanelFill, 6), 250, 300);
               ASSERT_GE(panel.first, 0.0f) << "no dialog";
               // (The tiled panel is drawn up to 14 units short of its box on the right.)
               EXPECT_NEAR((panel.first + panel.second + 14.0f) / 2.0f, static_cast<float>(shot.units) / 2.0f, 4.0f);
               const float left = static_cast<float>(shot.units - 920) / 2.0f;
               // (A row near the cards' tops, above their "Day" labels.)
               const auto first = extent(shot, near(0xe17d75, 12), static_cast<int>(left), 296, shot.units / 2, 304);
               const auto last = extent(shot, near(0xbb80d4, 12), shot.units / 2, 296, static_cast<int>(left) + 920, 304);
               ASSERT_GE(first.first, 0.0f) << "no first day";
               ASSERT_GE(last.first, 0.0f) << "no seventh day";
               EXPECT_GT(first.first, left + 16.0f);
               EXPECT_LT(last.second, left + 920.0f - 16.0f);
               EXPECT_NEAR((first.first + last.second) / 2.0f, static_cast<float>(shot.units) / 2.0f, 6.0f) << "the days off-centre";
           }}},
         {},
         {},
         true},
        {"supplies",
         "presets_supplies.script",
         false,
         "\"event\":\"tap_shop_in_worlds_list\"",
         {{"presets_supplies",
           [](const sShot& shot) {
               // The shop, 960 x 640 centred; its information column from 600.
               // The supply's description (white) wraps inside the panel,
               // above the locked notice (pink).
               const int left = (shot.units - 960) / 2;
               const Match white = near(0xffffff, 40);
               const auto text = span(shot, white, 248, 300, 100000);
               ASSERT_GE(text.first, 0.0f) << "no description";
               EXPECT_GE(text.first, static_cast<float>(left + 596));
               EXPECT_LE(text.second, static_cast<float>(left + 952)) << "the description runs past the panel";
               // The white rows below the title (which ends before 240) lie
               // above the locked notice.
               const auto notice = rows(shot, near(0xff8080, 40), left + 596, left + 960);
               ASSERT_GE(notice.first, 0.0f) << "no locked notice";
               sShot below = shot;
               // (Only the rows from 248 to 340: the captions of the buttons below are white too.)
               for (int y = 0; y < shot.height; ++y)
                   if (y < static_cast<int>(248.0f * shot.scale) || y >= static_cast<int>(340.0f * shot.scale))
                       std::memset(&below.rgba[static_cast<size_t>(y) * shot.width * 4], 0,
                                   static_cast<size_t>(shot.width) * 4);
               const auto description = rows(below, white, left + 596, left + 960);
               ASSERT_GE(description.first, 0.0f);
               EXPECT_LE(description.second, notice.first) << "the description runs into the notice";
               // The four supply tiles (64 x 64 from (140, 130) of the shop,
               // 90 apart) carry their counts inside, none on the gap left
               // of a tile.
               const int top = (768 - 640) / 2;
               for (int tile = 0; tile < 4; ++tile) {
                   const int x0 = left + 140 + 90 * tile;
                   EXPECT_EQ(countIn(shot, white, x0 - 20, top + 130, x0, top + 194), 0) << "the count of tile " << tile;
                   EXPECT_GT(countIn(shot, white, x0, top + 130, x0 + 32, top + 162), 0) << "no count on tile " << tile;
               }
               // The selection ring (tools/suppliesart's yellow) of the tapped
               // third tile stands around it: its visible rim centred on the tile.
               const Match ring = [](int p) {
                   const int r = p >> 16, g = (p >> 8) & 0xFF, b = p & 0xFF;
                   return r > 200 && g > 170 && b < 100;
               };
               const int x0 = left + 320, y0 = top + 130;
               const auto across = extent(shot, ring, x0 - 20, y0 - 20, x0 + 84, y0 + 84);
               const auto down = rowsIn(shot, ring, x0 - 20, y0 - 20, x0 + 84, y0 + 84);
               ASSERT_GE(across.first, 0.0f) << "no selection ring";
               EXPECT_NEAR((across.first + across.second) / 2.0f, static_cast<float>(x0 + 32), 2.0f) << "the ring across";
               EXPECT_NEAR((down.first + down.second) / 2.0f, static_cast<float>(y0 + 32), 2.0f) << "the ring down";
           }}}},
        {"hero_slide",
         "presets_hero_slide.script",
         true,
         nullptr,
         {{"presets_hero_hidden",
           [](const sShot& hidden) {
               sShot shown = hidden;
               ASSERT_TRUE(readPng(std::string(BRICKGUARD_TEST_OUTPUT_DIR) + "/presets_hero_shown_" + hidden.preset + ".png", shown.width,
                                   shown.height, shown.rgba));
               ASSERT_EQ(shown.width, hidden.width);
               // The hero slot leaves the top row, right of the tower slots,
               // with the bar...
               EXPECT_GT(differing(shown, hidden, 232, 0, hidden.units - 340, 64), 48 * 48 / 2) << "no hero slot slid";
               // ...and never crosses the money plate (hud_game/money_plate at
               // 324 units from the right edge, 128 x 32 from y 20): its dark
               // fill shows as much as before (the field around it lightens
               // while a tower is carried).
               const auto fill = [](const sShot& shot) {
                   int n = 0;
                   for (int y = static_cast<int>(20 * shot.scale); y < static_cast<int>(52 * shot.scale); ++y)
                       for (int x = static_cast<int>(static_cast<float>(shot.units - 324) * shot.scale);
                            x < static_cast<int>(static_cast<float>(shot.units - 196) * shot.scale); ++x)
                           n += nearRgb(pixelAt(shot.rgba, shot.width, x, y), 0x35321b, 10);
                   return n;
               };
               const int before = fill(shown);
               EXPECT_GT(before, static_cast<int>(1500 * shown.scale * shown.scale));
               EXPECT_GT(fill(hidden), before * 97 / 100) << "something slid over the money plate";
           }}},
         // A machine gun (kind 0, tree level 0) in hero slot 1.
         {{"hero_towers_count", 1}, {"hero_tower_0_slot_id", 1}},
         {{"hero_tower_0_slot", "0 0 0 0"}}},
        {"hero_slots",
         "presets_hero_slots.script",
         true,
         nullptr,
         {{"presets_hero_slots_hidden",
           [](const sShot& hidden) {
               sShot shown = hidden;
               ASSERT_TRUE(readPng(std::string(BRICKGUARD_TEST_OUTPUT_DIR) + "/presets_hero_slots_" + hidden.preset + ".png",
                                   shown.width, shown.height, shown.rgba));
               ASSERT_EQ(shown.width, hidden.width);
               // The fourth hero slot (kind 3, tools/towerart's purple) ends
               // the row of four right of the tower slots: 248 + 3 x 56 + 48.
               const Match purple = [](int p) {
                   const int r = p >> 16, g = (p >> 8) & 0xFF, b = p & 0xFF;
                   return b > 90 && b > r + 10 && r > g + 30;
               };
               const auto slot = extent(shown, purple, 232, 8, shown.units - 340, 56);
               ASSERT_GE(slot.first, 0.0f) << "no fourth hero slot";
               EXPECT_NEAR(slot.second, 464.0f, 4.0f);
               // With the bar slid away the white wave counter stays: right
               // of the fourth slot, left of the money plate (324 units from
               // the right edge)...
               const Match white = near(0xffffff, 24);
               const auto counter = extent(hidden, white, 232, 0, hidden.units, 80);
               ASSERT_GE(counter.first, 0.0f) << "no wave counter";
               EXPECT_GE(counter.first, slot.second + 8.0f) << "the counter stands where the hero slots are";
               EXPECT_LE(counter.second, static_cast<float>(hidden.units - 324) - 4.0f) << "the counter runs into the money plate";
               // ...and nothing covers it while the slots show.
               const int x0 = static_cast<int>(counter.first), x1 = static_cast<int>(counter.second) + 1;
               EXPECT_GE(countIn(shown, white, x0, 0, x1, 80), countIn(hidden, white, x0, 0, x1, 80) * 95 / 100)
                   << "something covers the counter";
               // One coin on the money plate (its 128 x 32 from y 20): the
               // text's coin glyph (the text's colour) and no gold coin of
               // the plate's own (tools/hudart's coin fill).
               const int plate = shown.units - 324;
               EXPECT_GT(countIn(shown, near(0xffe060, 16), plate, 20, plate + 128, 52), 0) << "no money text";
               EXPECT_EQ(countIn(shown, near(0xffdc28, 16), plate, 20, plate + 128, 52), 0) << "a second coin";
           }}},
         // Three bought slots, one tower of each kind (tree level 0) in the four.
         {{"hero_towers_additional", 3},
          {"hero_towers_count", 4},
          {"hero_tower_0_slot_id", 1},
          {"hero_tower_1_slot_id", 2},
          {"hero_tower_2_slot_id", 3},
          {"hero_tower_3_slot_id", 4}},
         {{"hero_tower_0_slot", "0 0 0 0"},
          {"hero_tower_1_slot", "1 0 0 0"},
          {"hero_tower_2_slot", "2 0 0 0"},
          {"hero_tower_3_slot", "3 0 0 0"}}},
    };
    return table;
}

class ScreenPresets : public ProgramTest, public ::testing::WithParamInterface<std::tuple<size_t, size_t>> {};

TEST_P(ScreenPresets, ShowTheScreenWholeAndCentred)
{
    const sScreen& screen = screens()[std::get<0>(GetParam())];
    const sPreset& preset = kPresets[std::get<1>(GetParam())];
    if (screen.level) {
        std::map<std::string, int32_t> ints = {dailyPackToday(),
                                               {"new_packs_already_shown", 1},
                                               {"autorepairs", 3},
                                               {"ressurections", 2},
                                               {"securitystrikes", 2},
                                               {"godhands", 2},
                                               {"tutorial_already_shown", 0x1ff}};
        ints.insert(screen.ints.begin(), screen.ints.end());
        writeProfile(m_folders.documents(), ints, screen.strings);
    } else if (!screen.fresh) {
        dailyPackCollected();
    }
    const std::string text = readWholeFile(std::string(BRICKGUARD_SOURCE_DIR) + "/tests/scripts/" + screen.script);
    ASSERT_FALSE(text.empty()) << screen.script;
    const std::string script =
        writeWholeFile(m_folders.root() + "/" + screen.script, scriptFor(text, preset, outputFolder()));
    auto args = baseArgs();
    args.insert(args.end(), {"--headless", "--device", preset.name, "--fixed-dt", screen.frameTime, "--seed", "1",
                             "--script", script});
    Program program(args, m_folders.root() + "/run.log");
    ASSERT_TRUE(program.started());
    ASSERT_EQ(program.wait(), 0) << program.log();
    if (screen.report) {
        const std::string report = readWholeFile(m_folders.documents() + "/report.log");
        EXPECT_NE(report.find(screen.report), std::string::npos) << screen.report;
    }

    for (const auto& [name, check] : screen.shots) {
        SCOPED_TRACE(name);
        sShot shot;
        const std::string file = outputFolder() + name + "_" + preset.name + ".png";
        ASSERT_TRUE(readPng(file, shot.width, shot.height, shot.rgba)) << file;
        ASSERT_EQ(shot.width, preset.width);
        ASSERT_EQ(shot.height, preset.height);
        shot.scale = unitScale(preset);
        shot.units = unitWidth(preset);
        shot.preset = preset.name;
        expectNoBlackBands(shot);
        check(shot);
    }
}

std::string caseName(const ::testing::TestParamInfo<std::tuple<size_t, size_t>>& info)
{
    std::string name = std::string(screens()[std::get<0>(info.param)].name) + "_" + kPresets[std::get<1>(info.param)].name;
    for (char& c : name)
        if (c == '-')
            c = '_';
    return name;
}

INSTANTIATE_TEST_SUITE_P(EveryScreen, ScreenPresets,
                         ::testing::Combine(::testing::Range<size_t>(0, screens().size()),
                                            ::testing::Range<size_t>(0, std::size(kPresets))),
                         caseName);

} // namespace
