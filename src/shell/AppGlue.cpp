/*
 * Connects the game to the platform: version text, launch, notification and terminate handling,
 * URL checks against the configuration, the idle timer and mail. State lives in file-level
 * variables, so a reminder number or mail type set by one call is there for a later one.
 * composeMail reads a table, writes a file to the outbox, sets the modal pause and queues
 * mailComposeFinished, which lifts the pause and calls the registered callback. setMailPresenter
 * has to run before composeMail, or no mail is written.
 */
#include "AppGlue.h"

#include "Conversions.h"
#include "FileHelpers.h"
#include "cApp.h"
#include "state/cGameState.h"
#include "game/cGame.h"
#include "iStringManager.h"
#include "iXML.h"
#include "store/cStoreOverlays.h"
#include "system/XmlChild.h"
#include "system/cXmlHolder.h"

#include <cctype>
#include <cstdio>
#include <filesystem>
#include <fstream>

namespace {
MailResultCallback s_mailCallback = nullptr;
bool s_idleTimerEnabled = true;
std::function<void(bool)> s_idleTimerHandler;
int s_reminderRequest = -1;
bool s_mailPresenter = false;
int s_mailType = 0;
int s_outboxCount = 0;

// The localised "string" of the table's element; false when absent.
bool tableText(const Engine::iXML* table, const char* name, Engine::cWString& out)
{
    const Engine::iXML* element = childOf(table, name);
    // An empty text counts as absent, so a caller keeps the default it has set beforehand.
    if (!element || element->getAttribute("string").empty())
        return false;
    out = element->getAttribute("string");
    if (Engine::iStringManager* strings = Engine::iStringManager::m_this)
        out = strings->translate(out);
    return true;
}

std::string utf8(const Engine::cWString& text)
{
    return Engine::cString(text);
}

// Writes the composed message to a new file of the outbox.
void writeOutbox(const std::string& to, const std::string& subject, const std::string& body)
{
    namespace fs = std::filesystem;
    const fs::path folder = fs::path(Platform::getDocumentsPath().c_str()) / "outbox";
    std::error_code error;
    // Errors land in the code instead of being thrown; a folder that could not be made shows up as
    // a failed write below.
    fs::create_directories(folder, error);
    fs::path file;
    // The counter starts at 0 in each process, so numbers left by earlier runs are stepped over:
    // with mail-1.txt and mail-2.txt present, the first message becomes mail-3.txt. An error in
    // exists reads as "not there" and ends the loop.
    do {
        file = folder / ("mail-" + std::to_string(++s_outboxCount) + ".txt");
    } while (fs::exists(file, error));
    // The text goes to a ".tmp" name first, so the final name does not appear while the message is
    // still being composed. The inner block closes the stream before the rename.
    const fs::path temporary = file.string() + ".tmp";
    {
        std::ofstream out(temporary, std::ios::binary);
        out << "To: " << to << "\nSubject: " << subject << "\nContent-Type: text/html; charset=utf-8\n\n" << body
            << "\n";
        if (!out) {
            Platform::log("(EE) mail: the outbox could not be written");
            return;
        }
    }
    fs::rename(temporary, file, error);
    if (error)
        Platform::log("(EE) mail: the outbox could not be written");
    else
        Platform::log("(II) mail: composed into outbox/%s", file.filename().string().c_str());
}
} // namespace

std::string versionString()
{
    const Platform::cPlistValue& info = Platform::getBundlePropertyList("Info");
    return info["CFBundleVersion"].asString();
}

// checkAppVersion stores the form with "v", mailSignature uses the bare one.
void getAppVersion(std::string& out, int bare)
{
    out = versionString();
    if (bare != 1)
        out.insert(0, "v");
}

// ---- delegate handlers --------------------------------------------------------------

void applicationDidFinishLaunchingNotify()
{
    // The callback is set before the offer wall starts, so it is in place for the first points
    // that arrive.
    setTapjoyPointsCallback(cGameState::addStars);
    initTapjoy();
    setIdleTimerEnabled(true);
}

void didReceiveLocalNotificationNotify(const Platform::sLocalNotification* notification)
{
    Platform::log("application didReceiveLocalNotificationNotify :MainAppDelegate");
    if (!notification || Platform::getOSVersion() < 4.2f)
        return;
    if (notification->userInfo.empty()) {
        Platform::log("notification.userInfo is equal 'nullptr'");
        return;
    }
    // A missing "Id" gives an empty id, which fails the reminder test, is logged and still leads
    // to the cancellation below.
    const auto found = notification->userInfo.find(Engine::cString("Id"));
    const std::string id = found == notification->userInfo.end() ? std::string() : std::string(found->second);
    if (id != "r1") {
        // Only "cr_" followed by digits names a reminder.
        bool reminder = id.size() > 3 && id.compare(0, 3, "cr_") == 0 && id.size() <= 12;
        // The length limit of 12 leaves at most nine digits after the prefix, so stoi stays within
        // an int (999999999 at most). "cr_17" gives 17, while "cr_" alone is refused by the lower
        // limit.
        for (size_t i = 3; reminder && i < id.size(); ++i)
            reminder = std::isdigit(static_cast<unsigned char>(id[i])) != 0;
        if (reminder)
            s_reminderRequest = std::stoi(id.substr(3));
        else
            Platform::log("(WW) local notification: id '%.32s' is not a reminder", id.c_str());
    }
    Platform::cancelAllLocalNotifications();
}

void applicationWillTerminateNotify()
{
    if (cGame* game = cGame::get())
        game->storeHeroSlots();
    if (cApp::m_gameState)
        cApp::m_gameState->save();
}

void requestScriptedMission(uint32_t worldNumber, uint32_t mission)
{
    cApp::requestMission(static_cast<int>(worldNumber), static_cast<int>(mission));
}

int getReminderRequest()
{
    return s_reminderRequest;
}

void setReminderRequest(int request)
{
    s_reminderRequest = request;
}

// ---- probe ---------------------------------------------------------------------------

bool canOpenURL(const std::string& url)
{
    const size_t colon = url.find("://");
    if (colon == std::string::npos || colon == 0)
        return false;
    const std::string scheme = url.substr(0, colon);
    const Platform::cPlistValue& config = Platform::getBundlePropertyList("config");
    for (const Platform::cPlistValue& item : config["OpenableURLSchemes"].items())
        if (item.asString() == scheme)
            return true;
    return false;
}

bool isSiblingEditionInstalled()
{
    const Platform::cPlistValue& config = Platform::getBundlePropertyList("config");
    const std::string appId = config["FacebookAppId"].asString();
    for (const char* suffix : {"free://", "freehd://", "full://", "fullhd://"})
        if (canOpenURL("fb" + appId + suffix))
            return true;
    return false;
}

// ---- idle timer ----------------------------------------------------------------------

void setIdleTimerEnabled(bool enabled)
{
    if (enabled != s_idleTimerEnabled)
        Platform::log("(II) idle timer %s", enabled ? "on" : "off");
    // Only a change is logged, but the handler runs on every call, so it must cope with the same
    // value twice in a row.
    s_idleTimerEnabled = enabled;
    if (s_idleTimerHandler)
        s_idleTimerHandler(enabled);
}

bool isIdleTimerEnabled()
{
    return s_idleTimerEnabled;
}

void setIdleTimerHandler(std::function<void(bool)> handler)
{
    // The handler is not told the current state here; it first hears of it at the next
    // setIdleTimerEnabled. An empty function switches the notification off.
    s_idleTimerHandler = std::move(handler);
}

// ---- mail ------------------------------------------------------------------------------

void setMailCallback(MailResultCallback callback)
{
    s_mailCallback = callback;
}

MailResultCallback getMailCallback()
{
    return s_mailCallback;
}

void setMailPresenter()
{
    s_mailPresenter = true;
}

bool hasMailPresenter()
{
    return s_mailPresenter;
}

void clearMailPresenter()
{
    s_mailPresenter = false;
}

std::string mailSignature()
{
    std::string version;
    getAppVersion(version, 1);
    return std::string(Platform::getBundleId()) + " " + version + " (" + std::string(Platform::getDeviceId()) + ")";
}

bool composeMail(const char* table, int type)
{
    const Platform::cPlistValue& standIn = Platform::getBundlePropertyList("config")["MailStandIn"];
    if (!standIn["CanSendMail"].asBool(true)) {
        Platform::showAlert("No Mail Accounts", "Please set up a Mail account in order to send email.");
        return false;
    }
    // A table path ("mail/support.xml") as it is, a bare table name in "mail/".
    const std::string name = table ? table : "";
    // "support" becomes "mail/support.xml", a name with a slash stays as it is, and a null or
    // empty name stays empty.
    const std::string path = name.empty() || name.find('/') != std::string::npos ? name : "mail/" + name + ".xml";
    const cXmlHolder document{Engine::cString(path.c_str())};
    Engine::cWString text;
    // Type -1 asks for the table's own "Type"; it is set to 0 first, so a table without one gives
    // 0.
    if (type == -1) {
        type = 0;
        if (tableText(document.get(), "Type", text))
            type << text;
    }
    // Kept for mailComposeFinished, which receives only a result but has to hand the type to the
    // callback.
    s_mailType = type;

    std::string to;
    if (tableText(document.get(), "Address", text))
        to = utf8(text);
    const std::string signature = mailSignature();
    std::string subject = signature;
    if (tableText(document.get(), "Subject", text)) {
        subject = utf8(text);
        // Only the first "%s" is replaced by the signature. A subject without the placeholder is
        // used as it is, and the bare signature serves when the table has no subject.
        const size_t at = subject.find("%s");
        if (at != std::string::npos)
            subject.replace(at, 2, signature);
    }
    std::string body;
    if (tableText(document.get(), "Body", text))
        body = utf8(text);

    if (!s_mailPresenter) {
        Platform::log("(EE) Call 'initOnline()' function!");
        return false;
    }
    writeOutbox(to, subject, body);
    Platform::log("Global PAUSE: ON");
    cApp::m_modalPause = true;

    const std::string outcome = standIn["Result"].asString();
    // An empty or unknown outcome falls through to 0, cancelled.
    const int result = outcome == "sent" ? 2 : outcome == "saved" ? 1 : outcome == "failed" ? 3 : 0;
    // Queued rather than called, so that composeMail can answer its caller before the callback
    // runs.
    Platform::postToMainThread([result] { mailComposeFinished(result, "the local composer was told to fail"); });
    return true;
}

void mailComposeFinished(int result, const std::string& error)
{
    Platform::log("Global PAUSE: off");
    // The pause is lifted before the callback runs; a callback that composes another mail would
    // otherwise lose the pause it has just set.
    cApp::m_modalPause = false;
    switch (result) {
    case 2: Platform::log("Mail sent."); break;
    case 1: Platform::log("Mail saved."); break;
    case 3: Platform::log("Mail send error: %s.", error.c_str()); break;
    // Unknown codes are turned into 0, so the callback sees only 0 to 3.
    default: result = 0; Platform::log("Mail send canceled."); break;
    }
    if (s_mailCallback)
        s_mailCallback(result, s_mailType);
    if (!s_mailPresenter)
        Platform::log("(EE) Call 'initOnline()' function!");
}
