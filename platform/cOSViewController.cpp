/*
 * Builds the rendering context and view for the application window, links them into the engine,
 * and drives the game frame by frame from the run loop's display link. Initialisation must succeed
 * before processing is started, because starting reaches the engine through the application
 * controller stored there. The first start also brings up the engine's services; later starts and
 * stops only add or remove the display link and switch the pause state. Each unpaused tick then
 * updates and renders the game, presents the view and services the text field.
 */
#include "cOSViewController.h"

#include "EngineLinux/cEngine.h"
#include "Platform.h"
#include "RunLoop.h"
#include "cInAppPurchase.h"
#include "cOSAppController.h"
#include "helpers/cBannerStandIn.h"
#include "helpers/cInterstitialStandIn.h"
#include "iLogic.h"

// Cleared by startProcessing and set by stopProcessing; workProcessing tests it first, so a tick
// that arrives while it is set does nothing at all.
bool g_engine_paused = false;

// ---- cOSViewController ------------------------------------------------------------

cOSViewController::cOSViewController() = default;

cOSViewController::~cOSViewController()
{
    // The program entry deletes the engine before the shell; a live engine
    // forgets the links to this controller and its view.
    if (m_app_controller && Engine::iEngine::m_this == &m_app_controller->engine()) {
        Engine::cEngine& engine = m_app_controller->engine();
        // The engine holds plain pointers, so each is cleared only if it still points here; a link
        // since moved to another view or controller is left alone.
        if (engine.m_glView == m_view.get())
            engine.m_glView = nullptr;
        if (engine.m_viewController == this)
            engine.m_viewController = nullptr;
        if (m_banner)
            engine.m_bannersEnabled = false;
    }
    // The context reference is dropped last, so the context still exists while the view is
    // destroyed.
    m_mopub_interstitial.reset();
    m_banner.reset();
    m_view.reset();
    m_gl_context.reset();
}

bool cOSViewController::initWithAppController(cOSAppController& appController)
{
    m_inited = false;
    m_processing = false;
    m_app_controller = &appController;
    m_window = appController.window();
    m_screen_frame[0] = m_screen_frame[1] = 0;
    m_screen_frame[2] = m_window ? static_cast<float>(m_window->width()) : 0.0f;
    m_screen_frame[3] = m_window ? static_cast<float>(m_window->height()) : 0.0f;

    // An OpenGL ES 1 context for the window (a pbuffer of its size headless).
    std::string error;
    const sShellOptions& options = appController.options();
    // A supplied factory takes precedence over both built-in contexts, even headless. Every branch
    // leaves m_gl_context null on failure, so the single check below covers them all, including a
    // missing window, where error stays empty.
    if (options.contextFactory) {
        if (m_window)
            m_gl_context = options.contextFactory(*m_window, error);
    } else if (m_window && !m_window->isHeadless()) {
        auto context = std::make_shared<cSDLGLContext>();
        if (context->create(m_window->sdl(), error))
            m_gl_context = std::move(context);
    } else if (m_window) {
        auto context = std::make_shared<cHeadlessGLContext>();
        if (context->create(m_window->width(), m_window->height(), error))
            m_gl_context = std::move(context);
    }
    if (!m_gl_context) {
        Platform::log("(EE) cannot create the OpenGL ES 1.1 context: %s", error.empty() ? "no window" : error.c_str());
        return false;
    }

    m_view = std::make_unique<cGLView>(m_screen_frame[2], m_screen_frame[3]);
    m_view->setContext(m_gl_context);
    if (m_window && !m_window->isHeadless()) {
        int pixels = 0, unused = 0;
        m_gl_context->getDrawableSize(pixels, unused);
        // Scale is drawable pixels per window point: a 1024-point window with a 2048-pixel
        // drawable gives 2. The test avoids dividing by a zero width.
        if (m_screen_frame[2] > 0 && pixels > 0)
            m_view->setScale(static_cast<float>(pixels) / m_screen_frame[2]);
    }
    m_view->setFramebuffer();

    initedNotify();
    initBanner();

    Engine::cEngine& engine = appController.engine();
    engine.m_glView = m_view.get();
    engine.m_viewController = this;

    m_mopub_interstitial = std::make_unique<Engine::cInterstitialStandIn>();
    // Kept only when there is an interstitial to offer; otherwise the null pointer turns the load
    // and show calls into no-ops.
    if (!m_mopub_interstitial->hasInterstitial())
        m_mopub_interstitial.reset();
    return true;
}

void cOSViewController::startProcessing()
{
    if (m_processing)
        return;
    Engine::cEngine& engine = m_app_controller->engine();
    // m_inited is set only after firstStart succeeds, so services are built once across stops and
    // resumes. A failure is remembered in m_startFailed, and later calls return without trying
    // again.
    if (!m_inited) {
        if (m_startFailed)
            return;
        // Services, then the initialise callback. A service that cannot be
        // built stops start-up (the fatal-error alert is up): no frames.
        if (!Engine::firstStart(engine)) {
            m_startFailed = true;
            return;
        }
        m_inited = true;
    }
    startProcessingNotify();
    if (Engine::iLogic::m_this)
        Engine::iLogic::m_this->setPause(false);
    g_engine_paused = false;
    m_processing = true;
}

void cOSViewController::stopProcessing()
{
    if (!m_processing)
        return;
    stopProcessingNotify();
    g_engine_paused = true;
    if (Engine::iLogic::m_this)
        Engine::iLogic::m_this->setPause(true);
    m_processing = false;
}

void cOSViewController::process()
{
    if (m_app_controller)
        m_app_controller->textFieldProcess();
}

void cOSViewController::initBanner()
{
    m_banner = std::make_unique<Engine::cBannerStandIn>();
    if (!m_banner->isEnabled()) {
        m_banner.reset();
        return;
    }
    // Set only when the banner is kept, which is why the destructor clears it under the same
    // condition.
    m_app_controller->engine().m_bannersEnabled = true;
}

void cOSViewController::startBanner()
{
    if (m_banner)
        m_banner->startBanner();
}

void cOSViewController::stopBanner()
{
    if (m_banner)
        m_banner->stopBanner();
}

void cOSViewController::loadMopubInterstitial()
{
    if (m_mopub_interstitial)
        m_mopub_interstitial->loadMopubInterstitial();
}

void cOSViewController::showMopubInterstitial()
{
    if (m_mopub_interstitial)
        m_mopub_interstitial->showMopubInterstitial();
}

void cOSViewController::showInternalBrowser(const Engine::cString& url)
{
    Platform::openURL(url);
}

// ---- cOSv3ViewController ----------------------------------------------------------

cOSv3ViewController::~cOSv3ViewController()
{
    // The display link's callback captures this object, so it has to be removed before the object
    // goes away.
    stopProcessingNotify();
}

void cOSv3ViewController::initedNotify()
{
    m_interval = 1;
    m_animating = false;
}

void cOSv3ViewController::startProcessingNotify()
{
    // m_animating keeps repeated starts from adding a second link.
    if (m_animating)
        return;
    cRunLoop* loop = cRunLoop::current();
    if (!loop) {
        Platform::log("(EE) no run loop for the display link");
        return;
    }
    loop->addDisplayLink([this] { workProcessing(); });
    m_animating = true;
}

void cOSv3ViewController::stopProcessingNotify()
{
    if (!m_animating)
        return;
    if (cRunLoop* loop = cRunLoop::current())
        loop->removeDisplayLink();
    m_animating = false;
}

void cOSv3ViewController::workProcessing()
{
    if (g_engine_paused)
        return;
    // Without a current context the whole frame is skipped, game update included, but process()
    // below still runs so text entry keeps being serviced.
    if (!m_gl_context || !m_gl_context->makeCurrent()) {
        Platform::log("Can not set current context (drawView).");
    } else {
        if (Engine::iLogic::m_this)
            Engine::iLogic::m_this->update();
        m_view->setFramebuffer();
        if (Engine::iLogic::m_this)
            Engine::iLogic::m_this->render();
        if (g_in_app_purchase)
            g_in_app_purchase->update();
        Engine::cEngine& engine = m_app_controller->engine();
        // The hook runs after rendering and before presenting, while the context is still current
        // and the frame is complete.
        if (engine.m_frameHook)
            engine.m_frameHook(engine.m_frameHookData);
        m_view->presentFramebuffer();
    }
    process();
}
