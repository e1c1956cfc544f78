/*
 * Starts the program, feeds it events and shuts it down, in the manner of a mobile application
 * delegate. runApplication() keeps one cApplication: its launch() settles windowed or headless
 * mode, builds the run loop and the controller and connects them, and its finish() writes the last
 * screenshot and runs the quit sequence. In between, pumpEvents() turns SDL events, script events
 * and due notifications into calls on the view, the text field and the lifecycle methods. The
 * flags m_active, m_background and m_terminated record which lifecycle steps were taken, so that
 * window events and quitting do not repeat them.
 */
#include "cOSAppController.h"

#include "EngineLinux/cEngine.h"
#include "InputScript.h"
#include "RunLoop.h"
#include "cCommandLine.h"
#include "cInAppPurchase.h"
#include "cOSViewController.h"
#include "iInput.h"
#include "logic/cSettings.h"

#include <SDL.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <sys/stat.h>

namespace {

// Set by didFinishLaunchingWithOptions() and cleared by the destructor of the same controller, so
// shared() answers null before a launch.
cOSAppController* s_shared = nullptr;

// Turns the exception in flight into one log line before aborting. Rethrowing it is how the
// handler learns its type; std::terminate can also be reached with no exception, and then the
// initial text is logged.
[[noreturn]] void onTerminate()
{
    const char* what = "no exception";
    // Declared outside the try block because what points into it after the catch clauses have
    // ended.
    std::string text;
    if (std::exception_ptr error = std::current_exception()) {
        try {
            std::rethrow_exception(error);
        } catch (const std::exception& e) {
            text = e.what();
        } catch (const char* message) {
            text = message ? message : "";
        } catch (const std::string& message) {
            text = message;
        } catch (const std::wstring& message) {
            text = Engine::wideToUtf8(message.data(), message.size());
        } catch (...) {
            text = "an exception of unknown type";
        }
        what = text.c_str();
    }
    Platform::log("(EE) uncaught exception: %s; aborting", what);
    std::abort();
}

// False when the path is missing or cannot be read; stat follows links, so a link to a directory
// counts as one.
bool isDirectory(const std::string& path)
{
    struct stat info {};
    return stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

// Drivers that SDL may fall back to when no display answers.
bool isScreenlessDriver(const char* driver)
{
    // A null name, which SDL gives while no video driver is running, counts as not screenless.
    return driver && (std::strcmp(driver, "offscreen") == 0 || std::strcmp(driver, "dummy") == 0 ||
                      std::strcmp(driver, "evdev") == 0);
}

// The driver SDL chose shows a window, or it was asked for by name
// (SDL_VIDEODRIVER=offscreen is a window without a screen, on purpose).
bool usableVideoDriver()
{
    const char* requested = std::getenv("SDL_VIDEODRIVER");
    // A variable that is set but empty counts as not set.
    if (requested && *requested)
        return true;
    return !isScreenlessDriver(SDL_GetCurrentVideoDriver());
}

// Explains in the log why no display was usable. With DISPLAY=:0 and no Wayland name the answer is
// "DISPLAY=:0 cannot be reached".
std::string displayNames()
{
    const char* x11 = std::getenv("DISPLAY");
    const char* wayland = std::getenv("WAYLAND_DISPLAY");
    std::string names;
    if (x11 && *x11)
        names = std::string("DISPLAY=") + x11;
    if (wayland && *wayland)
        names += (names.empty() ? "" : ", ") + std::string("WAYLAND_DISPLAY=") + wayland;
    return (names.empty() ? std::string("no display named") : names + " cannot be reached");
}

std::string describe(const Platform::sLocalNotification& n)
{
    return "{Id = " + n.id + "; text = \"" + Engine::cString(n.text) + "\"}";
}

} // namespace

// ---- the window ----------------------------------------------------------------

std::unique_ptr<cAppWindow> cAppWindow::create(bool headless, std::string& error)
{
    std::unique_ptr<cAppWindow> window(new cAppWindow());
    const Platform::sDeviceInfo& device = Platform::getDevice();
    // The longer side becomes the width, so the window is landscape whichever way round the preset
    // gives its mode: 768x1024 and 1024x768 both yield 1024x768.
    int width = std::max(device.modeWidth, device.modeHeight);
    int height = std::min(device.modeWidth, device.modeHeight);
    if (width <= 0 || height <= 0) {
        error = "the device preset has no screen size";
        return nullptr;
    }
    // Headless mode skips this block, and the object then carries a size without an SDL window.
    if (!headless) {
        // Fitted to a real desktop only (the offscreen driver has none).
        const char* driver = SDL_GetCurrentVideoDriver();
        const bool desktop = !(driver && std::string(driver) == "offscreen");
        SDL_Rect usable{};
        if (desktop && SDL_GetDisplayUsableBounds(0, &usable) == 0 && usable.w > 0 && usable.h > 0 &&
            (width > usable.w || height > usable.h)) {
            // The smaller ratio keeps the aspect and makes both sides fit. A 2048x1536 device on a
            // usable area of 1920x1152 gives min(0.9375, 0.75) = 0.75 and so a window of
            // 1536x1152. The lower bound of 1 guards against a side that truncates to zero.
            const double scale = std::min(static_cast<double>(usable.w) / width, static_cast<double>(usable.h) / height);
            const int fitWidth = std::max(1, static_cast<int>(width * scale));
            const int fitHeight = std::max(1, static_cast<int>(height * scale));
            Platform::log("(II) window: the device's %dx%d pixels are scaled down to %dx%d to fit the desktop", width,
                          height, fitWidth, fitHeight);
            width = fitWidth;
            height = fitHeight;
        }
        // The reset drops values left by an earlier window. The buffer sizes must be set before
        // SDL_CreateWindow, which chooses the window's pixel format from them.
        SDL_GL_ResetAttributes();
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_ES);
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 1);
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 1);
        SDL_GL_SetAttribute(SDL_GL_RED_SIZE, 8);
        SDL_GL_SetAttribute(SDL_GL_GREEN_SIZE, 8);
        SDL_GL_SetAttribute(SDL_GL_BLUE_SIZE, 8);
        SDL_GL_SetAttribute(SDL_GL_ALPHA_SIZE, 8);
        SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
        SDL_GL_SetAttribute(SDL_GL_STENCIL_SIZE, 8);
        SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
        // Created hidden; didFinishLaunchingWithOptions() shows it once the view controller has
        // been set up.
        window->m_window = SDL_CreateWindow("brickguard", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, width,
                                            height, SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN);
        if (!window->m_window) {
            error = SDL_GetError();
            return nullptr;
        }
        // The window system may grant another size than the one asked for, so the real one is read
        // back and stored.
        SDL_GetWindowSize(window->m_window, &width, &height);
    }
    window->m_width = width;
    window->m_height = height;
    const char* driver = headless ? nullptr : SDL_GetCurrentVideoDriver();
    Platform::log("(II) window: %dx%d, %s", width, height,
                  headless                      ? "headless"
                  : isScreenlessDriver(driver) ? "without a screen (SDL's offscreen driver)"
                                                : "on the desktop");
    return window;
}

cAppWindow::~cAppWindow()
{
    if (m_window)
        SDL_DestroyWindow(m_window);
}

// ---- options -------------------------------------------------------------------

sShellOptions shellOptionsFrom(const sRunOptions& options)
{
    // Copies the command line's values one by one; paced and controllerFactory, which launch()
    // also reads, are not set here and keep their defaults.
    sShellOptions shell;
    shell.headless = options.headless;
    shell.frames = options.frames;
    shell.fixedDt = options.fixedDt;
    shell.wallClockSet = options.wallClockSet;
    shell.wallClockMicros = options.wallClockMicros;
    shell.screenshot = options.screenshot;
    shell.script = options.script;
    shell.waitLimit = options.waitLimit;
    return shell;
}

void installUncaughtExceptionHandler()
{
    // The handler holds for the whole process, and installing it again changes nothing.
    std::set_terminate(onTerminate);
}

// ---- the delegate --------------------------------------------------------------

cOSAppController::cOSAppController(Engine::cEngine& engine, sShellOptions options)
    : m_engine(engine), m_options(std::move(options))
{
}

cOSAppController::~cOSAppController()
{
    // The sink's lambda holds a raw pointer to the script, so it is removed before the script is
    // destroyed with the members.
    if (m_scriptLogSink >= 0)
        Platform::removeLogSink(m_scriptLogSink);
    // The view controller goes before the window: an SDL context of its view keeps a raw pointer
    // to the SDL window.
    m_textField.reset();
    m_view_controller.reset();
    // The global pointer is compared first, so m_engine is read just when it is still the current
    // engine. The second test leaves alone a window that another controller has set since.
    if (Engine::iEngine::m_this == &m_engine && m_engine.m_window == m_window.get())
        m_engine.m_window = nullptr;
    m_window.reset();
    if (s_shared == this)
        s_shared = nullptr;
}

cOSAppController* cOSAppController::shared()
{
    return s_shared;
}

void cOSAppController::initGlobaMutex()
{
    // Recursive because the text callbacks run under globalLock(); a callback may then take the
    // lock again on the same thread.
    m_mutex = std::make_unique<std::recursive_mutex>();
}

void cOSAppController::destroyGlobalMutex()
{
    // No thread may hold the lock here, since destroying a locked mutex is undefined.
    m_mutex.reset();
}

void cOSAppController::globalLock()
{
    // Before initGlobaMutex() and after destroyGlobalMutex() there is no mutex, and locking and
    // unlocking do nothing.
    if (m_mutex)
        m_mutex->lock();
}

void cOSAppController::globalUnlock()
{
    if (m_mutex)
        m_mutex->unlock();
}

std::unique_ptr<cOSViewController> cOSAppController::createViewController()
{
    return std::make_unique<cOSv3ViewController>();
}

void cOSAppController::lifecycleLog(const char* step)
{
    Platform::log("(II) lifecycle: %s", step);
}

// Runs the launch in a fixed order: global state, window, view controller, notify hooks. When the
// window or the controller cannot be made it answers false before a hook has run, and
// cApplication::launch() gives up.
bool cOSAppController::didFinishLaunchingWithOptions(const Platform::sLocalNotification* launchNotification)
{
    Platform::log("BEGIN didFinishLaunchingWithOptions");
    // Installed first so that an exception from a later launch step is logged too.
    installUncaughtExceptionHandler();
    s_shared = this;
    initGlobaMutex();

    // Landscape without a status bar is the window itself; the screen saver
    // stays off while the game runs.
    if (!m_options.headless)
        SDL_DisableScreenSaver();

    std::string error;
    m_window = cAppWindow::create(m_options.headless, error);
    if (!m_window) {
        Platform::log("(EE) cannot create the window: %s", error.c_str());
        return false;
    }
    m_view_controller = createViewController();
    if (!m_view_controller->initWithAppController(*this)) {
        // Dropped at once, so that code testing m_view_controller finds none after a failed start.
        m_view_controller.reset();
        return false;
    }
    // The engine gets a raw pointer while the controller keeps ownership; the destructor takes the
    // pointer back.
    m_engine.m_window = m_window.get();

    const Platform::cPlistValue& config = Platform::getBundlePropertyList("config");

    // Push notifications: no push service here; the registration is logged.
    Platform::log("(II) [Push] registering for badge, sound and alert notifications (%s)",
                  config["Pushwoosh_APPID"].asString().empty() ? "no application code" : "application code set");

    applicationDidFinishLaunchingNotify();

    if (launchNotification) {
        Platform::log("didFinishLaunchingWithOptions notification: %s", describe(*launchNotification).c_str());
        didReceiveLocalNotificationNotify(*launchNotification);
    }

    // There is no SDL window in headless mode, hence the test.
    if (m_window->sdl()) {
        SDL_ShowWindow(m_window->sdl());
        SDL_RaiseWindow(m_window->sdl());
    }
    initedWorkProcessNotify();

    // Install attribution: no attribution service here; what it would be told is logged.
    const bool existingUser = isDirectory(Platform::getDocumentsPath() + "/Documents");
    Platform::log("(II) [Attribution] advertiser id %s, conversion key %s, %s user",
                  config.has("mobileapptracking_advertiser_id") ? "set" : "absent",
                  config.has("mobileapptracking_conversion_key") ? "set" : "absent",
                  existingUser ? "existing" : "new");

    Platform::log("END didFinishLaunchingWithOptions");
    m_launched = true;
    return true;
}

void cOSAppController::applicationDidBecomeActive()
{
    lifecycleLog("become active");
    if (g_in_app_purchase)
        g_in_app_purchase->requestProducts();
    if (m_view_controller) {
        m_view_controller->startProcessing();
        // A failed start asks for the quit once: when an exit code is already set, it is kept and
        // no further request is made.
        if (m_view_controller->hasStartFailed() && m_exitCode == 0) {
            m_exitCode = 1;
            if (cRunLoop* loop = cRunLoop::current())
                loop->requestQuit("start-up failed");
        }
    }
    // Set even after a failed start, so that quitSequence() still resigns and stops the view
    // controller.
    m_active = true;
    Platform::notifyAppEvent(Platform::eAppEvent::DidBecomeActive);
}

void cOSAppController::applicationWillResignActive()
{
    lifecycleLog("resign active");
    // The reverse order of becoming active: listeners are told while the controller is still
    // processing, and it stops afterwards.
    Platform::notifyAppEvent(Platform::eAppEvent::WillResignActive);
    if (m_view_controller)
        m_view_controller->stopProcessing();
    m_active = false;
}

void cOSAppController::applicationDidEnterBackground()
{
    lifecycleLog("enter background");
    Platform::log("Engine process did enter background!");
    // Set before the hook and the save, so that ticks and touches are already ignored while those
    // run.
    g_engine_paused = true;
    applicationDidEnterBackgroundNotify();
    // The cast gives null both when there are no settings and when they are of another class;
    // nothing is saved then.
    if (auto* settings = dynamic_cast<Engine::cSettings*>(Engine::iSettings::m_this))
        settings->save();
    m_background = true;
    Platform::notifyAppEvent(Platform::eAppEvent::DidEnterBackground);
}

void cOSAppController::applicationWillEnterForeground()
{
    lifecycleLog("enter foreground");
    Platform::log("Engine process will enter foreground!");
    // This lifts the pause but does not restart the view controller; that is left to
    // applicationDidBecomeActive(), which therefore has to follow.
    g_engine_paused = false;
    applicationWillEnterForegroundNotify();
    m_background = false;
}

void cOSAppController::applicationWillTerminate()
{
    lifecycleLog("terminate");
    Platform::log("Engine process terminate!");
    g_engine_paused = true;
    Platform::notifyAppEvent(Platform::eAppEvent::WillTerminate);
    applicationWillTerminateNotify();
    // The program entry deletes the engine once its run returns.
    m_engine.onShutdown();
    // Comes after the engine's shutdown, so that code run from there can still take the lock. A
    // later globalLock() finds no mutex and does nothing.
    destroyGlobalMutex();
    // From here on quitSequence() returns at once, so the shutdown is not run a second time.
    m_terminated = true;
}

void cOSAppController::applicationDidReceiveMemoryWarning()
{
    Platform::log("Engine process memory warning!");
}

void cOSAppController::didReceiveLocalNotification(const Platform::sLocalNotification& notification)
{
    Platform::log("didReceiveLocalNotification: %s", describe(notification).c_str());
    Platform::log("application didReceiveLocalNotification :iOSAppController");
    didReceiveLocalNotificationNotify(notification);
}

void cOSAppController::didReceiveLocalNotificationNotify(const Platform::sLocalNotification&)
{
    Platform::log("application didReceiveLocalNotificationNotify :iOSAppController");
}

bool cOSAppController::openURL(const Engine::cString& url, const Engine::cString& sourceApplication)
{
    return openURLNotify(url, sourceApplication);
}

bool cOSAppController::openURLNotify(const Engine::cString&, const Engine::cString&)
{
    // The answer tells the caller that the URL was not handled.
    return false;
}

void cOSAppController::didRegisterForRemoteNotifications(const Engine::cString& deviceToken)
{
    onDidRegisterForRemoteNotificationsWithDeviceToken(deviceToken);
    Platform::log("Push manager is registered");
}

void cOSAppController::didFailToRegisterForRemoteNotifications(const Engine::cString& error)
{
    onDidFailToRegisterForRemoteNotificationsWithError(error);
    Platform::log("Error registering for push notifications. Error: %s", error.c_str());
}

void cOSAppController::didReceiveRemoteNotification()
{
    onPushAccepted();
    Platform::log("Notification received");
}

void cOSAppController::onPushAccepted()
{
    Platform::log("Push notification received");
}

void cOSAppController::onDidRegisterForRemoteNotificationsWithDeviceToken(const Engine::cString&)
{
    // The device token is a secret of the push service: never logged.
    Platform::log("Push manager device (%s) is registered", "token withheld");
}

void cOSAppController::onDidFailToRegisterForRemoteNotificationsWithError(const Engine::cString&) {}

// ---- text entry ----------------------------------------------------------------

void cOSAppController::keyboardOn()
{
    // A second call while the field is open changes nothing, so the text typed so far is kept.
    if (m_textField)
        return;
    m_textField = std::make_unique<sTextField>();
    std::copy(std::begin(m_engine.m_textColor), std::end(m_engine.m_textColor), m_textField->color);
    m_textField->fontSize = 24;
    m_textField->adjustToFit = true;
    m_textField->centred = true;
    m_textField->secure = true;
    m_textField->text = m_engine.m_text;
    // Cleared at the start, so that an entry which ends without Return counts as cancelled.
    m_returnFlag = false;
    m_textField->firstResponder = true;
    // SDL delivers SDL_TEXTINPUT events while text input is on. A headless run has no such events;
    // there the input script calls typeText().
    if (!m_options.headless)
        SDL_StartTextInput();
    textFieldDidBeginEditing();
    // The field is an edit buffer and not something to look at: it is hidden and its alpha set to
    // 0 as soon as editing has begun.
    hideTextField();
}

void cOSAppController::keyboardOff()
{
    if (!m_textField)
        return;
    if (m_textField->firstResponder && textFieldShouldEndEditing()) {
        // Cleared before the callbacks run, so a callback that calls keyboardOff() again does not
        // end the editing twice.
        m_textField->firstResponder = false;
        textFieldDidEndEditing();
    }
    if (!m_options.headless)
        SDL_StopTextInput();
    // Comes last because textFieldDidEndEditing() still reads the text from the field.
    m_textField.reset();
}

void cOSAppController::hideTextField()
{
    if (!m_textField)
        return;
    m_textField->color[3] = 0;
    m_textField->hidden = true;
}

void cOSAppController::textFieldDidBeginEditing()
{
    if (m_textField)
        m_textField->text = m_engine.m_text;
}

// Answers whether an edit may go ahead, measured by the text before the edit. A length of 0 is an
// insertion and is refused once the limit is reached; a longer range removes characters and
// passes. With a limit of 8 and 8 characters in the field, typing is refused while Backspace, with
// a length of 1, still works.
bool cOSAppController::shouldChangeCharactersInRange(size_t /*start*/, size_t length, const Engine::cWString&)
{
    if (!m_textField)
        return false;
    // A negative limit is taken as 0, which refuses insertions altogether; without the clamp the
    // cast would turn it into a huge one.
    const size_t limit = static_cast<size_t>(std::max(0, m_engine.m_textLimit));
    return !(m_textField->text.size() >= limit && length == 0);
}

bool cOSAppController::textFieldShouldReturn()
{
    // Must be set before keyboardOff(), which reaches textFieldDidEndEditing() before it returns
    // and there decides between the return and the cancel callback.
    m_returnFlag = true;
    keyboardOff();
    return true;
}

void cOSAppController::textFieldDidEndEditing()
{
    // A copy is handed on, so the callback's text stays valid even if the callback closes the
    // field.
    Engine::cWString text = m_textField ? m_textField->text : Engine::cWString();
    if (text.size() > 4094)
        text.resize(4094);
    globalLock();
    // Return delivers the text; another way of ending, such as Escape, delivers an empty string to
    // the cancel callback.
    if (m_returnFlag) {
        if (m_engine.m_textReturnCallback)
            m_engine.m_textReturnCallback(text, m_engine.m_textUserData);
    } else if (m_engine.m_textCancelCallback) {
        m_engine.m_textCancelCallback(Engine::cWString(), m_engine.m_textUserData);
    }
    globalUnlock();
    m_returnFlag = false;
}

// Reports the field's current text on each call, whether or not it changed since the last one;
// without a field there is no report.
void cOSAppController::textFieldProcess()
{
    globalLock();
    if (m_engine.m_textChangeCallback && m_textField)
        m_engine.m_textChangeCallback(m_textField->text, m_engine.m_textUserData);
    globalUnlock();
}

void cOSAppController::typeText(const Engine::cString& utf8)
{
    const Engine::cWString typed = Engine::utf8ToWide(utf8.data(), utf8.size());
    // With no field open the text goes to the engine's input character by character, or is dropped
    // when there is no input service.
    if (!m_textField) {
        if (Engine::iInput* input = Engine::iInput::m_this)
            for (wchar_t c : typed)
                input->pushChar(c);
        return;
    }
    // The text is added at the end, as an insertion of length 0, and is taken or refused as a
    // whole.
    if (shouldChangeCharactersInRange(m_textField->text.size(), 0, typed))
        m_textField->text += typed;
}

void cOSAppController::typeBackspace()
{
    if (!m_textField || m_textField->text.empty())
        return;
    // wchar_t has 32 bits on Linux, so removing one element removes a whole code point.
    if (shouldChangeCharactersInRange(m_textField->text.size() - 1, 1, Engine::cWString()))
        m_textField->text.pop_back();
}

void cOSAppController::typeReturn()
{
    if (m_textField)
        textFieldShouldReturn();
}

void cOSAppController::typeEscape()
{
    // m_returnFlag is still false here, so closing the field runs the cancel callback.
    if (m_textField)
        keyboardOff();
}

// ---- the Linux shell -------------------------------------------------------------

void cOSAppController::setScript(std::unique_ptr<cInputScript> script)
{
    // The old sink points at the script about to be replaced, so it has to go first.
    if (m_scriptLogSink >= 0)
        Platform::removeLogSink(m_scriptLogSink);
    m_scriptLogSink = -1;
    m_script = std::move(script);
    // The raw pointer stays valid while m_script owns the object; whoever drops the script must
    // remove the sink as well. A null script gets no sink.
    if (cInputScript* kept = m_script.get())
        m_scriptLogSink = Platform::addLogSink([kept](const Engine::cString& line) { kept->noteLog(line.c_str()); });
}

void cOSAppController::handleKey(int sdlKey, bool repeat)
{
    // While the field is open it takes the keys and the game sees none of them. Backspace may
    // repeat to delete several characters.
    if (m_textField) {
        if (sdlKey == SDLK_RETURN || sdlKey == SDLK_KP_ENTER)
            typeReturn();
        else if (sdlKey == SDLK_BACKSPACE)
            typeBackspace();
        else if (sdlKey == SDLK_ESCAPE && !repeat)
            typeEscape();
        return;
    }
    // The repeat test makes one long press a single back key. It also matters after text entry: an
    // Escape that has just closed the field and is still held down sends repeats, and these must
    // not go on to the game as a back key.
    if ((sdlKey == SDLK_ESCAPE || sdlKey == SDLK_BACKSPACE) && !repeat)
        if (Engine::iInput* input = Engine::iInput::m_this)
            input->pushKey(kBackKeyCode);
}

void cOSAppController::handleScriptEvent(const sScriptEvent& event)
{
    cGLView* view = m_view_controller ? m_view_controller->getView() : nullptr;
    // A negative touch number stands for the mouse, which has the one id 0. Touch 2 of a script
    // becomes id 2 of ScriptSource, so it cannot collide with the mouse or a finger.
    const cGLView::eTouchSource source = event.touch < 0 ? cGLView::MouseSource : cGLView::ScriptSource;
    const int64_t id = event.touch < 0 ? 0 : event.touch;
    switch (event.kind) {
    case sScriptEvent::Down:
        if (view)
            view->pointerDown(source, id, event.x, event.y);
        break;
    case sScriptEvent::Move:
        if (view)
            view->pointerMove(source, id, event.x, event.y);
        break;
    case sScriptEvent::Up:
        if (view)
            view->pointerUp(source, id, event.x, event.y);
        break;
    case sScriptEvent::Key:
        // Named keys take the same path as real ones and so reach an open text field. A key given
        // by its code goes straight to the input service, even while a field is open.
        switch (event.namedKey) {
        case sScriptEvent::Escape:
            handleKey(SDLK_ESCAPE, false);
            break;
        case sScriptEvent::Backspace:
            handleKey(SDLK_BACKSPACE, false);
            break;
        case sScriptEvent::Return:
            handleKey(SDLK_RETURN, false);
            break;
        case sScriptEvent::NoName:
            if (Engine::iInput* input = Engine::iInput::m_this)
                input->pushKey(event.key);
            break;
        }
        break;
    case sScriptEvent::Text:
        typeText(event.text);
        break;
    case sScriptEvent::Lifecycle:
        // These calls do not look at m_active or m_background as the window events do, so the
        // script itself has to keep the steps in a sensible order.
        switch (event.lifecycle) {
        case sScriptEvent::Resign:
            applicationWillResignActive();
            break;
        case sScriptEvent::Background:
            applicationDidEnterBackground();
            break;
        case sScriptEvent::Foreground:
            applicationWillEnterForeground();
            break;
        case sScriptEvent::Active:
            applicationDidBecomeActive();
            break;
        }
        break;
    case sScriptEvent::Screenshot:
        // This just queues the request: the picture is taken from the next frame presented, and
        // finish() reports the requests that got none.
        if (view)
            view->requestScreenshot(event.text);
        break;
    case sScriptEvent::Quit:
        if (cRunLoop* loop = cRunLoop::current())
            loop->requestQuit("script quit");
        break;
    case sScriptEvent::Mission:
        scriptMissionNotify(event.world, event.mission);
        break;
    case sScriptEvent::Clock:
        if (cRunLoop* loop = cRunLoop::current()) {
            loop->moveWallClock(event.clockMicros);
            // The log shows whole seconds, cut off: a move of 1500000 microseconds is logged as 1
            // s.
            Platform::log("(II) script: the wall clock moves by %lld s",
                          static_cast<long long>(event.clockMicros / 1000000));
        }
        break;
    case sScriptEvent::Wait:
        // Held by the script itself.
        break;
    }
}

void cOSAppController::pumpEvents(int frame)
{
    cRunLoop* loop = cRunLoop::current();
    cGLView* view = m_view_controller ? m_view_controller->getView() : nullptr;
    // Done before the polling below, so a press and release that arrive together in this call are
    // still down for this frame and end in the next call.
    if (view) {
        view->endHeldTouches();
        view->updateWheel(Platform::getClockMilliseconds());
    }
    if (m_window && m_window->sdl()) {
        const Uint32 windowId = SDL_GetWindowID(m_window->sdl());
        SDL_Event event;
        while (SDL_PollEvent(&event)) {
            switch (event.type) {
            case SDL_QUIT:
                if (loop)
                    loop->requestQuit("window closed");
                break;
            case SDL_WINDOWEVENT:
                // Events of other windows must not change this application's state.
                if (event.window.windowID != windowId)
                    break;
                switch (event.window.event) {
                case SDL_WINDOWEVENT_CLOSE:
                    if (loop)
                        loop->requestQuit("window closed");
                    break;
                case SDL_WINDOWEVENT_FOCUS_LOST:
                    // Minimising can report a lost focus as well as the minimising itself. The
                    // flags let each lifecycle step run once, whichever event comes first.
                    if (m_active)
                        applicationWillResignActive();
                    break;
                case SDL_WINDOWEVENT_FOCUS_GAINED:
                    // Focus gained while in the background is passed over: the restore event has
                    // to bring the application to the foreground first.
                    if (!m_active && !m_background)
                        applicationDidBecomeActive();
                    break;
                case SDL_WINDOWEVENT_MINIMIZED:
                    if (m_active)
                        applicationWillResignActive();
                    if (!m_background)
                        applicationDidEnterBackground();
                    break;
                case SDL_WINDOWEVENT_RESTORED:
                    // Foreground comes before active, the reverse of minimising. SDL also sends
                    // this event when a maximised window returns to its normal size; both flags
                    // then show a running application and nothing happens.
                    if (m_background)
                        applicationWillEnterForeground();
                    if (!m_active)
                        applicationDidBecomeActive();
                    break;
                case SDL_WINDOWEVENT_SIZE_CHANGED:
                    if (view)
                        view->layoutSubviews();
                    break;
                default:
                    break;
                }
                break;
            case SDL_MOUSEBUTTONDOWN:
            case SDL_MOUSEBUTTONUP:
            case SDL_MOUSEMOTION:
            case SDL_FINGERDOWN:
            case SDL_FINGERUP:
            case SDL_FINGERMOTION:
            case SDL_MOUSEWHEEL:
                if (view)
                    view->handleSDLEvent(event);
                break;
            // A character key brings a key event and a text event. handleKey() acts on a few
            // control keys and typeText() takes the characters, so nothing is entered twice.
            case SDL_KEYDOWN:
                handleKey(event.key.keysym.sym, event.key.repeat != 0);
                break;
            case SDL_TEXTINPUT:
                typeText(event.text.text);
                break;
            case SDL_APP_LOWMEMORY:
                applicationDidReceiveMemoryWarning();
                break;
            default:
                break;
            }
        }
    }
    // Script events follow the window's events of the same tick and also run headless, where
    // nothing was polled.
    if (m_script) {
        for (const sScriptEvent& event : m_script->take(frame))
            handleScriptEvent(event);
        // Kept outside the loop because it can destroy the script whose events are being handled.
        waitLimitStep();
    }
    for (const Platform::sLocalNotification& notification : Platform::takeDueLocalNotifications())
        didReceiveLocalNotification(notification);
}

// Ends the run when the script waits longer than waitLimit seconds. The first waiting tick just
// notes the time: with a limit of 10, a wait first seen at second 5 fails on the first tick after
// second 15.
void cOSAppController::waitLimitStep()
{
    const bool waiting = m_script && m_script->isWaiting();
    if (!waiting) {
        m_scriptWaiting = false;
        return;
    }
    // The steady clock measures real time, so neither a fixed time step nor a script that moves
    // the wall clock changes the limit.
    const auto now = std::chrono::steady_clock::now();
    if (!m_scriptWaiting) {
        m_scriptWaiting = true;
        m_waitStart = now;
        return;
    }
    if (std::chrono::duration<double>(now - m_waitStart).count() <= m_options.waitLimit)
        return;
    // Logged before the reset, while the script still holds the text.
    Platform::log("(EE) script: waited for '%s'", m_script->waitText().c_str());
    // A code of its own, distinct from the 1 of a failed start. finish() keeps it even if the
    // screenshot then cannot be written.
    m_exitCode = 3;
    m_script.reset();
    if (m_scriptLogSink >= 0)
        Platform::removeLogSink(m_scriptLogSink);
    m_scriptLogSink = -1;
    m_scriptWaiting = false;
    // Goes through the quit handler that launch() installed, which asks the run loop to stop.
    Platform::requestQuit();
}

// Takes the application to its end from whatever state it is in, leaving out the steps already
// taken. A running one resigns, enters the background and terminates; a minimised one just
// terminates.
void cOSAppController::quitSequence()
{
    if (m_terminated)
        return;
    if (m_active)
        applicationWillResignActive();
    if (!m_background)
        applicationDidEnterBackground();
    applicationWillTerminate();
}

// ---- the application loop ----------------------------------------------------------

cApplication::cApplication(Engine::cEngine& engine, sShellOptions options)
    : m_engine(engine), m_options(std::move(options))
{
}

cApplication::~cApplication()
{
    // The alert presenter holds the raw SDL window and the quit handler the raw run loop, so both
    // are removed before the controller and the loop are destroyed.
    if (m_handlersInstalled) {
        Platform::setAlertPresenter(nullptr);
        Platform::setPasteboardHandler(nullptr);
    }
    if (m_quitHandlerInstalled)
        Platform::setQuitHandler(nullptr);
    // The controller owns the window and destroys it through SDL, so it goes before SDL_Quit().
    m_app.reset();
    m_loop.reset();
    if (m_sdlStarted)
        SDL_Quit();
}

bool cApplication::launch()
{
    // Before anything slow starts: a SIGTERM during the launch also runs the quit sequence.
    cRunLoop::installSignalHandlers();
    if (!m_options.headless) {
        // The shell handles SIGINT and SIGTERM itself (the quit sequence);
        // on X11 the GL ES context goes through EGL.
        SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
        SDL_SetHint(SDL_HINT_VIDEO_X11_FORCE_EGL, "1");
        // A missing display is no error: the run goes on headless. The mode must be settled here
        // because the controller below gets its own copy of m_options.
        if (SDL_Init(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0) {
            Platform::log("(WW) no window (%s): running headless", SDL_GetError());
            m_options.headless = true;
            Platform::setHeadless(true);
        } else if (!usableVideoDriver()) {
            // SDL fell back to a driver without a screen: nobody would see the window.
            Platform::log("(WW) no usable display (%s): running headless", displayNames().c_str());
            // Shut down here because m_sdlStarted stays false, and the destructor then leaves SDL
            // alone.
            SDL_Quit();
            m_options.headless = true;
            Platform::setHeadless(true);
        } else {
            m_sdlStarted = true;
            // SDL can start with text input already on; it is turned off so that text events come
            // while keyboardOn() has asked for them.
            SDL_StopTextInput();
        }
    }

    cRunLoop::sOptions loopOptions;
    loopOptions.paced = m_options.paced;
    loopOptions.fixedDt = m_options.fixedDt;
    loopOptions.frames = m_options.frames;
    loopOptions.wallClockSet = m_options.wallClockSet;
    loopOptions.wallClockMicros = m_options.wallClockMicros;
    m_loop = std::make_unique<cRunLoop>(loopOptions);
    // A factory in the options can supply a controller of another class; otherwise the standard
    // one is built.
    m_app = m_options.controllerFactory ? m_options.controllerFactory(m_engine, m_options)
                                        : std::make_unique<cOSAppController>(m_engine, m_options);

    if (!m_options.script.empty()) {
        auto script = std::make_unique<cInputScript>();
        // Loaded before the window is made, so a script that cannot be read ends the launch
        // without one appearing.
        if (!script->load(m_options.script))
            return false;
        // Set before the launch below, so that the script's log sink already receives the lines
        // logged during it.
        m_app->setScript(std::move(script));
    }

    if (!m_app->didFinishLaunchingWithOptions())
        return false;

    // Headless there is no window to attach a message box to, and the platform's own handling
    // stays in place.
    if (SDL_Window* window = m_app->window()->sdl()) {
        Platform::setAlertPresenter([window](const Platform::sAlert& alert) {
            SDL_ShowSimpleMessageBox(SDL_MESSAGEBOX_WARNING, alert.title.c_str(), alert.message.c_str(), window);
        });
        Platform::setPasteboardHandler([](const Engine::cString& text) { SDL_SetClipboardText(text.c_str()); });
        m_handlersInstalled = true;
    }
    // Which frame will be the last is not known in advance, so the view keeps each one it presents
    // and finish() writes the one left.
    if (!m_options.screenshot.empty())
        m_app->viewController()->getView()->setKeepLastFrame(true);

    cRunLoop* loop = m_loop.get();
    // The raw pointers captured here and below belong to this object; its destructor removes the
    // quit handler before it frees the loop.
    Platform::setQuitHandler([loop] { loop->requestQuit("quit requested"); });
    m_quitHandlerInstalled = true;
    cOSAppController* app = m_app.get();
    m_loop->setEventPump([app](int frame) { app->pumpEvents(frame); });
    // Comes last because it starts the processing, which can already ask for a quit. A failed
    // start does not make launch() false: the loop is told to stop and the exit code carries the
    // failure.
    m_app->applicationDidBecomeActive();
    return true;
}

int cApplication::finish()
{
    if (!m_app)
        return 1;
    // The pictures are dealt with before quitSequence(), which shuts the engine down.
    if (cOSViewController* controller = m_app->viewController()) {
        for (const std::string& path : controller->getView()->dropPendingScreenshots())
            Platform::log("(WW) screenshot %s: no frame was drawn after it was asked for", path.c_str());
        // A failed write turns a successful run into exit code 1, while an earlier code such as 3
        // is kept.
        if (!m_options.screenshot.empty() && !controller->getView()->writeLastFrame(m_options.screenshot) &&
            m_app->exitCode() == 0)
            m_app->setExitCode(1);
    }
    m_app->quitSequence();
    return m_app->exitCode();
}

namespace {

// Holds the application beyond the return of runApplication(), until releaseApplication() or the
// next run destroys it. It starts out empty.
std::unique_ptr<cApplication>& keptApplication()
{
    static std::unique_ptr<cApplication> application;
    return application;
}

} // namespace

int runApplication(Engine::cEngine& engine, const sShellOptions& options)
{
    // Released first: the assignment alone would build the new application while the old one still
    // held its window and handlers.
    releaseApplication();
    keptApplication() = std::make_unique<cApplication>(engine, options);
    cApplication& application = *keptApplication();
    // A failed launch skips finish(), whose quit sequence belongs to an application that was
    // started.
    if (!application.launch())
        return 1;
    application.run();
    return application.finish();
}

void releaseApplication()
{
    // Does nothing when no application is kept, so it may be called before the first run or twice
    // in a row.
    keptApplication().reset();
}
