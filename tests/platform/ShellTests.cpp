// The shell run headless with an injected clock: launch and first
// activation, the frame order of a tick (running, paused, stopped, without a
// current context), the lifecycle, start-up failures, the text field and the
// script.

#include "FrameCapture.h"
#include "InputScript.h"
#include "platform/ShellTestSupport.h"
#include "iInput.h"
#include "iSettings.h"

#include <chrono>
#include <filesystem>

namespace {

namespace fs = std::filesystem;

// A full frame with the text field open. Without a field the last step is missing, so other tests
// list the first four by hand.
const Steps kFrame = {"update", "render", "hook", "present", "text"};

TEST_F(ShellTest, LaunchBuildsTheServicesOnceAndRunsFramesInOrder)
{
    launch();
    // The services start only after launching has ended and the application has become active, not
    // during the launch callback.
    EXPECT_TRUE(inOrder(*m_log, {"BEGIN didFinishLaunchingWithOptions", "(II) window: 1136x640, headless",
                                 "END didFinishLaunchingWithOptions", "(II) lifecycle: become active",
                                 "Use retina pack", "(II) engine: services started"}));
    EXPECT_EQ(m_inits, 1);
    EXPECT_TRUE(controller().isInited());
    EXPECT_TRUE(controller().isProcessing());
    EXPECT_TRUE(controller().isAnimating());
    EXPECT_EQ(m_engine->m_glView, &view());
    EXPECT_EQ(m_engine->m_viewController, &controller());
    EXPECT_EQ(m_engine->getWindow(), app().window());
    int size[2] = {0, 0};
    m_engine->getFramebufferSize(size);
    // The engine reports the short side first: size[0] is 640 and size[1] is 1136, the reverse of
    // the width and height passed to readFramebuffer below.
    EXPECT_EQ(size[1], 1136);
    EXPECT_EQ(size[0], 640);

    app().keyboardOn();   // the text step reports only while a field exists
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(tick(), kFrame);
    EXPECT_EQ(m_application->loop().frame(), 3);
    // Three frames later the initialise callback has still run only once.
    EXPECT_EQ(m_inits, 1);

    // The frame holds what the render callback drew.
    ASSERT_TRUE(m_context->makeCurrent());
    // glReadPixels-style reading needs a current context, hence the makeCurrent() above.
    const auto pixels = readFramebuffer(1136, 640);
    // The 0.5 rounds to the nearest byte: 0.8 * 255 + 0.5 = 204.5 is cut to 204, 0.2 gives 51 and
    // 0.4 gives 102.
    EXPECT_EQ(pixels[0], static_cast<uint8_t>(kRed * 255 + 0.5f));
    EXPECT_EQ(pixels[1], static_cast<uint8_t>(kGreen * 255 + 0.5f));
    EXPECT_EQ(pixels[2], static_cast<uint8_t>(kBlue * 255 + 0.5f));
}

TEST_F(ShellTest, AContextThatCannotBeMadeCurrentSkipsTheFrameButNotTheTextStep)
{
    launch();
    app().keyboardOn();
    m_context->setFailing(true);
    // Update, render, hook and present all drop out, since no drawing may happen without a current
    // context. The text step comes after the drawing and does not depend on it.
    EXPECT_EQ(tick(), Steps{"text"});
    EXPECT_EQ(tick(), Steps{"text"});
    // One log line for each failed frame, not one for the whole failure.
    EXPECT_EQ(m_log->count("Can not set current context (drawView)."), 2);
    m_context->setFailing(false);
    // The failure leaves nothing behind: the next frame with a working context is complete.
    EXPECT_EQ(tick(), kFrame);
}

TEST_F(ShellTest, WhilePausedTicksAndTouchesDoNothing)
{
    launch();
    app().keyboardOn();
    // The flag is set directly, without the lifecycle calls, so the display link stays installed
    // and it is the tick itself that has to check the flag.
    g_engine_paused = true;
    // Even the text step is skipped, unlike with a failed context, although a field is open.
    EXPECT_EQ(tick(), Steps{});
    view().pointerDown(cGLView::MouseSource, 0, 30, 40);
    EXPECT_EQ(Engine::iInput::m_this->getTouchCount(), 0);
    // The release belongs to a press that was ignored. It must do no harm, and the next tick is a
    // normal frame.
    view().pointerUp(cGLView::MouseSource, 0, 30, 40);
    g_engine_paused = false;
    EXPECT_EQ(tick(), kFrame);
}

TEST_F(ShellTest, AStoppedLoopStillRendersAndRunsTheTextStep)
{
    launch();
    app().keyboardOn();
    // Stopping the logic removes only the update step. Pausing, in the test above, removes the
    // whole frame.
    Engine::iLogic::m_this->setStopped(true);
    EXPECT_EQ(tick(), (Steps{"render", "hook", "present", "text"}));
}

TEST_F(ShellTest, ResignAndBecomeActiveStopAndRestartTheDisplayLink)
{
    launch();
    // The first activation during launch already reports one "not paused", which is why every list
    // of pauses in these tests begins with false.
    EXPECT_EQ(m_pauses, std::vector<bool>{false});

    app().applicationWillResignActive();
    EXPECT_FALSE(controller().isProcessing());
    // Resigning removes the display link as well as setting the pause flag, so the loop goes on
    // with events and tasks but without ticks.
    EXPECT_FALSE(m_application->loop().hasDisplayLink());
    EXPECT_TRUE(g_engine_paused);
    EXPECT_TRUE(Engine::iLogic::m_this->isPaused());
    EXPECT_EQ(tick(), Steps{});
    app().applicationWillResignActive();   // not processing: nothing more
    // The second resign adds no entry, so the callback sees each change once and not each call.
    EXPECT_EQ(m_pauses, (std::vector<bool>{false, true}));

    app().applicationDidBecomeActive();
    EXPECT_EQ(m_inits, 1);   // the first start happens once
    EXPECT_FALSE(g_engine_paused);
    EXPECT_EQ(m_pauses, (std::vector<bool>{false, true, false}));
    // No field is open in this test, so the frame ends with present.
    EXPECT_EQ(tick(), (Steps{"update", "render", "hook", "present"}));

    // Starting twice installs one display link: one frame per tick.
    controller().startProcessing();
    EXPECT_EQ(tick(), (Steps{"update", "render", "hook", "present"}));
    // The extra startProcessing() does not report a pause change either: the count stays at three.
    EXPECT_EQ(m_pauses.size(), 3u);
}

TEST_F(ShellTest, BackgroundPausesSavesTheSettingsEachTimeAndForegroundResumes)
{
    launch();
    // Gives the settings a value of this test's own before they are saved.
    Engine::iSettings::m_this->setInt("shell", "runs", 7);
    app().applicationWillResignActive();
    app().applicationDidEnterBackground();
    EXPECT_TRUE(app().isInBackground());
    EXPECT_TRUE(g_engine_paused);

    std::vector<fs::path> saved;
    // The search covers the whole tree, so the test does not depend on the subfolder the settings
    // are kept in.
    for (const auto& entry : fs::recursive_directory_iterator(m_folders->documents()))
        if (entry.path().filename() == "settings.xml")
            saved.push_back(entry.path());
    // An assertion that ends the test, because saved[0] is used next.
    ASSERT_EQ(saved.size(), 1u) << "the settings were not saved on entering the background";
    // With the first file deleted, a file found afterwards can only come from the second save.
    fs::remove(saved[0]);
    // Entering the background again, with no return to the foreground between, must still save;
    // the state being unchanged is no reason to skip it.
    app().applicationDidEnterBackground();
    EXPECT_TRUE(fs::exists(saved[0])) << "the second background entry did not save again";

    app().applicationWillEnterForeground();
    // Entering the foreground already lifts the pause, before the application becomes active
    // again.
    EXPECT_FALSE(g_engine_paused);
    EXPECT_FALSE(app().isInBackground());
    app().applicationDidBecomeActive();
    EXPECT_EQ(tick(), (Steps{"update", "render", "hook", "present"}));
    // The background line stands twice because each entry logs it, and inOrder needs a separate
    // line for each.
    EXPECT_TRUE(inOrder(*m_log, {"(II) lifecycle: resign active", "Engine process did enter background!",
                                 "Engine process did enter background!", "Engine process will enter foreground!",
                                 "(II) lifecycle: become active"}));
}

TEST_F(ShellTest, TheQuitSequenceResignsEntersTheBackgroundAndTerminates)
{
    // The limit is read when the application is built, so it has to be set before launch().
    m_options.frames = 4;
    launch();
    int ticks = 0;
    while (m_application->runOnce())
        ++ticks;
    EXPECT_EQ(ticks, 4);   // the next iteration ends the loop before a fifth tick
    EXPECT_EQ(m_application->loop().frame(), 4);
    EXPECT_EQ(m_application->loop().quitReason(), "end of --frames");
    // Removes the lines of the launch, so the order below is found only among those written by
    // finish().
    m_log->clear();
    EXPECT_EQ(m_application->finish(), 0);
    EXPECT_TRUE(inOrder(*m_log, {"(II) lifecycle: resign active", "(II) lifecycle: enter background",
                                 "Engine process did enter background!", "(II) lifecycle: terminate",
                                 "Engine process terminate!"}));
    // The engine's shutdown callback runs inside finish(), before the engine object itself is
    // destroyed in TearDown.
    EXPECT_EQ(m_shutdowns, 1);
    EXPECT_TRUE(app().isTerminated());
    EXPECT_TRUE(g_engine_paused);
    m_application->finish();   // once only
    EXPECT_EQ(m_shutdowns, 1);
}

TEST_F(ShellTest, AServiceThatCannotBeBuiltStopsStartUpWithoutFrames)
{
    // The engine is made by hand so that the hook is in place before launch(), which then keeps
    // this engine. Throwing a string literal at index 4 breaks the start partway through the
    // services.
    makeEngine().setServiceHook([](int index, const char*) {
        if (index == 4)
            throw "settings are broken";
    });
    // The helper expects launch() to answer true, and it does so even here: the failure shows in
    // hasStartFailed() and the exit code instead.
    launch();
    EXPECT_EQ(m_inits, 0);
    EXPECT_TRUE(controller().hasStartFailed());
    EXPECT_FALSE(m_application->loop().hasDisplayLink());
    EXPECT_EQ(app().exitCode(), 1);
    ASSERT_FALSE(Platform::getShownAlerts().empty());
    EXPECT_EQ(Platform::getShownAlerts().back().title, "Fatal error!");
    // The thrown text becomes the message of the alert unchanged.
    EXPECT_EQ(Platform::getShownAlerts().back().message, "settings are broken");
    // With the start failed, the loop ends at its first iteration and no step is recorded.
    EXPECT_FALSE(m_application->runOnce());
    EXPECT_EQ(m_order, Steps{});
    app().applicationDidBecomeActive();   // a later activation does not try again
    EXPECT_EQ(m_inits, 0);
    // finish() passes on the exit code set by the failed start.
    EXPECT_EQ(m_application->finish(), 1);
}

TEST_F(ShellTest, AFalseInitialiseAnswerIsReportedAndFramesStillRun)
{
    // The callback runs and answers false, which is milder than a service that throws: an alert is
    // shown, but frames run and the exit code stays 0.
    m_initAnswer = false;
    launch();
    ASSERT_FALSE(Platform::getShownAlerts().empty());
    EXPECT_EQ(Platform::getShownAlerts().back().message, "The user specific function is fail");
    EXPECT_EQ(Platform::getShownAlerts().back().title, "Fatal error!");
    EXPECT_EQ(tick(), (Steps{"update", "render", "hook", "present"}));
    EXPECT_EQ(m_application->finish(), 0);
}

TEST_F(ShellTest, MainThreadTasksRunBetweenTicksNeverInsideAFrame)
{
    launch();
    // Replaces the fixture's update callback, so it has to record "update" itself.
    Engine::iLogic::m_this->setUpdateCallback([this](float) {
        m_order.push_back("update");
        Platform::postToMainThread([this] { m_order.push_back("posted in the frame"); });
    });
    Platform::postToMainThread([this] { m_order.push_back("posted before"); });
    // Due after 10 ms; tick() moves the clock by 16 ms, so it fires within the same tick.
    Platform::addRunLoopTimer(10, false, [this] { m_order.push_back("timer"); });
    // Even the task posted before the tick waits until the frame has been presented. The one
    // posted during update follows in the same iteration, and timers come after tasks.
    EXPECT_EQ(tick(), (Steps{"update", "render", "hook", "present", "posted before", "posted in the frame", "timer"}));
}

TEST_F(ShellTest, LocalNotificationsArriveBetweenTicks)
{
    launch();
    // Due after one second. The first tick brings only 16 ms; the 1000 ms added below together
    // with the second tick carry the clock past it.
    Platform::scheduleLocalNotification("daily", L"Come back", 1);
    tick();
    EXPECT_FALSE(m_log->contains("didReceiveLocalNotification:"));
    m_clock->advance(1000);
    tick();
    EXPECT_TRUE(inOrder(*m_log, {"didReceiveLocalNotification: {Id = daily; text = \"Come back\"}",
                                 "application didReceiveLocalNotification :iOSAppController",
                                 "application didReceiveLocalNotificationNotify :iOSAppController"}));
}

// ---- the text field ----------------------------------------------------------------

class TextFieldTest : public ShellTest {
protected:
    void SetUp() override
    {
        ShellTest::SetUp();
        // The callbacks must be on the engine before launch(), so the engine is made here and
        // launch() finds it ready.
        Engine::cEngine& engine = makeEngine();
        engine.m_textReturnCallback = [this](const Engine::cWString& text, void* user) {
            m_returned.push_back(text);
            m_users.push_back(user);
            // The hand-over holds the recursive lock: taking it again must not block.
            app().globalLock();
            app().globalUnlock();
        };
        engine.m_textCancelCallback = [this](const Engine::cWString& text, void* user) {
            m_cancelled.push_back(text);
            m_users.push_back(user);
        };
        // The engine hands this pointer back to both callbacks, so a test can check that it
        // arrives unchanged.
        engine.m_textUserData = &m_user;
        launch();
    }

    std::vector<Engine::cWString> m_returned, m_cancelled;
    // Filled by the return and the cancel callback alike, one entry per call.
    std::vector<void*> m_users;
    int m_user = 0;
};

TEST_F(TextFieldTest, TheFieldTakesAtMostSixtyCharactersByTyping)
{
    // The field starts with the engine's text, so these 3 characters count towards the limit of
    // 60.
    m_engine->m_text = L"abc";
    app().keyboardOn();
    ASSERT_NE(app().textField(), nullptr);
    EXPECT_EQ(app().textField()->text, L"abc");
    EXPECT_TRUE(app().textField()->secure);
    EXPECT_TRUE(app().textField()->hidden);
    EXPECT_EQ(app().textField()->fontSize, 24);

    // 3 + 56 = 59 characters, leaving room for exactly one more.
    app().typeText(std::string(56, 'x'));
    // Two bytes in UTF-8 but one character, so the limit has to be counted after decoding. Counted
    // in bytes, the text would already be too long.
    app().typeText("\xC3\xA9");   // the 60th character
    EXPECT_EQ(app().textField()->text.size(), 60u);
    // One too many: it is dropped, and the last character stays as it was.
    app().typeText("y");
    EXPECT_EQ(app().textField()->text.size(), 60u);
    EXPECT_EQ(app().textField()->text.back(), L'\u00e9');

    // In a full field: insertions refused, replacements and deletions accepted.
    EXPECT_FALSE(app().shouldChangeCharactersInRange(60, 0, L"z"));
    // One character replaced by one keeps the length at 60. These calls only ask and do not change
    // the text, as the 59 after a single backspace shows.
    EXPECT_TRUE(app().shouldChangeCharactersInRange(10, 1, L"z"));
    EXPECT_TRUE(app().shouldChangeCharactersInRange(10, 1, L""));
    app().typeBackspace();
    EXPECT_EQ(app().textField()->text.size(), 59u);
    app().typeText("q");
    EXPECT_EQ(app().textField()->text.back(), L'q');

    // Each frame hands the field's current text to the change callback.
    tick();
    ASSERT_FALSE(m_changes.empty());
    EXPECT_EQ(m_changes.back(), app().textField()->text);

    // A copy, because the field is gone once Return has been handled.
    const Engine::cWString typed = app().textField()->text;
    app().typeReturn();
    EXPECT_EQ(app().textField(), nullptr);
    // Return hands over the full text through the return callback alone; the cancel callback stays
    // silent.
    EXPECT_EQ(m_returned, std::vector<Engine::cWString>{typed});
    EXPECT_TRUE(m_cancelled.empty());
    EXPECT_EQ(m_users, std::vector<void*>{&m_user});
    // The flag that tells Return from other ways of ending is cleared again, so the next edit does
    // not start as if Return had been pressed.
    EXPECT_FALSE(app().returnFlag());
}

TEST_F(TextFieldTest, EndingWithoutReturnCancelsWithAnEmptyText)
{
    m_engine->m_text = L"secret";
    app().keyboardOn();
    app().typeText("123");
    // Escape ends the editing without Return, so neither the starting text nor the typed "123" is
    // handed over.
    app().typeEscape();
    EXPECT_EQ(app().textField(), nullptr);
    EXPECT_TRUE(m_returned.empty());
    // Exactly one cancel call, and its text is empty, not the field's content.
    EXPECT_EQ(m_cancelled, std::vector<Engine::cWString>{Engine::cWString()});
    app().keyboardOff();   // no field: nothing
    EXPECT_EQ(m_cancelled.size(), 1u);
}

TEST_F(TextFieldTest, AnOverlongTextIsCutWhenEditingEnds)
{
    // A starting text is not held to the typing limit of 60. Only the end of editing cuts it, here
    // from 5000 characters to 4094.
    m_engine->m_text = Engine::cWString(5000, L'a');
    app().keyboardOn();
    app().typeReturn();
    ASSERT_EQ(m_returned.size(), 1u);
    EXPECT_EQ(m_returned[0].size(), 4094u);
}

TEST_F(TextFieldTest, WithoutAFieldTypingGoesToTheInputQueuesAndBackKeysAreBackRequests)
{
    std::vector<unsigned> keys;
    // The handlers capture nothing, so they reach the test's vectors through these static
    // pointers, which a lambda may use without a capture.
    static std::vector<unsigned>* s_keys = nullptr;
    static std::vector<wchar_t>* s_chars = nullptr;
    std::vector<wchar_t> chars;
    s_keys = &keys;
    s_chars = &chars;
    Engine::iInput* input = Engine::iInput::m_this;
    input->addKeyHandler([](unsigned key, Engine::cView*) { s_keys->push_back(key); }, nullptr);
    input->addCharHandler([](wchar_t c, Engine::cView*) { s_chars->push_back(c); }, nullptr);
    // Without a field the text goes to the character queue, one entry per decoded character: the
    // two bytes of the accented letter arrive as one wchar_t.
    app().typeText("h\xC3\xA9");
    sScriptEvent escape;
    escape.kind = sScriptEvent::Key;
    // A named Escape reaches the key handler as kBackKeyCode, while the numeric code below arrives
    // with its own value.
    escape.namedKey = sScriptEvent::Escape;
    app().handleScriptEvent(escape);
    sScriptEvent code;
    code.kind = sScriptEvent::Key;
    code.key = 533;
    app().handleScriptEvent(code);
    // Typing only fills the queues; the handlers are called during the next iteration.
    tick();
    EXPECT_EQ(keys, (std::vector<unsigned>{kBackKeyCode, 533}));
    EXPECT_EQ(chars, (std::vector<wchar_t>{L'h', L'\u00e9'}));
    // The vectors end with this function but the static pointers do not, so they are cleared.
    s_keys = nullptr;
    s_chars = nullptr;
}

// ---- the script ------------------------------------------------------------------

TEST_F(ShellTest, AScriptDrivesTouchesLifecycleScreenshotsAndQuit)
{
    // Each script line starts with the number of the frame it belongs to. Its event is handled in
    // that iteration before the tick, so it already affects that frame. The line for frame 9 is
    // never reached, because the quit comes at 7.
    const std::string shot = m_folders->root() + "/shots/frame2.png";
    m_options.script = writeWholeFile(m_folders->root() + "/run.txt", "0 down 100 50\n"
                                                                      "1 up 100 50\n"
                                                                      "2 screenshot " +
                                                                          shot +
                                                                          "\n"
                                                                          "3 lifecycle resign\n"
                                                                          "5 lifecycle active\n"
                                                                          "6 bogus\n"
                                                                          "7 quit\n"
                                                                          "9 down 1 1\n");
    launch();
    // A line that cannot be read is reported with its number when the script is loaded, and the
    // others still apply: the quit after it works.
    EXPECT_TRUE(m_log->contains("run.txt:6: refused")) << m_log->text();
    Engine::iInput* input = Engine::iInput::m_this;

    tick();   // frame 0: the press
    EXPECT_EQ(input->getTouchCount(), 1);
    int x = 0, y = 0;
    // The position is the script's own coordinates, unscaled.
    Platform::getTouchPosition(x, y);
    EXPECT_EQ(x, 100);
    EXPECT_EQ(y, 50);
    tick();   // frame 1: the release
    EXPECT_EQ(input->getTouchCount(), 0);
    tick();   // frame 2: the screenshot of that frame
    int width = 0, height = 0;
    std::vector<uint8_t> rgba;
    // The file must exist as soon as the tick returns, and its size is that of the whole
    // framebuffer.
    ASSERT_TRUE(readPng(shot, width, height, rgba));
    EXPECT_EQ(width, 1136);
    EXPECT_EQ(height, 640);
    EXPECT_EQ(rgba[0], static_cast<uint8_t>(kRed * 255 + 0.5f));
    EXPECT_EQ(tick(), Steps{});   // frame 3: resigned
    EXPECT_EQ(tick(), Steps{});
    // Resigned in frame 3, the loop still counts frames 3 and 4. Without that, the script would
    // never reach the line that makes it active again.
    EXPECT_EQ(tick(), (Steps{"update", "render", "hook", "present"}));   // frame 5: active again
    tick();
    EXPECT_FALSE(m_application->runOnce());   // frame 7: quit before the frame
    EXPECT_EQ(m_application->loop().quitReason(), "script quit");
    // The opening false comes from the launch; the script adds one pause and one resume.
    EXPECT_EQ(m_pauses, (std::vector<bool>{false, true, false}));
    EXPECT_EQ(m_inits, 1);
}

TEST_F(ShellTest, TheScreenshotOptionWritesTheLastFrame)
{
    m_options.frames = 2;
    m_options.screenshot = m_folders->root() + "/last.png";
    launch();
    m_application->run();
    EXPECT_EQ(m_application->finish(), 0);
    int width = 0, height = 0;
    std::vector<uint8_t> rgba;
    // Only the end of the run writes this file, unlike a script screenshot, which belongs to a
    // numbered frame.
    ASSERT_TRUE(readPng(m_options.screenshot, width, height, rgba));
    EXPECT_EQ(width, 1136);
    EXPECT_EQ(height, 640);
    EXPECT_EQ(rgba[1], static_cast<uint8_t>(kGreen * 255 + 0.5f));
    // The picture is taken before the quit sequence starts, while the application is still active.
    EXPECT_TRUE(inOrder(*m_log, {"(II) screenshot", "(II) lifecycle: resign active"}));
}

TEST_F(ShellTest, AScriptScreenshotWaitsForTheNextDrawnFrame)
{
    const std::string shot = m_folders->root() + "/later.png";
    const std::string never = m_folders->root() + "/never.png";
    // The first picture is asked for in frame 1, while resigned, so it waits for the frame drawn
    // at 2. The second is asked for in frame 3, after resigning again, and the quit at 4 comes
    // before anything more is drawn.
    m_options.script = writeWholeFile(m_folders->root() + "/run.txt", "0 lifecycle resign\n"
                                                                      "1 screenshot " +
                                                                          shot +
                                                                          "\n"
                                                                          "2 lifecycle active\n"
                                                                          "3 lifecycle resign\n"
                                                                          "3 screenshot " +
                                                                          never + "\n4 quit\n");
    launch();
    m_application->run();
    EXPECT_TRUE(fs::exists(shot)) << "drawn in frame 2";
    EXPECT_FALSE(fs::exists(never));
    // A picture that was never due is only a warning and leaves the exit code at 0; a failed
    // write, in the next test, makes it 1.
    EXPECT_EQ(m_application->finish(), 0);
    EXPECT_TRUE(m_log->contains("(WW) screenshot " + never + ": no frame was drawn after it was asked for"))
        << m_log->text();
}

TEST_F(ShellTest, AScreenshotThatCannotBeWrittenFailsTheRun)
{
    m_options.frames = 1;
    // A folder standing at the target path makes the write fail whatever rights the user has.
    fs::create_directories(m_folders->root() + "/taken.png");
    m_options.screenshot = m_folders->root() + "/taken.png";
    launch();
    m_application->run();
    EXPECT_EQ(m_application->finish(), 1);
    EXPECT_TRUE(m_log->contains("exists and is not a regular file")) << m_log->text();
}

TEST_F(ShellTest, HeadlessTicksArePacedAtSixtyHertzUnlessTheTimeStepIsFixed)
{
    // One run: the time step, where 0 means none is fixed, the number of frames, and whether real
    // pacing is expected.
    struct sCase {
        double fixedDt;
        int frames;
        bool paced;
    };
    // Seven paced frames have 6 gaps, so they need at least 0.1 s less the 10 ms tolerance. Thirty
    // at that pace would need 29 / 60, about 0.48 s, and the fixed step must finish sooner.
    for (const sCase& c : {sCase{0, 7, true}, sCase{0.5, 30, false}}) {
        SCOPED_TRACE(c.fixedDt);
        // Engine first, then application, as in TearDown. With m_engine empty, launch() builds a
        // new one for each case.
        m_engine.reset();
        m_application.reset();
        m_options.frames = c.frames;
        m_options.fixedDt = c.fixedDt;
        // Pacing is asked for in both cases, so the second shows that a fixed time step overrides
        // it.
        m_options.paced = true;   // as the program runs
        launch();
        const auto start = std::chrono::steady_clock::now();
        m_application->run();
        const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        EXPECT_EQ(m_application->loop().frame(), c.frames);
        if (c.paced)
            EXPECT_GE(seconds, (c.frames - 1) / 60.0 - 0.01);
        else
            EXPECT_LT(seconds, (c.frames - 1) / 60.0) << "a fixed time step runs frames back to back";
        EXPECT_EQ(m_application->finish(), 0);
        // Emptied as in TearDown, so the next pass starts without the services of this one.
        g_in_app_purchase = nullptr;
        g_achievements_system = nullptr;
        g_report_system = nullptr;
        g_leaderboards_system = nullptr;
    }
}

TEST_F(ShellTest, AMissingScriptStopsTheRunBeforeLaunch)
{
    makeEngine();
    m_options.script = m_folders->root() + "/none.txt";
    // Built directly, because the launch() helper expects success.
    m_application = std::make_unique<cApplication>(*m_engine, m_options);
    EXPECT_FALSE(m_application->launch());
    // The script is read before the application's own launch code runs, so nothing of it has been
    // started.
    EXPECT_FALSE(m_log->contains("BEGIN didFinishLaunchingWithOptions"));
}

TEST_F(ShellTest, EachDevicePresetGivesALandscapeFramebuffer)
{
    const std::pair<const char*, std::pair<int, int>> presets[] = {
        {"iphone4", {960, 640}}, {"ipad", {1024, 768}}, {"iphone5", {1136, 640}}};
    for (const auto& preset : presets) {
        SCOPED_TRACE(preset.first);
        Platform::sDeviceInfo device;
        ASSERT_TRUE(Platform::findDevicePreset(preset.first, device));
        // Set before launch(), which takes the window size from the device. TearDown restores the
        // saved one.
        Platform::setDevice(device);
        m_engine.reset();
        m_application.reset();
        launch();
        // The view reports the long side as its width, even though the engine's getFramebufferSize
        // puts it second.
        EXPECT_EQ(view().getFramebufferWidth(), preset.second.first);
        EXPECT_EQ(view().getFramebufferHeight(), preset.second.second);
        // The step doubles on a retina device, so it covers the same distance on the screen.
        EXPECT_EQ(view().getCursorDelta(), Platform::isRetina() ? 20 : 10);
        g_in_app_purchase = nullptr;
        g_achievements_system = nullptr;
        g_report_system = nullptr;
        g_leaderboards_system = nullptr;
    }
}

} // namespace
