// Pack tiles and pack check boxes: their looks drawn on the headless frame
// in every state, press and release through scripted touches with the click
// sound, the look rules, hit tests, positions, captions, the back plate with
// the radial progress, the icons and the check box's two sets.
#include "src/system/HudFixture.h"
#include "src/system/TouchScript.h"

#include "Engine/sound/ScriptedAudio.h"
#include "Engine/sound/SoundTestSupport.h"

#include "shell/cApp.h"
#include "sound/cSoundManager.h"
#include "system/particles/cExplodingManager.h"
#include "system/buttons/cPackButton.h"
#include "system/buttons/cPackCheckBox.h"
#include "system/progress/cRadialProgressBar.h"
#include "system/widgets/guiManager.h"
#include "system/widgets/guiText.h"

#include <memory>
#include <string>

namespace {

// Regions of the level-display atlas.
struct Region {
    // Top left corner of a picture in the atlas. The size is left out because the helpers fix it:
    // tile() asks for 64 by 64 and inner() for 32 by 32.
    int x, y;
};
// The bodies stand 64 apart and the three inner pictures share the 64 by 64 block at (192, 160),
// so no two regions overlap and a sampled atlas pixel belongs to one picture.
const Region kOut{0, 96}, kPressed{64, 96}, kDisabled{128, 96}, kBack{192, 96};
const Region kOut2{0, 160}, kPressed2{64, 160}, kDisabled2{128, 160};
const Region kInnerOut{192, 160}, kInnerPressed{224, 160}, kInnerDisabled{192, 192};

// The position is the tile's top left corner. The inner markup is nested as a child of the look's
// element, which ties a picture to one look; with an empty string the look has no picture.
std::string tile(const char* tag, const char* name, Region r, int x, int y, const std::string& inner = "")
{
    return std::string("<") + tag + " texture=\"hud/" + name + "\" rect=\"" + std::to_string(r.x) + "," +
           std::to_string(r.y) + ",64,64\" position=\"" + std::to_string(x) + "," + std::to_string(y) + "\">" +
           inner + "</" + tag + ">";
}

// Takes the tile's corner, not the picture's own. Adding 16 centres a 32 wide picture in a 64 wide
// tile (16 + 32 + 16), so both share the centre (x + 32, y + 32).
std::string inner(const char* name, Region r, int x, int y)
{
    return std::string("<sprite texture=\"hud/") + name + "\" rect=\"" + std::to_string(r.x) + "," +
           std::to_string(r.y) + ",32,32\" position=\"" + std::to_string(x + 16) + "," + std::to_string(y + 16) + "\"/>";
}

// A full tile layout at (x, y): three looks with their inner pictures, the
// second set, a back plate, two captions, a click sound, icons and a radial
// progress on the back plate. extra goes inside the "button" element's tag.
std::string packLayout(int x, int y, const std::string& buttonAttributes = "", const std::string& more = "")
{
    // Looks, icons and progress carry screen positions, so x and y are added to them, while the
    // caption's "32,62" is measured from the tile and stays constant. The second set has no inner
    // pictures, and the radial progress is placed by its centre, hence x + 32 and y + 32.
    return "<layout><pack deep=\"0.25\">"
           "<button " + buttonAttributes + ">" +
           tile("out", "pack_out", kOut, x, y, inner("inner_out", kInnerOut, x, y)) +
           tile("pressed", "pack_pressed", kPressed, x, y, inner("inner_pressed", kInnerPressed, x, y)) +
           tile("disabled", "pack_disabled", kDisabled, x, y, inner("inner_disabled", kInnerDisabled, x, y)) +
           tile("back", "pack_back", kBack, x, y) + tile("out2", "pack_out2", kOut2, x, y) +
           tile("pressed2", "pack_pressed2", kPressed2, x, y) + tile("disabled2", "pack_disabled2", kDisabled2, x, y) +
           "</button>"
           "<caption texture=\"fonts/sans16.png\" font=\"fonts/sans16.fnt\" localized=\"0\" string=\"77\" "
           "position=\"32,62\" color=\"FFFF00\" add_color=\"00FF00\">"
           "<second texture=\"fonts/sans16.png\" font=\"fonts/sans16.fnt\" localized=\"0\" position=\"40,2\"/>"
           "</caption>"
           "<sounds click=\"sounds/click.wav\"/>"
           "<particle name=\"sparkle\" delta=\"1,2\"/>"
           "<effects><effect name=\"smoke\" delta=\"0,0\"/></effects>"
           "<icon_plus texture=\"hud/icon_plus\" rect=\"232,32,20,20\" position=\"" + std::to_string(x + 44) + "," +
           std::to_string(y) + "\"/>"
           "<icon_lock texture=\"hud/icon_lock\" rect=\"232,56,20,20\" position=\"" + std::to_string(x) + "," +
           std::to_string(y) + "\"/>"
           "<progress texture=\"hud/radial_disc\" rect=\"64,32,64,64\" position=\"" + std::to_string(x + 32) + "," +
           std::to_string(y + 32) + "\" clockwise=\"1\" increase=\"1\" color=\"FFFFFF\"/>" +
           more + "</pack></layout>";
}

class PackButtons : public HudFixture {
protected:
    // The constructor runs before SetUp, so the size and the sound file are in place when the base
    // fixture starts. The width of 256 holds four tiles side by side; the height of 112 leaves 24
    // rows above and below a tile placed at y = 24.
    PackButtons()
    {
        m_width = 256;
        m_height = 112;
        m_files["sounds/click.wav"] = packFile("sounds/click.wav");
    }

    void SetUp() override
    {
        HudFixture::SetUp();
        // The device gets the shared audio state, which lets a test count playing sounds from
        // outside. The manager is built after the base fixture is up and TearDown drops it before
        // the base goes down; keep that mirrored order.
        sounds = std::make_unique<Engine::cSoundManager>(std::make_unique<scripted::Device>(audio),
                                                         std::make_unique<Engine::cAudioSession>(false));
    }

    void TearDown() override
    {
        sounds.reset();
        HudFixture::TearDown();
    }

    template <class T>
    std::unique_ptr<T> make(int id, const std::string& layout)
    {
        // The parsed layout is a local that goes away on return, so a widget has to take what it
        // needs from the element during construction.
        auto xml = parse(layout);
        return std::make_unique<T>(id, xml.get(), "pack");
    }

    // The tile's body and inner picture drawn at (x, y) show those regions.
    void expectLook(int x, int y, Region body, Region picture, const char* what)
    {
        SCOPED_TRACE(what);
        // The inner picture covers 16 to 48 in both directions, so (8, 40) falls on the bare body,
        // and row 40 is still above the caption rows. The second sample is the common centre,
        // which is (16, 16) inside the inner picture.
        EXPECT_PRED3(nearColor, pixel(x + 8, y + 40), atlasPixel(body.x + 8, body.y + 40), 6);
        EXPECT_PRED3(nearColor, pixel(x + 32, y + 32), atlasPixel(picture.x + 16, picture.y + 16), 6);
    }

    std::shared_ptr<scripted::State> audio = std::make_shared<scripted::State>();
    std::unique_ptr<Engine::cSoundManager> sounds;
};

} // namespace

TEST_F(PackButtons, EveryStateDrawsItsLookAndInnerPicture)
{
    auto out = make<cPackButton>(1, packLayout(0, 24));
    auto pressed = make<cPackButton>(2, packLayout(64, 24));
    auto disabled = make<cPackButton>(3, packLayout(128, 24));
    auto checked = make<cPackCheckBox>(4, packLayout(192, 24, "state=\"1\""));

    // Hover has to come first, since a press on a button that is not hovered is not taken. The
    // press itself returns 0; a click is reported on release.
    pressed->setHovered(true);
    EXPECT_EQ(pressed->onClick(true), 0);
    // m_enabled is a plain field and writing it changes no look, so updateVisual has to follow.
    disabled->m_enabled = false;
    disabled->updateVisual();
    EXPECT_TRUE(checked->isChecked());
    EXPECT_TRUE(checked->isSecondSetShown());

    EXPECT_EQ(out->getCurrentSprite(), out->getOutSprite());
    EXPECT_EQ(pressed->getCurrentSprite(), pressed->getPressedSprite());
    EXPECT_EQ(disabled->getCurrentSprite(), disabled->getDisabledSprite());

    drawFrame([&] {
        out->draw();
        pressed->draw();
        disabled->draw();
        checked->draw();
    });
    expectLook(0, 24, kOut, kInnerOut, "out");
    expectLook(64, 24, kPressed, kInnerPressed, "pressed");
    expectLook(128, 24, kDisabled, kInnerDisabled, "disabled");
    expectLook(192, 24, kOut2, kInnerOut, "checked: the second set, the inner picture stays");
    // Captions sit relative to the tile: "77" in yellow, centred below the
    // picture on the baseline 62 units down.
    int yellow = 0;
    // The tile starts at y = 24, which puts the baseline at 24 + 62 = 86, and rows 68 to 87
    // enclose the digits. Counting pixels with high red and green and low blue, and asking for
    // more than 10, keeps the check independent of exact glyph shapes and soft edges.
    for (int y = 24 + 44; y < 24 + 64; ++y)
        for (int x = 8; x < 56; ++x) {
            const sRGBA c = pixel(x, y);
            yellow += c.r > 200 && c.g > 200 && c.b < 100 ? 1 : 0;
        }
    EXPECT_GT(yellow, 10);
    EXPECT_EQ(pixel(10, 10), (sRGBA{0, 0, 0, 255})) << "icons and back plate are hidden";
}

TEST_F(PackButtons, PressAndReleaseOnTheTileClicksOnceWithTheSound)
{
    TouchScript touch;
    guiManager widgets;
    // release() gives up the test's ownership to the widget manager, so the button is fetched back
    // by its id as a plain pointer that must not be deleted here.
    widgets.addObject(make<cPackButton>(9, packLayout(20, 20)).release());
    auto* button = static_cast<cPackButton*>(widgets.getObject(9));
    ASSERT_NE(button->getClickSound(), nullptr);
    EXPECT_FLOAT_EQ(button->m_depth, 0.25f);

    // The tile covers 20 to 83 both ways, so (40, 40) is inside. The scripted touch is followed by
    // a frame and then processInput, and that order is repeated for each step of the gesture.
    touch.press(Engine::cVector2(40, 40));
    touch.frame();
    EXPECT_EQ(widgets.processInput(0.016f), 0);
    EXPECT_TRUE(button->isPressed());
    EXPECT_EQ(button->getCurrentSprite(), button->getPressedSprite());
    EXPECT_EQ(audio->playingCount(), 0u);

    touch.release();
    touch.frame();
    // The release completes the click, so processInput returns the widget's id, 9, where the press
    // returned 0. The sound starts here too and not on the press.
    EXPECT_EQ(widgets.processInput(0.016f), 9);
    EXPECT_FALSE(button->isPressed());
    EXPECT_EQ(button->getCurrentSprite(), button->getOutSprite()) << "released and no longer hovered";
    EXPECT_EQ(audio->playingCount(), 1u);

    // Slid off before the release: no click, no sound.
    touch.press(Engine::cVector2(40, 40));
    touch.frame();
    widgets.processInput(0.016f);
    // (200, 100) is outside the tile. Losing the hover brings back the out look while the finger
    // is still down, and the later release reports no click. The playing count stays at the 1 left
    // by the first click.
    touch.move(Engine::cVector2(200, 100));
    touch.frame();
    EXPECT_EQ(widgets.processInput(0.016f), 0);
    EXPECT_EQ(button->getCurrentSprite(), button->getOutSprite());
    touch.release();
    touch.frame();
    EXPECT_EQ(widgets.processInput(0.016f), 0);
    EXPECT_EQ(audio->playingCount(), 1u);
}

TEST_F(PackButtons, LookRules)
{
    auto button = make<cPackButton>(1, packLayout(0, 0));
    EXPECT_EQ(button->getCurrentSprite(), button->getOutSprite());
    Engine::cRect innerRect;
    // The atlas rectangle tells which inner picture is current without drawing: its left edge is
    // 192 for the out look and 224 for the pressed one.
    button->getCurrentInner()->getRect(innerRect);
    EXPECT_FLOAT_EQ(innerRect.left, static_cast<float>(kInnerOut.x));

    button->setHovered(true);
    EXPECT_EQ(button->onClick(true), 0);
    EXPECT_EQ(button->getCurrentSprite(), button->getPressedSprite()) << "held";
    button->getCurrentInner()->getRect(innerRect);
    EXPECT_FLOAT_EQ(innerRect.left, static_cast<float>(kInnerPressed.x));

    // The click completes; still hovered and no longer pressed, the look stays.
    EXPECT_EQ(button->onClick(false), 1);
    EXPECT_EQ(button->getCurrentSprite(), button->getPressedSprite());
    button->setHovered(false);
    EXPECT_EQ(button->getCurrentSprite(), button->getOutSprite()) << "left";

    // The press is made while disabled, and the disabled look is chosen ahead of the pressed one.
    // Enabling again and releasing leaves the button hovered but not pressed, a state that picks
    // no new look, so the disabled look remains until the hover ends.
    button->m_enabled = false;
    button->setHovered(true);
    button->onClick(true);
    EXPECT_EQ(button->getCurrentSprite(), button->getDisabledSprite()) << "disabled wins over pressed";
    button->m_enabled = true;
    button->onClick(false);
    EXPECT_EQ(button->getCurrentSprite(), button->getDisabledSprite()) << "hovered, not pressed: unchanged";
    button->setHovered(false);
    EXPECT_EQ(button->getCurrentSprite(), button->getOutSprite());

    // Without a disabled or pressed look the out look stands in.
    auto plain = make<cPackButton>(2, "<layout><pack><button>" + tile("out", "pack_out", kOut, 0, 0) +
                                          "</button></pack></layout>");
    plain->m_enabled = false;
    plain->updateVisual();
    EXPECT_EQ(plain->getCurrentSprite(), plain->getOutSprite());
    plain->m_enabled = true;
    plain->setHovered(true);
    plain->onClick(true);
    EXPECT_EQ(plain->getCurrentSprite(), plain->getOutSprite());
    EXPECT_EQ(plain->getCurrentInner(), nullptr);

    // A release without a press completes nothing; reset drops the press.
    EXPECT_EQ(plain->onClick(false), 1) << "completes the press";
    // The press was used up by the release before, so a second release returns 0. reset() clears
    // both press and hover, and a release after it finds nothing to complete either.
    EXPECT_EQ(plain->onClick(false), 0);
    plain->onClick(true);
    plain->reset();
    EXPECT_FALSE(plain->isPressed());
    EXPECT_FALSE(plain->m_hovered);
    EXPECT_EQ(plain->onClick(false), 0);
}

TEST_F(PackButtons, HitTestPositionsAndTheWidgetOffset)
{
    auto button = make<cPackButton>(1, packLayout(10, 20));
    // A 64 wide tile at x = 10 covers 10 to 73: the left edge counts as inside and the right edge
    // is exclusive, so 73 hits and 74 misses. The same holds downwards from 20 to 83.
    EXPECT_TRUE(button->hitTest(Engine::cVector2(10, 20)));
    EXPECT_TRUE(button->hitTest(Engine::cVector2(73, 83)));
    EXPECT_FALSE(button->hitTest(Engine::cVector2(74, 50)));
    EXPECT_FALSE(button->hitTest(Engine::cVector2(9, 50)));

    // The offset shifts the hit area from 10 to 110 without changing the stored position. The
    // sprite must read 10 again after the test, or repeated hit tests would make it drift.
    button->setOffset(Engine::cVector2(100, 0));
    EXPECT_FALSE(button->hitTest(Engine::cVector2(20, 30)));
    EXPECT_TRUE(button->hitTest(Engine::cVector2(110, 20)));
    EXPECT_FLOAT_EQ(button->getCurrentSprite()->getPosition().x, 10.0f) << "the sprite is moved back";

    // Moves the out, pressed and disabled sprites together. The inner picture keeps 10 + 16 = 26
    // and the back plate keeps 10, and getPosition leaves out the offset of 100 still set.
    button->setPosition(Engine::cVector2(50, 5));
    EXPECT_FLOAT_EQ(button->getPosition().x, 50.0f);
    EXPECT_FLOAT_EQ(button->getPressedSprite()->getPosition().y, 5.0f);
    EXPECT_FLOAT_EQ(button->getDisabledSprite()->getPosition().x, 50.0f);
    EXPECT_FLOAT_EQ(button->getCurrentInner()->getPosition().x, 26.0f) << "inner pictures stay";
    EXPECT_FLOAT_EQ(button->getBackSprite()->getPosition().x, 10.0f);

    auto onlyDisabled = make<cPackButton>(2, "<layout><pack><button>" + tile("disabled", "pack_disabled", kDisabled, 7, 8) +
                                                 "</button></pack></layout>");
    // Without an out look the position comes from the disabled one. The point (10, 10) lies within
    // that picture, yet it misses because hit tests go by the current look, and an enabled button
    // has none here.
    EXPECT_FLOAT_EQ(onlyDisabled->getPosition().x, 7.0f);
    EXPECT_FALSE(onlyDisabled->hitTest(Engine::cVector2(10, 10))) << "no current look while enabled";
    // A layout with no "pack" element still has to give a usable widget: position zero, no hits, a
    // draw that does nothing harmful, and an update that returns 3, the id it was built with.
    auto nothing = make<cPackButton>(3, "<layout/>");
    EXPECT_FLOAT_EQ(nothing->getPosition().x, 0.0f);
    EXPECT_FALSE(nothing->hitTest(Engine::cVector2(0, 0)));
    drawFrame([&] { nothing->draw(); });
    EXPECT_EQ(nothing->update(0.1f), 3);
}

TEST_F(PackButtons, CaptionsSoundsAndEffectsFromTheLayout)
{
    cExplodingManager particles;
    // The button looks its effects up through this global pointer, so it is set before
    // construction. The inner block destroys the button while the manager is still in place, and
    // the pointer is cleared before the manager goes out of scope.
    cApp::m_particles = &particles;
    {
        auto button = make<cPackButton>(1, packLayout(0, 0));
        ASSERT_EQ(button->getCaptionCount(), 2u);
        EXPECT_EQ(button->getCaption(0)->getText(), L"77");
        // The layout writes red, green, blue; the stored value is alpha, blue, green, red from the
        // top byte down. So "FFFF00" becomes FF 00 FF FF, and "00FF00" reads the same either way
        // round.
        EXPECT_EQ(button->getCaptionColor(), 0xFF00FFFFu);
        EXPECT_EQ(button->getCaptionAddColor(), 0xFF00FF00u);
        button->setCaptionText(L"x5", 1);
        EXPECT_EQ(button->getCaption(1)->getText(), L"x5");
        // Valid indices are 0 and 1 here. Setting a text past the end is ignored, and reading past
        // the end gives null.
        button->setCaptionText(L"ignored", 2);
        EXPECT_EQ(button->getCaption(2), nullptr);
        // Effects the manager does not know are left out.
        EXPECT_EQ(button->getParticle(), nullptr);
        EXPECT_EQ(button->getEffectCount(), 0u);
        button->m_enabled = false;
        button->updateVisual();
        drawFrame([&] { button->draw(); });
    }
    cApp::m_particles = nullptr;
}

TEST_F(PackButtons, BackPlateRadialProgressAndIcons)
{
    auto button = make<cPackButton>(1, packLayout(0, 24));
    ASSERT_NE(button->getRadialProgress(), nullptr);
    button->setProgress(0.25f);
    EXPECT_FLOAT_EQ(button->getRadialProgress()->getProgress(), 0.25f);
    // Shown behind the look: nothing of it shows until the look is gone.
    button->setProgressVisible(true);
    button->setPlusVisible(true);
    button->setLockVisible(true);
    // The back plate and progress are placed at x = 128, beside the out look at 192, so they can
    // be seen. The progress centre (160, 56) is the middle of that plate.
    auto plate = make<cPackButton>(2, "<layout><pack><button>" + tile("out", "pack_out", kOut, 192, 24) +
                                          tile("back", "pack_back", kBack, 128, 24) +
                                          "</button><progress texture=\"hud/radial_disc\" rect=\"64,32,64,64\" "
                                          "position=\"160,56\" clockwise=\"1\" increase=\"1\" color=\"FFFFFF\"/>"
                                          "</pack></layout>");
    plate->setProgress(0.25f);
    plate->setProgressVisible(true);
    drawFrame([&] {
        button->draw();
        plate->draw();
    });
    // The plus icon at the top right, the lock at the top left of the tile.
    EXPECT_PRED3(nearColor, pixel(44 + 10, 24 + 10), atlasPixel(232 + 10, 32 + 10), 6);
    EXPECT_PRED3(nearColor, pixel(5, 24 + 14), atlasPixel(232 + 5, 56 + 14), 6);
    // The plate's quarter sector over its back sprite, the back elsewhere.
    EXPECT_PRED3(nearColor, pixel(170, 46), atlasPixel(96, 64), 8);
    EXPECT_PRED3(nearColor, pixel(150, 70), atlasPixel(192 + 22, 96 + 46), 6);

    button->setPlusVisible(false);
    button->setLockVisible(false);
    drawFrame([&] { button->draw(); });
    EXPECT_PRED3(nearColor, pixel(44 + 10, 24 + 10), atlasPixel(kOut.x + 54, kOut.y + 10), 6);
    EXPECT_PRED3(nearColor, pixel(5, 24 + 14), atlasPixel(kOut.x + 5, kOut.y + 14), 6);
}

TEST_F(PackButtons, CheckBoxTogglesBetweenItsTwoSets)
{
    auto box = make<cPackCheckBox>(5, packLayout(0, 0));
    EXPECT_FALSE(box->isChecked());
    // getOutSprite returns the out look of the set being shown, so comparing this pointer with
    // later results tells which set is active.
    gfxSprite* first = box->getOutSprite();
    box->setHovered(true);
    box->onClick(true);
    EXPECT_EQ(box->onClick(false), 1);
    EXPECT_TRUE(box->isChecked());
    EXPECT_TRUE(box->isSecondSetShown());
    gfxSprite* second = box->getOutSprite();
    EXPECT_NE(second, first);
    box->setHovered(false);
    EXPECT_EQ(box->getCurrentSprite(), second);

    EXPECT_EQ(box->onClick(true), 0) << "not hovered: no press";
    box->setHovered(true);
    box->onClick(true);
    EXPECT_EQ(box->onClick(false), 1);
    EXPECT_FALSE(box->isChecked());
    EXPECT_EQ(box->getOutSprite(), first);

    // Locked: the flag toggles, the looks stay; unlocked, setChecked shows
    // the set that matches.
    box->setLockVisible(true);
    // With the lock shown, a click still flips the checked flag but does not swap the sets, so
    // flag and looks may disagree: checked is true while the first set is on screen.
    box->onClick(true);
    EXPECT_EQ(box->onClick(false), 1);
    EXPECT_TRUE(box->isChecked());
    EXPECT_FALSE(box->isSecondSetShown());
    EXPECT_EQ(box->getOutSprite(), first);
    box->setChecked(true);
    EXPECT_FALSE(box->isSecondSetShown()) << "still locked";
    box->setLockVisible(false);
    // The box is already checked, yet this call has to bring up the second set. setChecked must
    // therefore not return early when the value is unchanged.
    box->setChecked(true);
    EXPECT_TRUE(box->isSecondSetShown());
    EXPECT_EQ(box->getOutSprite(), second);
    box->setHovered(false);
    EXPECT_EQ(box->getCurrentSprite(), second);
}

TEST_F(PackButtons, CheckBoxWithoutASecondLookKeepsTheFirst)
{
    auto box = make<cPackCheckBox>(5, "<layout><pack><button state=\"1\">" + tile("out", "pack_out", kOut, 0, 0) +
                                          tile("pressed", "pack_pressed", kPressed, 0, 0) +
                                          tile("pressed2", "pack_pressed2", kPressed2, 0, 0) +
                                          "</button></pack></layout>");
    // The sets are swapped look by look. The flag reports the second set although "out2" is
    // absent, so the out look is kept while the pressed look does change. Both pressed regions
    // have left edge 64, so the top edge tells them apart: 160 for the second and 96 for the
    // first.
    EXPECT_TRUE(box->isSecondSetShown());
    ASSERT_NE(box->getOutSprite(), nullptr) << "no out2: the out look stays";
    EXPECT_EQ(box->getCurrentSprite(), box->getOutSprite());
    Engine::cRect rect;
    box->getPressedSprite()->getRect(rect);
    EXPECT_FLOAT_EQ(rect.top, static_cast<float>(kPressed2.y));
    box->setChecked(false);
    box->getPressedSprite()->getRect(rect);
    EXPECT_FLOAT_EQ(rect.top, static_cast<float>(kPressed.y));
    EXPECT_TRUE(box->hitTest(Engine::cVector2(5, 5)));
}
