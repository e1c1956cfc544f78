/*
 * Builds and runs the main menu screen. Once the base loader's loadStep() returns nonzero,
 * loadStep() creates the layers, buttons and pages and sends the message request; update() then
 * gives input to one open dialog or page, or else to the buttons, and returns the screen to change
 * to. The server's answer opens a message box and credits its stars at once, while m_giftText
 * keeps what the notices will tell when the box closes. draw() paints from back to front and also
 * times early frames to set g_performanceClass, which the constructor prefers to read from the
 * settings.
 */
#include "cMainMenu.h"

#include "shell/GameHelpers.h"
#include "Conversions.h"
#include "Platform.h"
#include "shell/cApp.h"
#include "cCredits.h"
#include "state/cGameState.h"
#include "cMessageBox.h"
#include "notifications/cNotification.h"
#include "iSettings.h"
#include "iXML.h"
#include "logic/cSettings.h"
#include "social/cSocialButtons.h"
#include "social/cTournament.h"
#include "cDailyRewardDialog.h"
#include "store/cDailyRewardManager.h"
#include "store/cTextNotificationControl.h"
#include "system/XmlChild.h"
#include "system/particles/cBackground.h"
#include "system/dialogs/cDialog.h"
#include "system/particles/cExplodingManager.h"
#include "system/cXmlHolder.h"
#include "system/drawing/gfxFont.h"
#include "system/drawing/gfxSprite.h"
#include "system/buttons/guiButtonEx.h"
#include "system/widgets/guiImage.h"
#include "system/widgets/guiManager.h"

#include <openssl/evp.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <climits>
#include <cstdlib>

int g_performanceClass = 1;

namespace {

const char* performanceName(int value)
{
    switch (value) {
    case 0: return "PERFOMANCE_LOW";
    case 1: return "PERFOMANCE_NORMAL";
    case 2: return "PERFOMANCE_MAX";
    // Reached when the settings hold a number above 2, since the constructor takes over whatever
    // value is not negative.
    default: return "PERFOMANCE_UNKNOWN!";
    }
}

// A whole decimal int32 (an optional sign, then digits only), else 0.
int32_t parseAmount(const std::string& text)
{
    if (text.empty())
        return 0;
    // Skips one leading sign; a text that is only a sign then has no digits left and gives 0.
    size_t at = text[0] == '-' || text[0] == '+' ? 1 : 0;
    if (at == text.size())
        return 0;
    for (size_t i = at; i < text.size(); ++i)
        if (text[i] < '0' || text[i] > '9')
            return 0;
    // strtoll sets errno on overflow but does not clear it on success, so a stale ERANGE would
    // turn a good amount into 0. The digit check above already keeps out the leading blanks and
    // trailing text that strtoll would accept.
    errno = 0;
    const long long value = std::strtoll(text.c_str(), nullptr, 10);
    // "2147483647" passes, "2147483648" gives 0: a value that does not fit is dropped, not
    // clamped.
    if (errno == ERANGE || value > INT32_MAX || value < INT32_MIN)
        return 0;
    return static_cast<int32_t>(value);
}

// Two lowercase digits per digest byte, high half first, so byte 0x3f becomes "3f" and the 32
// bytes give 64 characters. A failed digest gives an empty string.
std::string sha256Hex(const std::string& data)
{
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    if (EVP_Digest(data.data(), data.size(), digest, &length, EVP_sha256(), nullptr) != 1)
        return std::string();
    static const char* const kHex = "0123456789abcdef";
    std::string out;
    for (unsigned int i = 0; i < length; ++i) {
        out.push_back(kHex[digest[i] >> 4]);
        out.push_back(kHex[digest[i] & 15]);
    }
    return out;
}

// http is allowed to this machine only (tests); anything else must be https.
bool acceptableMessageUrl(const std::string& url)
{
    if (url.compare(0, 8, "https://") == 0)
        return url.size() > 8;
    const std::string local = "http://127.0.0.1";
    // The character after the address must end the host part. Without this check a longer host
    // name that merely starts with the same digits would match too.
    return url.compare(0, local.size(), local) == 0 &&
           (url.size() == local.size() || url[local.size()] == ':' || url[local.size()] == '/');
}

} // namespace

cMainMenu::cMainMenu()
{
    int performance = -1;
    // A missing settings object or a failed read leaves -1, which means that the class is still to
    // be measured.
    if (Engine::iSettings* settings = Engine::iSettings::m_this)
        if (!settings->getInt(Engine::cString("device"), Engine::cString("performance"), performance))
            performance = -1;
    if (performance >= 0) {
        g_performanceClass = performance;
        // A negative counter makes measurePerformance() return at once, so a stored class is not
        // measured again.
        m_frameCounter = -1;
        Platform::log("%s", performanceName(performance));
    }
    m_dailyReward = std::make_unique<cDailyRewardManager>();
}

// Defined here because the header only forward-declares most of the types its unique_ptr members
// own, and deleting them needs the complete types.
cMainMenu::~cMainMenu() = default;

void cMainMenu::precache()
{
    // Progress is hidden only on a system above 3.2 with a class of at least 1; a device rated 0
    // shows it on any system. The constructor has already read a stored class by now.
    setShowProgress(!(Platform::getOSVersion() > 3.2f && g_performanceClass > 0));
    const char* files[] = {kFileName, "mainmenu/awards.xml", "mainmenu/credits.xml"};
    precacheFiles(files, 3);
}

void cMainMenu::release()
{
    cResourceLoader::release();
    m_credits.reset();
    m_widgets.reset();
    m_logo.reset();
    m_logoText.reset();
    m_logoText2.reset();
    m_backLayer.reset();
    m_topLayer.reset();
    m_background.reset();
    m_moregames.reset();
    m_achievements.reset();
    m_transport.reset();
    // Only the constructor creates this manager, so loadStep() has to test it for null after a
    // release.
    m_dailyReward.reset();
    m_dailyRewardDialog.reset();
}

std::string cMainMenu::messageUrl()
{
    const Platform::cPlistValue& config = Platform::getBundlePropertyList("config");
    const std::string url = config["MessageServerURL"].asString().c_str();
    // A configured URL takes precedence over the host. If it is refused the result is empty, with
    // no fall back to MessageServerHost.
    if (!url.empty()) {
        if (acceptableMessageUrl(url))
            return url;
        Platform::log("(WW) cMainMenu: MessageServerURL %s refused: https, or http to 127.0.0.1 only", url.c_str());
        return std::string();
    }
    const std::string host = config["MessageServerHost"].asString().c_str();
    if (host.empty())
        return std::string();
    // Colons and slashes are refused as well, because the scheme, port and path are added below.
    // The cast matters: isalnum is undefined for a negative char.
    for (char c : host)
        if (!(std::isalnum(static_cast<unsigned char>(c)) || c == '.' || c == '-')) {
            Platform::log("(WW) cMainMenu: MessageServerHost %s is not a host name", host.c_str());
            return std::string();
        }
    return "https://" + host + ":8080/get_messages";
}

void cMainMenu::sendMessageRequest()
{
    // Created before the URL is checked, so loadStep() sees a transport and does not try again
    // even when no server is configured.
    m_transport = Engine::createHttpTransport();
    const std::string url = messageUrl();
    if (url.empty())
        return;
    // Held in locals because postForm() takes raw character pointers, which must stay valid during
    // the call.
    const std::string deviceId = Platform::getDeviceId().c_str();
    const std::string appId = Platform::getBundleId().c_str();
    const std::string locale = Platform::getPreferredLanguage().c_str();
    m_transport->postForm(
        Engine::cString(url.c_str()), 0,
        [this](const int&, const Engine::HttpBody& body, void*) { onMessageAnswer(body); }, this, "device_id",
        deviceId.c_str(), "app_id", appId.c_str(), "locale", locale.c_str(), nullptr, nullptr);
}

// Fills m_widgets from the layout. An optional button is left out when its tag is missing, while
// the others are constructed regardless. The ids given here are the ones update() passes from
// processInput() to onButton().
void cMainMenu::buildButtons(const Engine::iXML* document)
{
    struct sEntry {
        const char* tag;
        int id;
        bool optional;
    };
    // The order in which they are added.
    static const sEntry kButtons[] = {{"btnmoregames", BTN_MOREGAMES, true}, {"btncredits", BTN_CREDITS, true},
                                      {"btnoptions", BTN_OPTIONS, false},     {"btnplay", BTN_PLAY, false},
                                      {"btnsurvival", BTN_SURVIVAL, false},   {"btnachievements", BTN_ACHIEVEMENTS, false},
                                      {"btnsubscribe", BTN_SUBSCRIBE, false}};
    for (const sEntry& entry : kButtons) {
        if (entry.optional && !childOf(document, entry.tag))
            continue;
        if (entry.id == BTN_SUBSCRIBE)
            m_widgets->addObject(new cMailButton(entry.id, document, entry.tag, 1));
        else
            m_widgets->addObject(new guiButtonEx(entry.id, document, entry.tag));
    }
}

int cMainMenu::loadStep()
{
    const int result = cResourceLoader::loadStep();
    // The base step has already run at this point; without a game state the menu is not built and
    // the caller gets 0.
    if (!cApp::m_gameState)
        return 0;
    if (result == 0)
        return result;
    if (cGameState::isProfileEmpty())
        cApp::m_gameState->resetProfile();
    m_backLayer = std::make_unique<cBackground>();
    m_topLayer = std::make_unique<cBackground>();
    m_widgets = std::make_unique<guiManager>();
    // Sends one request per transport: a second build without release() in between keeps the
    // existing one.
    if (!m_transport)
        sendMessageRequest();
    const cXmlHolder document{Engine::cString(kFileName)};
    // Without the layout the logo, background and buttons stay unset, isBuilt() remains false, and
    // draw() relies on its null checks. The pages below are created all the same.
    if (document) {
        m_backLayer->load(document.get(), Engine::cVector2(0, 0), 0);
        if (const Engine::iXML* music = childOf(document.get(), "music")) {
            const Engine::cString path(music->getAttribute("path"));
            cApp::m_menuMusic = path;
            cApp::playMusic(path.c_str());
        }
        if (const Engine::iXML* top = childOf(document.get(), "particlesontop"))
            m_topLayer->load(top, Engine::cVector2(0, 0), 0);
        m_logo = std::make_unique<gfxSprite>(document.get(), "logo");
        m_logoText = std::make_unique<gfxSprite>(document.get(), "logo_text");
        if (childOf(document.get(), "logo_text2"))
            m_logoText2 = std::make_unique<gfxFont>(document.get(), "logo_text2");
        m_background = std::make_unique<guiImage>(0, document.get(), "background");
        buildButtons(document.get());
    }
    m_credits = std::make_unique<cCredits>();
    m_moregames = std::make_unique<cMoregames>();
    // Without a pack list there is nothing to collect and no dialog.
    if (m_dailyReward && m_dailyReward->isRewardReady() && m_dailyReward->packCount() > 0) {
        // Kept in a local of the concrete type first, since setOnCollect() is not part of cDialog,
        // the type of the member.
        auto dialog = std::make_unique<cDailyRewardDialog>(m_dailyReward.get());
        dialog->setOnCollect(onDailyRewardCollected, this);
        m_dailyRewardDialog = std::move(dialog);
        m_dailyRewardDialog->show(true);
        cApp::hideBanner();
    } else {
        // With a reward pending this interstitial is put off until onDailyRewardCollected().
        cApp::showInterstitial("MainMenu", true);
    }
    cGameState::addInt("session_count", 1);
    Platform::log("(II) main menu: session %d", cGameState::getInt("session_count", 0));
    return result;
}

void cMainMenu::onDailyRewardCollected(void* menu)
{
    // The pointer must be the cMainMenu* that loadStep() registered, as a void* carries no type to
    // check.
    auto* self = static_cast<cMainMenu*>(menu);
    if (self && self->m_dailyReward)
        self->m_dailyReward->collect();
    cApp::showInterstitial("MainMenu", true);
}

bool cMainMenu::pageShown() const
{
    // Tells draw() to leave out both particle layers. The message box and the daily reward dialog
    // do not count, so the layers go on behind them.
    return (m_credits && m_credits->isShown()) || m_achievements || (m_moregames && m_moregames->m_shown);
}

int cMainMenu::update(float dt)
{
    // The transport and particles run before the checks below, which return early, so an open
    // dialog does not hold them up.
    if (m_transport)
        m_transport->update();
    if (cApp::m_particles)
        cApp::m_particles->update(dt);
    // Only the first open item in this chain gets input. Each branch returns 0 even in the frame
    // that closes it, so the same press cannot also reach a button underneath.
    if (m_dailyRewardDialog) {
        if (m_dailyRewardDialog->processInput(dt))
            m_dailyRewardDialog.reset();
        return 0;
    }
    if (m_credits && m_credits->isShown()) {
        if (m_credits->processInput(dt))
            m_credits->show(false);
        return 0;
    }
    if (m_messageBox) {
        if (m_messageBox->processInput(dt)) {
            m_messageBox.reset();
            cNotification* notification = cApp::getNotification();
            // One notice per positive "S" item: "50S;20S" gives two, for 50 and 20. The stars
            // themselves were credited in onMessageAnswer(), so nothing is added here.
            for (const sGiftItem& item : parseGift(m_giftText))
                if (item.type == 'S' && item.amount > 0 && notification)
                    notification->show(kGiftNotificationKind, std::make_shared<cTextNotificationControl>(item.amount));
            m_giftText.clear();
        }
        return 0;
    }
    if (m_moregames && m_moregames->m_shown) {
        if (m_moregames->update(dt) == 1)
            m_moregames->m_shown = false;
        return 0;
    }
    if (m_achievements) {
        if (m_achievements->processInput(dt))
            m_achievements.reset();
        return 0;
    }
    if (!m_widgets)
        return 0;
    // Reached only with no dialog or page open; the result is the screen code described at the
    // declaration.
    return onButton(m_widgets->processInput(dt));
}

int cMainMenu::onButton(int id)
{
    switch (id) {
    case BTN_CREDITS:
        reportEvent("tap_about_in_mainmenu");
        if (m_credits)
            m_credits->show(true);
        return 0;
    case BTN_OPTIONS:
        reportEvent("tap_options_in_mainmenu");
        return 1;
    case BTN_PLAY:
        reportEvent("tap_play_in_mainmenu");
        return 2;
    case BTN_SURVIVAL:
        // The tournament needs the network: without it the menu stays and a notice is shown if the
        // tournament handler exists.
        if (isNetworkReachable()) {
            reportEvent("tap_tournament_in_mainmenu");
            return 3;
        }
        if (cApp::m_tournamentEvents)
            cApp::m_tournamentEvents->showNetworkUnavailable();
        return 0;
    case BTN_SUBSCRIBE:
        cApp::hideBanner();
        reportEvent("tap_subscribe_in_mainmenu");
        return 0;
    case BTN_ACHIEVEMENTS:
        reportEvent("tap_achievements_in_mainmenu");
        cApp::hideBanner();
        // Made anew on each opening and destroyed by update() on closing, unlike the credits and
        // more-games pages, which exist from loadStep() on and are only shown or hidden.
        m_achievements = std::make_unique<cAchievements>();
        m_achievements->show(true);
        return 0;
    case BTN_MOREGAMES:
        reportEvent("tap_moregames_in_mainmenu");
        cApp::showBanner();
        if (m_moregames)
            m_moregames->m_shown = true;
        return 0;
    default:
        return 0;
    }
}

// Cuts the text at each ";" and takes the last character as the type and the rest as the amount.
// "50S;;10X" gives 50 'S' and 10 'X'; a lone "S" gives amount 0. The last item needs no ";" after
// it.
std::vector<cMainMenu::sGiftItem> cMainMenu::parseGift(const std::string& gift)
{
    std::vector<sGiftItem> items;
    size_t start = 0;
    while (start < gift.size()) {
        size_t end = gift.find(';', start);
        if (end == std::string::npos)
            end = gift.size();
        const std::string item = gift.substr(start, end - start);
        start = end + 1;
        if (item.empty())
            continue;
        sGiftItem entry;
        entry.type = item.back();
        entry.amount = parseAmount(item.substr(0, item.size() - 1));
        items.push_back(entry);
    }
    return items;
}

int64_t cMainMenu::giftStars(const std::string& gift)
{
    // 64 bits because the sum can exceed what each item is limited to: two items of 2000000000
    // make 4000000000.
    int64_t stars = 0;
    for (const sGiftItem& item : parseGift(gift))
        if (item.type == 'S' && item.amount > 0)
            stars += item.amount;
    return stars;
}

void cMainMenu::onMessageAnswer(const Engine::HttpBody& body)
{
    cGameState* state = cApp::m_gameState;
    // Every early return up to the message box leaves the stars, the stored id and m_giftText
    // untouched.
    if (!state || !state->notifications())
        return;
    rapidjson::Document document;
    if (body.empty() || !Engine::parseJsonResponse(body, document) || !document.IsObject())
        return;
    const auto messages = document.FindMember("messages");
    if (messages == document.MemberEnd() || !messages->value.IsObject())
        return;
    const rapidjson::Value& entry = messages->value;
    const auto msg = entry.FindMember("msg");
    if (msg == entry.MemberEnd() || !msg->value.IsString())
        return;
    const std::string text(msg->value.GetString(), msg->value.GetStringLength());
    std::string gift;
    const auto giftMember = entry.FindMember("gift");
    if (giftMember != entry.MemberEnd() && giftMember->value.IsString())
        gift.assign(giftMember->value.GetString(), giftMember->value.GetStringLength());

    // Text alone is enough for a box; a missing or non-string gift counts as an empty list.
    m_messageBox = std::make_unique<cMessageBox>();
    m_messageBox->setText(Engine::cWString(Engine::cString(text.c_str())), 0);
    m_messageBox->show(true);

    // The same message comes with every load: its gift is credited once.
    std::string id;
    const auto idMember = document.FindMember("id");
    if (idMember != document.MemberEnd() && idMember->value.IsString())
        id.assign(idMember->value.GetString(), idMember->value.GetStringLength());
    // Without a server id the content serves as one. The zero byte separates text and gift, so
    // "ab" with "c" and "a" with "bc" hash differently. The same text with the same gift therefore
    // counts as the same message.
    if (id.empty()) {
        std::string hashed = text;
        hashed.push_back('\0');
        hashed += gift;
        id = "sha256:" + sha256Hex(hashed);
    }
    m_giftText = gift;
    int64_t stars = giftStars(gift);
    if (stars > 0 && id != cGameState::getString("message_gift_id", "")) {
        // The limit applies to the whole list, not to each item: "800S;700S" sums to 1500, credits
        // 1000 and later shows a single notice for 1000.
        if (stars > kMaxGiftStars) {
            Platform::log("(WW) cMainMenu: a message gift of %lld stars is cut to %d", static_cast<long long>(stars),
                          kMaxGiftStars);
            stars = kMaxGiftStars;
            // The notice tells what was credited.
            m_giftText = std::to_string(kMaxGiftStars) + "S";
        }
        // Added in 64 bits and then held at INT32_MAX, so a balance near the limit stops there and
        // does not wrap to a negative one.
        const int64_t balance = static_cast<int64_t>(state->getStars()) + stars;
        state->setStars(static_cast<int32_t>(std::min<int64_t>(balance, INT32_MAX)));
        // Recorded together with the credit and before save(), because this id is what stops the
        // next load from paying the same gift again.
        cGameState::setString("message_gift_id", id.c_str());
    } else if (stars > 0) {
        // Already credited: the box still shows, the notices do not come again.
        m_giftText.clear();
    }
    state->save();
}

// Called once per draw(), so the counter counts drawn frames. Frames 0 to 14 pass untimed, frame
// 15 starts the clock and frame 19 stops it.
void cMainMenu::measurePerformance()
{
    if (m_frameCounter < 0)
        return;
    // Microseconds in 32 bits wrap after about 71 minutes; the unsigned subtraction below still
    // gives the right span across one wrap.
    const uint32_t now = Platform::getClockMilliseconds() * 1000u;
    if (m_frameCounter == 15) {
        m_measureStart = now;
    } else if (m_frameCounter > 18) {
        m_measureEnd = now;
        const float seconds = static_cast<float>(m_measureEnd - m_measureStart) / 1000000.0f;
        // Four frames lie between the marks: 180 ms gives about 22 per second, class 1. A span of
        // zero counts as 1000 and so as class 2.
        const float fps = seconds > 0 ? static_cast<float>(m_frameCounter - 15) / seconds : 1000.0f;
        Platform::log("Perfomance:%.2f", static_cast<double>(fps));
        const int performance = fps < 20 ? 0 : fps < 25 ? 1 : 2;
        Platform::log("%s", performanceName(performance));
        g_performanceClass = performance;
        if (Engine::iSettings* settings = Engine::iSettings::m_this) {
            settings->setInt(Engine::cString("device"), Engine::cString("performance"), performance);
            if (auto* file = dynamic_cast<Engine::cSettings*>(settings))
                file->save();
        }
        // The increment below makes this -9, which is still negative, so the check at the top ends
        // all later calls.
        m_frameCounter = -10;
    }
    ++m_frameCounter;
}

// Later items cover earlier ones, so the order matters; the daily reward dialog comes last, as it
// is also first in line for input in update().
void cMainMenu::draw()
{
    measurePerformance();
    if (m_background)
        m_background->draw();
    const bool page = pageShown();
    if (!page && m_backLayer)
        m_backLayer->draw();
    if (m_logo)
        m_logo->draw();
    if (m_logoText)
        m_logoText->draw();
    if (m_logoText2)
        m_logoText2->draw();
    if (m_widgets)
        m_widgets->draw();
    if (!page && m_topLayer)
        m_topLayer->draw();
    if (m_credits)
        m_credits->draw();
    if (m_moregames)
        m_moregames->draw();
    if (m_achievements)
        m_achievements->draw();
    if (m_messageBox)
        m_messageBox->draw();
    if (m_dailyRewardDialog)
        m_dailyRewardDialog->draw();
}
