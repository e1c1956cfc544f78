// Push buttons, layered buttons and check boxes: the looks of their state
// groups drawn on the headless frame, press and release through scripted
// touches with the listeners and the click sound, dragging off, the state
// groups and their warnings, layers and captions.
#include "src/system/SpriteFixture.h"
#include "src/system/TouchScript.h"

#include "Engine/sound/ScriptedAudio.h"
#include "Engine/sound/SoundTestSupport.h"

#include "shell/cApp.h"
#include "sound/cSoundManager.h"
#include "system/particles/cExplodingManager.h"
#include "system/drawing/cGlow.h"
#include "system/buttons/cGlowCheckBox.h"
#include "system/buttons/guiButton.h"
#include "system/buttons/guiButtonEx.h"
#include "system/buttons/guiCheckBox.h"
#include "system/widgets/guiManager.h"
#include "system/widgets/guiText.h"

#include "support/LogCapture.h"

#include <string>
#include <vector>

using namespace spritetest;

namespace {

// Every listener call: its kind and the widget it was told about.
struct Event {
    std::string kind;
    guiObject* widget;
};
// Global because the listeners are plain functions that cannot capture a fixture. SetUp empties
// it, so no test sees the calls of another.
std::vector<Event> g_events;

// The three listeners record under the same names they are registered with, which lets countOf ask
// for a listener type directly.
void onPress(guiObject* widget) { g_events.push_back({"press", widget}); }
void onRelease(guiObject* widget) { g_events.push_back({"release", widget}); }
void onUnhover(guiObject* widget) { g_events.push_back({"unhover", widget}); }

int countOf(const std::string& kind)
{
    int n = 0;
    for (const Event& e : g_events)
        n += e.kind == kind ? 1 : 0;
    return n;
}

// Kept as raw bytes so that a test can compare them with the buffer being played and so tell that
// it is the click sound and no other.
const std::string kClickSamples = soundtest::pcmRamp(300);

// 16 x 16 sprites of the solid textures.
std::string spriteOf(const char* tag, const char* colour, const char* position, const char* extra = "")
{
    // The tag is the role of the sprite (out, pressed or disabled), and the colour picks a file
    // named tex/<colour>.raw. Extra is pasted in as finished attributes.
    return std::string("<") + tag + " texture=\"tex/" + colour + ".raw\" rect=\"0,0,16,16\" position=\"" + position +
           "\" " + extra + "/>";
}

// Gives the tests two ways to hold a widget. Those made with make are called directly and owned by
// the fixture; those made with add sit in the widget list and are reached through processInput, as
// a real touch would reach them.
class Buttons : public SpriteFixture {
protected:
    Buttons()
    {
        soundtest::WavSpec click;
        click.samples = kClickSamples;
        m_files["sounds/click.wav"] = soundtest::makeWav(click);
        // A black look lets the caption test count lit pixels without the button's own sprite
        // adding to them.
        m_files["tex/black.raw"] = solid(16, kBlack);
        // The fonts are read from the source tree at run time, so that directory has to be present
        // when the tests run.
        const std::string fonts = std::string(BRICKGUARD_SOURCE_DIR) + "/data/pack/fonts/";
        for (const char* name : {"sans16.fnt", "sans16.png"})
            m_files[std::string("fonts/") + name] = readWholeFile(fonts + name);
    }

    void SetUp() override
    {
        SpriteFixture::SetUp();
        // The device shares the fixture's audio state, which is how tests see the sources that
        // play. The sound manager is made before any button, since a button takes its click sound
        // while loading.
        sounds = std::make_unique<Engine::cSoundManager>(std::make_unique<scripted::Device>(audio),
                                                         std::make_unique<Engine::cAudioSession>(false));
        widgets = std::make_unique<guiManager>();
        g_events.clear();
    }

    void TearDown() override
    {
        // The widget list and the owned widgets go before the sound manager because buttons hold a
        // click sound. The base fixture comes last, after everything that uses its resources.
        widgets.reset();
        m_owned.clear();
        sounds.reset();
        SpriteFixture::TearDown();
    }

    // A widget built from an element's text; kept until the test ends.
    template <class T>
    T& make(int id, const std::string& text)
    {
        // The tree is destroyed when this function returns, so a widget made here has to take all
        // it needs during construction.
        auto xml = parse(text);
        auto widget = std::make_unique<T>(id, xml.get());
        // The reference is taken before the pointer is moved away. It stays valid while the vector
        // grows, since the widget itself does not move.
        T& ref = *widget;
        m_owned.push_back(std::move(widget));
        return ref;
    }

    // The same, handed to the widget list.
    template <class T>
    T& add(int id, const std::string& text)
    {
        auto xml = parse(text);
        // Passed on as a raw pointer and not put into m_owned; the list is what holds this widget,
        // and TearDown ends it by resetting the list.
        T* widget = new T(id, xml.get());
        widgets->addObject(widget);
        return *widget;
    }

    // The texture of a name the sprites already hold.
    Engine::cTexture* texture(const char* name)
    {
        // The lookup takes a reference, which is given back at once so that the resource counts
        // stay balanced. The returned pointer is borrowed and good just as long as some sprite
        // holds the texture; compare with it, do not keep it.
        Engine::cTexture* t = resources->getTexture(name);
        if (t)
            t->release();
        return t;
    }

    // Each 16 x 16 look drawn exactly at (x, y): its colour inside, black
    // just outside its top-left and bottom-right corners.
    void expectSquareAt(int x, int y, sRGBA colour)
    {
        // For a look at (20, 20) this reads (21, 21) and (34, 34) inside, then (21, 19) above and
        // (36, 34) to the right. The last two must be black, so no other look may be drawn next to
        // it.
        EXPECT_EQ(pixel(x + 1, y + 1), colour) << x << "," << y;
        EXPECT_EQ(pixel(x + 14, y + 14), colour) << x << "," << y;
        EXPECT_EQ(pixel(x + 1, y - 1), kBlack) << x << "," << y;
        EXPECT_EQ(pixel(x + 16, y + 14), kBlack) << x << "," << y;
    }

    // One press and one release, each in a frame of its own, because the widgets see a touch
    // change when a frame is followed by processInput. The two results are kept apart: a click is
    // reported by the release, not the press.
    void tap(TouchScript& touch, const Engine::cVector2& at, int& pressResult, int& releaseResult)
    {
        touch.press(at);
        touch.frame();
        pressResult = widgets->processInput(0.016f);
        touch.release();
        touch.frame();
        releaseResult = widgets->processInput(0.016f);
    }

    LogCapture log;
    std::shared_ptr<scripted::State> audio = std::make_shared<scripted::State>();
    std::unique_ptr<Engine::cSoundManager> sounds;
    std::unique_ptr<guiManager> widgets;
    std::vector<std::unique_ptr<guiObject>> m_owned;
};

// The pressed look sits 4 lower than the out look. The string has to begin with "<b" and end with
// "</b>", because another test cuts off those 2 and 4 characters to put the same content under a
// different tag.
const std::string kFullButton = "<b deep=\"0.5\"><button>" + spriteOf("out", "red", "20,20") +
                                spriteOf("pressed", "green", "20,24") + spriteOf("disabled", "blue", "20,20") +
                                "</button><sounds click=\"sounds/click.wav\"/></b>";

// ---- looks ------------------------------------------------------------------------

struct LookCase {
    const char* name;
    std::string button;     // the "button" element
    bool enabled;
    bool hovered;
    bool pressed;
    int x, y;               // where the look is drawn
    sRGBA colour;
};

// Found by the test library through the argument's namespace; without it a failing case would be
// printed as raw bytes.
void PrintTo(const LookCase& c, std::ostream* os) { *os << c.name; }

class ButtonLooks : public Buttons, public ::testing::WithParamInterface<LookCase> {};

// Sets the flags, draws, and checks both colour and place. The three looks of a full button lie at
// different positions, so a wrong choice shows up in more than the colour.
TEST_P(ButtonLooks, ChoosesTheSpriteOfTheFlags)
{
    const LookCase& c = GetParam();
    guiButton& button = make<guiButton>(1, "<b>" + c.button + "</b>");
    button.m_enabled = c.enabled;
    // Hovering comes before the press, as a press without it has no effect.
    button.setHovered(c.hovered);
    if (c.pressed)
        button.onClick(true);
    // The enabled flag is left out on purpose of this expectation: onClick records a press on a
    // disabled button too. In "disabledWhileHeld" the button is pressed, yet the disabled look is
    // the one drawn.
    EXPECT_EQ(button.isPressed(), c.pressed && c.hovered);
    drawFrame([&] { button.draw(); });
    expectSquareAt(c.x, c.y, c.colour);
}

const std::string kOutOnly = "<button>" + spriteOf("out", "red", "20,20") + "</button>";
// The attribute replaces the default shift of the copied look: 20 + 3 and 20 + 5 give (23, 25).
// Without it, kOutOnly is expected at (20, 22), so the default is (0, 2).
const std::string kOutOnlyOffset = "<button pressed_offset=\"3,5\">" + spriteOf("out", "red", "20,20") + "</button>";
const std::string kOutPressed = "<button>" + spriteOf("out", "red", "20,20") + spriteOf("pressed", "green", "60,60") +
                                "</button>";
const std::string kAllThree = "<button>" + spriteOf("out", "red", "20,20") + spriteOf("pressed", "green", "60,60") +
                              spriteOf("disabled", "blue", "40,40") + "</button>";

// The last case shows the fallback: a disabled button without a disabled sprite draws its out
// sprite. The names become part of the test names, so they may hold letters, digits and
// underscores and must be unique.
INSTANTIATE_TEST_SUITE_P(
    Flags, ButtonLooks,
    ::testing::Values(LookCase{"idle", kAllThree, true, false, false, 20, 20, kRed},
                      LookCase{"hovered", kAllThree, true, true, false, 20, 20, kRed},
                      LookCase{"pressed", kAllThree, true, true, true, 60, 60, kGreen},
                      LookCase{"pressedCopyOfOut", kOutOnly, true, true, true, 20, 22, kRed},
                      LookCase{"pressedCopyByAttribute", kOutOnlyOffset, true, true, true, 23, 25, kRed},
                      LookCase{"disabled", kAllThree, false, false, false, 40, 40, kBlue},
                      LookCase{"disabledWhileHeld", kAllThree, false, true, true, 40, 40, kBlue},
                      LookCase{"disabledWithoutDisabledSprite", kOutPressed, false, false, false, 20, 20, kRed}),
    [](const ::testing::TestParamInfo<LookCase>& info) { return std::string(info.param.name); });

// Offset and position are separate: the offset is added while drawing and hit testing, and the
// position belongs to the sprites. Both apply at the end, where 40 + 30 and 60 + 10 put the look
// at (70, 70).
TEST_F(Buttons, OffsetMovesTheDrawingAndTheHitTestAndSetPositionKeepsThePressedOffset)
{
    guiButton& button = make<guiButton>(1, "<b><button pressed_offset=\"0,4\">" + spriteOf("out", "red", "20,20") +
                                               "</button></b>");
    // The 16-pixel sprite at 20 takes hits from 20 to 35; 36 is already outside.
    EXPECT_TRUE(button.hitTest(Engine::cVector2(20, 20)));
    EXPECT_TRUE(button.hitTest(Engine::cVector2(35, 35)));
    EXPECT_FALSE(button.hitTest(Engine::cVector2(36, 20)));

    // The hit area moves by the offset at once, without a draw: (20, 20) becomes (50, 30).
    button.setOffset(Engine::cVector2(30, 10));
    EXPECT_FALSE(button.hitTest(Engine::cVector2(20, 20)));
    EXPECT_TRUE(button.hitTest(Engine::cVector2(50, 30)));
    EXPECT_FLOAT_EQ(button.getPosition().x, 20.0f) << "the hit test puts the sprite back";

    // Moves both sprites, and the pressed copy keeps its distance of 4, so its y is 64.
    button.setPosition(Engine::cVector2(40, 60));
    EXPECT_FLOAT_EQ(button.getPosition().y, 60.0f);
    EXPECT_FLOAT_EQ(button.getPressedSprite()->getPosition().x, 40.0f);
    EXPECT_FLOAT_EQ(button.getPressedSprite()->getPosition().y, 64.0f);
    drawFrame([&] { button.draw(); });
    expectSquareAt(70, 70, kRed);
}

// ---- press, release and drag --------------------------------------------------------

TEST_F(Buttons, PressAndReleaseOnTheButtonClicksOnceWithListenersAndSound)
{
    TouchScript touch(m_width, m_height);
    // The id matters here: processInput answers 0 for no click and the id of the clicked widget
    // otherwise, so 7 is what the release must return.
    guiButton& button = add<guiButton>(7, kFullButton);
    button.addActionListener("press", onPress, nullptr);
    button.addActionListener("release", onRelease, nullptr);
    button.addActionListener("unhover", onUnhover, nullptr);
    ASSERT_NE(button.getClickSound(), nullptr);

    touch.press(Engine::cVector2(25, 25));
    touch.frame();
    EXPECT_EQ(widgets->processInput(0.016f), 0);
    EXPECT_EQ(countOf("press"), 1);
    EXPECT_EQ(countOf("release"), 0);
    EXPECT_TRUE(button.isPressed());
    EXPECT_EQ(button.getCurrentSprite(), button.getPressedSprite());
    EXPECT_EQ(audio->playingCount(), 0u) << "no sound on the press";

    // A frame without a scripted change is a touch that is still held. The press listener must not
    // run again, so the button reacts to the change and not to the touch being down.
    touch.frame();
    EXPECT_EQ(widgets->processInput(0.016f), 0) << "held: no edge";
    EXPECT_EQ(countOf("press"), 1);

    touch.release();
    touch.frame();
    // The click completes on the release, and the id, the release listener and the sound all come
    // in this one call.
    EXPECT_EQ(widgets->processInput(0.016f), 7);
    ASSERT_EQ(countOf("release"), 1);
    EXPECT_EQ(countOf("press"), 1);
    for (const Event& e : g_events)
        EXPECT_EQ(e.widget, &button) << e.kind;
    EXPECT_FALSE(button.isPressed());
    EXPECT_EQ(button.getCurrentSprite(), button.getOutSprite());

    ASSERT_EQ(audio->playingCount(), 1u);
    // The sound manager runs the click on its own as a fire-and-forget sound, so the button does
    // not have to keep track of it.
    EXPECT_EQ(sounds->getFireAndForgetCount(), 1u);
    // Looks for the source that is playing and then compares its buffer with the samples of the
    // file, which proves which sound was started.
    scripted::Source* playing = nullptr;
    for (scripted::Source* source : audio->sources)
        if (source->playing)
            playing = source;
    ASSERT_NE(playing, nullptr);
    auto* buffer = dynamic_cast<scripted::Buffer*>(playing->buffer);
    ASSERT_NE(buffer, nullptr);
    EXPECT_EQ(std::string(buffer->bytes.begin(), buffer->bytes.end()), kClickSamples);
    // At least one, since the test does not fix how many times the hover may be dropped.
    EXPECT_GE(countOf("unhover"), 1) << "the release drops the hover";
}

// Hover and press are separate flags. Dragging off clears the hover but leaves the press, and that
// remaining press is what lets a later touch, begun elsewhere, complete the click when it is
// released on the button.
TEST_F(Buttons, DragOffAndReleaseGivesNoClickAndALaterTouchMovedOnCompletesIt)
{
    TouchScript touch(m_width, m_height);
    guiButton& button = add<guiButton>(7, kFullButton);
    button.addActionListener("release", onRelease, nullptr);

    touch.press(Engine::cVector2(25, 25));
    touch.frame();
    EXPECT_EQ(widgets->processInput(0.016f), 0);
    touch.move(Engine::cVector2(100, 100));
    touch.frame();
    EXPECT_EQ(widgets->processInput(0.016f), 0);
    // The out sprite returns although the button still counts as pressed, because the pressed look
    // needs both flags.
    EXPECT_FALSE(button.m_hovered);
    EXPECT_EQ(button.getCurrentSprite(), button.getOutSprite()) << "off the button it looks released";
    touch.release();
    touch.frame();
    EXPECT_EQ(widgets->processInput(0.016f), 0);
    EXPECT_EQ(countOf("release"), 0);
    EXPECT_EQ(audio->playingCount(), 0u);
    EXPECT_TRUE(button.isPressed()) << "no release edge reached the button";

    // A touch that starts outside every widget and moves onto the button.
    touch.press(Engine::cVector2(100, 100));
    touch.frame();
    EXPECT_EQ(widgets->processInput(0.016f), 0);
    touch.move(Engine::cVector2(30, 30));
    touch.frame();
    EXPECT_EQ(widgets->processInput(0.016f), 0);
    EXPECT_TRUE(button.m_hovered);
    // The pressed look appears as soon as the touch arrives, since the press of the first touch
    // was never ended. The release below then finds a press to complete and returns 7.
    EXPECT_EQ(button.getCurrentSprite(), button.getPressedSprite());
    touch.release();
    touch.frame();
    EXPECT_EQ(widgets->processInput(0.016f), 7);
    EXPECT_EQ(countOf("release"), 1);
    EXPECT_EQ(audio->playingCount(), 1u);
}

// Two buttons cover the same point, and the disabled one has the greater depth value and gets the
// touch. It must hold on to it without reacting: if the touch went through, the button below would
// add a "press" event.
TEST_F(Buttons, ADisabledButtonSwallowsTheTouchAndNeverClicks)
{
    TouchScript touch(m_width, m_height);
    guiButton& below = add<guiButton>(3, "<b deep=\"0.1\"><button>" + spriteOf("out", "green", "20,20") + "</button></b>");
    guiButton& button = add<guiButton>(7, kFullButton);
    button.addActionListener("press", onPress, nullptr);
    below.addActionListener("press", onPress, nullptr);
    widgets->setEnabled(7, false);

    touch.press(Engine::cVector2(25, 25));
    touch.frame();
    // The second output of processInput tells a swallowed touch from one that hit nothing; the
    // return value is 0 in both cases.
    bool captured = false;
    EXPECT_EQ(widgets->processInput(0.016f, &captured), 0);
    EXPECT_TRUE(captured);
    touch.release();
    touch.frame();
    EXPECT_EQ(widgets->processInput(0.016f), 0);
    EXPECT_EQ(countOf("press"), 0);
    EXPECT_FALSE(button.isPressed());
    EXPECT_EQ(audio->playingCount(), 0u);
    EXPECT_EQ(button.getCurrentSprite(), button.getDisabledSprite());
}

// ---- listeners --------------------------------------------------------------------

TEST_F(Buttons, ListenersAreKeptOncePerTypeWithTheFirstUserWord)
{
    guiButton& button = make<guiButton>(1, kFullButton);
    // The values are never read; their addresses serve as two user words that can be told apart.
    int first = 0, second = 0;
    button.addActionListener("press", onPress, &first);
    // The callback is already registered for this type, so the call changes nothing and the first
    // user word stays. The two calls after it, with a null callback and with an unknown type,
    // leave no entry either.
    button.addActionListener("press", onPress, &second);
    button.addActionListener("press", nullptr, &second);
    button.addActionListener("tap", onRelease, &second);
    EXPECT_EQ(button.getData("press", onPress), &first);
    // The lookup needs type and callback to match: onPress is registered, but not for "release".
    EXPECT_EQ(button.getData("release", onPress), nullptr);
    EXPECT_EQ(button.getData("tap", onRelease), nullptr);

    button.setHovered(true);
    button.onClick(true);
    EXPECT_EQ(countOf("press"), 1) << "one entry for the callback";
    EXPECT_EQ(countOf("release"), 0) << "an unknown type is ignored";

    button.removeActionListener("press", onPress);
    EXPECT_EQ(button.getData("press", onPress), nullptr);
    // Released first, so that the next call is a full new press. The count stays at 1 because the
    // listener is gone, not because the press was ignored.
    button.onClick(false);
    button.onClick(true);
    EXPECT_EQ(countOf("press"), 1);
}

// Walks through the conditions in order. Hover is needed for the press to register, and a release
// answers 1 when it ends such a press. The release uses the press up, so a second one answers 0
// again.
TEST_F(Buttons, OnClickAnswersOneOnlyForAReleaseAfterAPressWhileHovered)
{
    guiButton& button = make<guiButton>(1, kFullButton);
    EXPECT_EQ(button.onClick(true), 0) << "not hovered";
    EXPECT_FALSE(button.isPressed());
    EXPECT_EQ(button.onClick(false), 0);
    button.setHovered(true);
    EXPECT_EQ(button.onClick(false), 0) << "a release without a press";
    EXPECT_EQ(button.onClick(true), 0);
    EXPECT_EQ(button.onClick(false), 1);
    EXPECT_EQ(button.onClick(false), 0) << "the click completes once";
}

// ---- state groups -----------------------------------------------------------------

TEST_F(Buttons, StateGroupsKeepTheRolesTheyLeaveEmptyAndTheFirstOfAnIdWins)
{
    guiButton& button = make<guiButton>(
        1, "<b><button>" + spriteOf("out", "red", "20,20") + spriteOf("pressed", "green", "20,22") +
               spriteOf("disabled", "blue", "20,20") + "<group group_id=\"1\">" + spriteOf("out", "white", "20,20") +
               "</group><group group_id=\"1\">" + spriteOf("out", "blue", "20,20") + "</group></button></b>");
    EXPECT_EQ(button.getState(), 0u);
    // The sprites of group 0 are remembered by pointer, so that the test can tell a kept role from
    // one filled again with an equal sprite.
    gfxSprite* pressed0 = button.getPressedSprite();
    gfxSprite* disabled0 = button.getDisabledSprite();
    EXPECT_EQ(button.getOutSprite()->getTexture(), texture("tex/red.raw"));

    button.setState(1);
    EXPECT_EQ(button.getState(), 1u);
    EXPECT_EQ(button.getOutSprite()->getTexture(), texture("tex/white.raw")) << "the first group 1 wins";
    // Without a "pressed" element the group's pressed look is its out
    // sprite moved by the pressed offset; the empty disabled role is kept.
    EXPECT_NE(button.getPressedSprite(), pressed0);
    EXPECT_EQ(button.getPressedSprite()->getTexture(), texture("tex/white.raw"));
    EXPECT_FLOAT_EQ(button.getPressedSprite()->getPosition().y, 22.0f);
    // Group 1 names no disabled sprite, so the one of group 0 stays in use. Its pressed role is
    // different: it is made from the group's own out sprite, at 20 + 2 = 22.
    EXPECT_EQ(button.getDisabledSprite(), disabled0);
    EXPECT_EQ(button.getCurrentSprite(), button.getOutSprite());
    EXPECT_FALSE(log.contains("(WW:guiButton::setState)"));

    gfxSprite* out1 = button.getOutSprite();
    // No group has this number. A plain button warns and takes the number all the same, so
    // getState can name a group that does not exist while the sprites are still those of group 1.
    button.setState(5);
    EXPECT_TRUE(log.contains("(WW:guiButton::setState) it == m_groups.end()")) << log.text();
    EXPECT_EQ(button.getState(), 5u) << "the number changes";
    EXPECT_EQ(button.getOutSprite(), out1) << "nothing else does";
    EXPECT_EQ(button.getCurrentSprite(), out1);

    // Going back finds the red sprite again, so the change to group 1 did not overwrite what group
    // 0 holds.
    button.setState(0);
    EXPECT_EQ(button.getOutSprite()->getTexture(), texture("tex/red.raw"));
}

// Both out sprites lie at the same place, so the colour alone tells which group was taken: green
// for group 2 from the attribute, where red would mean group 0.
TEST_F(Buttons, TheStateAttributeChoosesTheFirstGroup)
{
    guiButton& button = make<guiButton>(1, "<b><button state=\"2\">" + spriteOf("out", "red", "20,20") +
                                               "<group group_id=\"2\">" + spriteOf("out", "green", "20,20") +
                                               "</group></button></b>");
    EXPECT_EQ(button.getState(), 2u);
    drawFrame([&] { button.draw(); });
    expectSquareAt(20, 20, kGreen);
}

TEST_F(Buttons, AMissingElementWarnsAndLeavesAnEmptyButton)
{
    auto xml = parse("<dialog><other/></dialog>");
    // This form looks for the named child of the given element. The child is absent, so
    // construction goes on with nothing to load and logs two warnings: one for the element and one
    // for the state group it cannot find.
    guiButton button(4, xml.get(), "btnright");
    EXPECT_TRUE(log.contains("(WW:guiButton::guiButton) xml == nullptr")) << log.text();
    EXPECT_TRUE(log.contains("(WW:guiButton::setState) it == m_groups.end()")) << log.text();
    EXPECT_EQ(button.getCurrentSprite(), nullptr);
    // With no sprite there is no area to hit, not even at the origin.
    EXPECT_FALSE(button.hitTest(Engine::cVector2(0, 0)));
    // The glow exists, switched off, even for an empty button, so callers may use the pointer
    // without a check.
    ASSERT_NE(button.m_glow, nullptr);
    EXPECT_FALSE(button.m_glow->isEnabled());
    drawFrame([&] { button.draw(); });
    EXPECT_EQ(pixel(1, 1), kBlack);

    // The three-argument form with the child present loads it.
    auto dialog = parse("<dialog><btnright" + kFullButton.substr(2, kFullButton.size() - 6) + "</btnright></dialog>");
    // Emptied so that the next check covers the second button alone; it then accepts no warning of
    // any kind.
    log.clear();
    guiButton loaded(2, dialog.get(), "btnright");
    EXPECT_FALSE(log.contains("(WW"));
    EXPECT_FLOAT_EQ(loaded.m_depth, 0.5f);
    EXPECT_TRUE(loaded.hitTest(Engine::cVector2(25, 25)));
}

TEST_F(Buttons, ResetDropsEverythingUntilLoadedAgain)
{
    guiButton& button = make<guiButton>(1, kFullButton);
    button.setHovered(true);
    button.onClick(true);
    button.reset();
    // Not 0: after a reset no group is chosen, which is different from having the first group
    // chosen. Loading below brings the state back to 0.
    EXPECT_EQ(button.getState(), guiButton::kNoState);
    EXPECT_FALSE(button.isPressed());
    EXPECT_FALSE(button.m_hovered);
    EXPECT_EQ(button.getCurrentSprite(), nullptr);
    EXPECT_FALSE(button.hitTest(Engine::cVector2(25, 25)));
    drawFrame([&] { button.draw(); });
    EXPECT_EQ(pixel(25, 25), kBlack);

    auto xml = parse(kFullButton);
    // The same object is used again, so reset has to leave it in a condition that load can fill.
    button.load(xml.get());
    EXPECT_EQ(button.getState(), 0u);
    EXPECT_TRUE(button.hitTest(Engine::cVector2(25, 25)));
}

TEST_F(Buttons, TheFirstSpritesAnchorSpreadsToEveryGroup)
{
    // Anchor 4 (centre) on the out sprite only: every sprite follows it.
    guiButton& button = make<guiButton>(
        1, "<b><button>" + spriteOf("out", "red", "-8,-8", "anchor=\"4\"") + spriteOf("disabled", "blue", "-8,-8") +
               "<group group_id=\"1\">" + spriteOf("out", "green", "-8,-8") + "</group></button></b>");
    // The anchor is written on one sprite, and the others, including the copied pressed look and
    // the sprite of group 1, have to report it too. Without that, a change of state would make the
    // button jump to another place.
    EXPECT_EQ(button.getAnchor(), 4u);
    EXPECT_EQ(button.getDisabledSprite()->getAnchor(), 4u);
    EXPECT_EQ(button.getPressedSprite()->getAnchor(), 4u);
    button.setState(1);
    EXPECT_EQ(button.getOutSprite()->getAnchor(), 4u);
    drawFrame([&] { button.draw(); });
    // The position -8,-8 from the centre puts the middle of a 16 x 16 sprite on the centre of the
    // screen. The hit test below takes screen points and so has to apply the anchor as well.
    expectSquareAt(m_width / 2 - 8, m_height / 2 - 8, kGreen);
    EXPECT_TRUE(button.hitTest(Engine::cVector2(static_cast<float>(m_width / 2), static_cast<float>(m_height / 2))));
    EXPECT_FALSE(button.hitTest(Engine::cVector2(0, 0)));
}

TEST_F(Buttons, WithoutParticlesTheEffectIsSkipped)
{
    const std::string xml = "<b><button>" + spriteOf("out", "red", "20,20") +
                            "</button><particle name=\"sparks\" delta=\"4,4\"/></b>";
    // The first half depends on no manager being published; the fixture does not set one.
    ASSERT_EQ(cApp::m_particles, nullptr);
    guiButton& without = make<guiButton>(1, xml);
    EXPECT_EQ(without.getParticle(), nullptr);

    // A manager that knows no effect answers null as well.
    cExplodingManager particles;
    // The pointer is published just for the making of the second button and cleared right after,
    // because the manager is local to this test while the button lives until TearDown.
    cApp::m_particles = &particles;
    guiButton& unknown = make<guiButton>(2, xml);
    cApp::m_particles = nullptr;
    EXPECT_EQ(unknown.getParticle(), nullptr);
    EXPECT_FALSE(log.contains("No 'out' section")) << "nothing to place";
    drawFrame([&] {
        without.draw();
        unknown.draw();
    });
    expectSquareAt(20, 20, kRed);
}

// ---- captions ---------------------------------------------------------------------

TEST_F(Buttons, CaptionsAreTheCaptionElementAndItsChildrenDrawnRelativeToTheButton)
{
    // Turning localization off keeps the strings as they are, so the captions can be compared with
    // "W" and "M".
    const std::string font = "texture=\"fonts/sans16.png\" font=\"fonts/sans16.fnt\" localized=\"0\"";
    guiButton& button = make<guiButton>(
        1, "<b><button>" + spriteOf("out", "black", "10,10") + "</button><caption " + font +
               " position=\"30,20\" string=\"W\"><sub " + font + " position=\"80,60\" string=\"M\"/></caption></b>");
    // The caption element is number 0 and its child number 1. The index is checked: writing to 2
    // changes nothing, and reading 2 gives null.
    ASSERT_EQ(button.getCaptionCount(), 2u);
    EXPECT_EQ(button.getCaption(0)->getText(), std::wstring(L"W"));
    EXPECT_EQ(button.getCaption(1)->getText(), std::wstring(L"M"));
    button.setCaptionText(L"Go", 1);
    button.setCaptionText(L"ignored", 2);
    EXPECT_EQ(button.getCaption(1)->getText(), std::wstring(L"Go"));
    EXPECT_EQ(button.getCaption(2), nullptr);

    // Counts pixels in a half-open box with some channel above 128. The button is black, so what
    // is counted is text. Counts are compared with zero instead of exact numbers, which leaves the
    // test independent of the letter shapes.
    auto litIn = [this](int x0, int y0, int x1, int y1) {
        int n = 0;
        for (int y = y0; y < y1; ++y)
            for (int x = x0; x < x1; ++x) {
                const sRGBA p = pixel(x, y);
                n += (p.r > 128 || p.g > 128 || p.b > 128) ? 1 : 0;
            }
        return n;
    };
    drawFrame([&] { button.draw(); });
    // Centred on the button's position plus their own: (40, 30) and (90, 70).
    EXPECT_GT(litIn(30, 25, 50, 55), 0);
    EXPECT_GT(litIn(75, 65, 105, 95), 0);
    // The strip left of both captions holds most of the button's sprite and no text.
    EXPECT_EQ(litIn(0, 0, 25, 128), 0);

    button.getCaption(0)->m_visible = false;
    drawFrame([&] { button.draw(); });
    EXPECT_EQ(litIn(30, 25, 50, 55), 0) << "an invisible caption is skipped";
    EXPECT_GT(litIn(75, 65, 105, 95), 0);
}

// ---- layered buttons --------------------------------------------------------------

TEST_F(Buttons, LayersDrawAfterTheMainSpriteAndBeforeTheCaptionsRelativeToItsAnchor)
{
    // The main sprite anchored at the centre; a green 8 x 8 layer at (4, 4)
    // from it; a blue layer for the pressed look; a caption below.
    const std::string layer = "<l texture=\"tex/green.raw\" rect=\"0,0,8,8\" position=\"4,4\"/>";
    guiButtonEx& button = make<guiButtonEx>(
        1, "<b><button><out texture=\"tex/red.raw\" rect=\"0,0,16,16\" position=\"-30,-30\" anchor=\"4\">" + layer +
               "</out><disabled texture=\"tex/white.raw\" rect=\"0,0,16,16\" position=\"-30,-30\">"
               "<l texture=\"tex/blue.raw\" rect=\"0,0,8,8\" position=\"0,0\"/></disabled></button>"
               "<caption texture=\"fonts/sans16.png\" font=\"fonts/sans16.fnt\" localized=\"0\" position=\"8,30\" "
               "string=\"W\"/></b>");
    // The out and disabled looks have one layer each, and the current list belongs to the look
    // being shown.
    ASSERT_EQ(button.getCurrentLayers().size(), 1u);

    std::vector<uint32_t> textures;
    // The listener notes the texture of each draw call, which gives the drawing order; pixels
    // alone could not show it where nothing overlaps. It refers to a local vector, so it has to be
    // removed before the test ends.
    gfxRenderer::getInstance()->setDrawListener(
        [&textures](const gfxRenderer::sDrawCall& call) { textures.push_back(call.texture); });
    drawFrame([&] { button.draw(); });
    gfxRenderer::getInstance()->setDrawListener(nullptr);
    // One call each for the main sprite, its layer and the caption. The last is recognised by
    // being neither of the first two textures.
    ASSERT_EQ(textures.size(), 3u);
    EXPECT_EQ(textures[0], texture("tex/red.raw")->getGLName());
    EXPECT_EQ(textures[1], texture("tex/green.raw")->getGLName());
    EXPECT_NE(textures[2], textures[0]);
    EXPECT_NE(textures[2], textures[1]);

    // The top-left corner of the main sprite, 30 left of and above the centre. The layer starts at
    // 4 and is 8 wide, so it covers 4 to 11: 5 and 11 are green, and 13 is red again.
    const int x = m_width / 2 - 30, y = m_height / 2 - 30;
    EXPECT_EQ(pixel(x + 1, y + 1), kRed);
    EXPECT_EQ(pixel(x + 5, y + 5), kGreen);
    EXPECT_EQ(pixel(x + 11, y + 11), kGreen);
    EXPECT_EQ(pixel(x + 13, y + 13), kRed);

    // Pressed without a pressed element: the out layers moved by (0, 2).
    button.setHovered(true);
    button.onClick(true);
    ASSERT_EQ(button.getCurrentLayers().size(), 1u);
    // The layer's own y goes from 4 to 6 through the default pressed shift.
    EXPECT_FLOAT_EQ(button.getCurrentLayers().front()->getPosition().y, 6.0f);
    // The layer follows the moved main sprite and is moved once more itself.
    drawFrame([&] { button.draw(); });
    // The shift counts twice: the main sprite is 2 lower and the layer lies 6 below its top, so
    // the layer starts at y + 8. One pixel below that edge is green and one above it is red, while
    // y + 1 lies above the moved sprite and is black.
    EXPECT_EQ(pixel(x + 5, y + 2 + 6 + 1), kGreen);
    EXPECT_EQ(pixel(x + 5, y + 2 + 6 - 1), kRed);
    EXPECT_EQ(pixel(x + 5, y + 1), kBlack);

    // Disabled with a disabled sprite: the disabled layers.
    button.onClick(false);
    button.m_enabled = false;
    button.setHovered(false);
    ASSERT_EQ(button.getCurrentLayers().size(), 1u);
    drawFrame([&] { button.draw(); });
    // The disabled sprite has no anchor attribute of its own and is still found at the centre,
    // since it takes the anchor of the out sprite. Its blue layer covers 0 to 7, so 12 shows the
    // white below.
    EXPECT_EQ(pixel(x + 1, y + 1), kBlue);
    EXPECT_EQ(pixel(x + 12, y + 12), kWhite);
}

// A layered button differs from a plain one here: it refuses an unknown state, so the number stays
// 0 and no warning is logged.
TEST_F(Buttons, ALayeredButtonIgnoresAStateWithoutLayerGroup)
{
    guiButtonEx& button = make<guiButtonEx>(1, "<b><button>" + spriteOf("out", "red", "20,20") + "</button></b>");
    button.setState(3);
    EXPECT_EQ(button.getState(), 0u);
    EXPECT_FALSE(log.contains("(WW:guiButton::setState)")) << log.text();
    EXPECT_NE(button.getCurrentSprite(), nullptr);
}

// ---- check boxes ------------------------------------------------------------------

TEST_F(Buttons, CheckBoxesToggleBetweenTheirFirstTwoGroups)
{
    TouchScript touch(m_width, m_height);
    // Three groups are given although the toggle uses two, so that the test can start from a state
    // outside the pair.
    guiCheckBox& box = add<guiCheckBox>(5, "<c><button>" + spriteOf("out", "red", "20,20") + "<group group_id=\"1\">" +
                                               spriteOf("out", "green", "20,20") + "</group><group group_id=\"2\">" +
                                               spriteOf("out", "blue", "20,20") + "</group></button></c>");
    EXPECT_FALSE(box.isChecked());
    // Neither value is a possible answer of a tap, so a result that was not written would show.
    int onPressFrame = -1, onReleaseFrame = -1;
    const int expected[] = {1, 0, 1, 0};
    for (int want : expected) {
        tap(touch, Engine::cVector2(25, 25), onPressFrame, onReleaseFrame);
        EXPECT_EQ(onPressFrame, 0);
        // Each toggle is also a normal click and returns the id of the box.
        EXPECT_EQ(onReleaseFrame, 5);
        EXPECT_EQ(box.getState(), static_cast<unsigned>(want));
        EXPECT_EQ(box.isChecked(), want == 1);
    }
    drawFrame([this] { widgets->draw(); });
    expectSquareAt(20, 20, kRed);

    // State 2 counts as checked, like 1, so checked means any of these states but 0. The tap then
    // leads to 1 and not to 0: of the states tried here, 1 alone toggles to 0.
    box.setState(2);
    EXPECT_TRUE(box.isChecked());
    tap(touch, Engine::cVector2(25, 25), onPressFrame, onReleaseFrame);
    EXPECT_EQ(box.getState(), 1u);
    drawFrame([this] { widgets->draw(); });
    expectSquareAt(20, 20, kGreen);

    // A press without release leaves the state alone.
    touch.press(Engine::cVector2(25, 25));
    touch.frame();
    // The press is delivered before the touch moves off, so the box is held but the click is never
    // completed, and the toggle waits for the completed click.
    widgets->processInput(0.016f);
    touch.move(Engine::cVector2(100, 100));
    touch.frame();
    widgets->processInput(0.016f);
    touch.release();
    touch.frame();
    EXPECT_EQ(widgets->processInput(0.016f), 0);
    EXPECT_EQ(box.getState(), 1u);
}

TEST_F(Buttons, AGlowCheckBoxAnswersItsScreenPositionAndRunsBothGlows)
{
    auto xml = parse("<d><box>" + std::string("<button>") + spriteOf("out", "red", "-8,10", "anchor=\"5\"") +
                     "<group group_id=\"1\">" + spriteOf("out", "green", "-8,10") + "</group></button></box></d>");
    cGlowCheckBox box(1, xml.get(), "box");
    // The offset is part of the answer: x is half the width - 8 + 3, and y is 10 + 4 = 14.
    box.setOffset(Engine::cVector2(3, 4));
    Engine::cVector2 at(-1, -1);
    // The function fills the given vector and returns its address, and null when there is no
    // sprite to ask, as after the reset below. The start value of -1 is one that the right answer
    // overwrites.
    ASSERT_EQ(box.getScreenPosition(at), &at);
    EXPECT_FLOAT_EQ(at.x, static_cast<float>(m_width / 2) - 8 + 3);
    EXPECT_FLOAT_EQ(at.y, 14.0f);

    // The box has two glows with separate switches; this one and the next line turn them on so
    // that both phases can advance in update.
    box.setGlowEnabled(true);
    box.m_glow->setEnabled(true);
    const float before = box.getSecondGlow()->getPhase();
    EXPECT_EQ(box.update(0.1f), 1);
    EXPECT_NE(box.getSecondGlow()->getPhase(), before);
    EXPECT_NE(box.m_glow->getPhase(), before);
    drawFrame([&] { box.draw(); });
    // The point lies 4 pixels inside the moved sprite. It is compared with black and not with red,
    // because the glows may change the colour there.
    EXPECT_FALSE(pixel(m_width / 2 - 8 + 3 + 4, 14 + 4) == kBlack);

    box.reset();
    EXPECT_EQ(box.getScreenPosition(at), nullptr);
}

} // namespace
