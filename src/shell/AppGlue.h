#pragma once
// Platform-facing pieces of the game: the version text, the application
// delegate's game handlers (launch, local notifications, terminate), the
// edition probe, the screen idle timer switch and the mail composer with
// its result callback.

#include "Platform.h"

#include <functional>
#include <string>

// The bundle's "CFBundleVersion" (empty without one).
std::string versionString();
// The version text, with "v" in front unless bare is 1.
void getAppVersion(std::string& out, int bare);

// ---- application delegate handlers --------------------------------------------
// Launch: offer-wall points become stars, the offer wall starts, the idle
// timer goes on.
void applicationDidFinishLaunchingNotify();
// A reminder ("cr_" + digits) sets the reminder request; every notification
// with user information cancels the scheduled ones. Ids of other forms
// only cancel.
void didReceiveLocalNotificationNotify(const Platform::sLocalNotification* notification);
// Stores the level's hero slots when a level runs, saves the game state.
void applicationWillTerminateNotify();

// A scripted run's "mission" line: once the game runs, the level of that
// mission of that world number is entered (see cApp::requestMission).
void requestScriptedMission(uint32_t worldNumber, uint32_t mission);

// The number n of the last reminder the player opened ("cr_n"); -1 when none.
int getReminderRequest();
void setReminderRequest(int request);

// ---- edition probe and URL schemes ------------------------------------------------
// Whether the platform can open the URL: its scheme is listed in the bundle
// configuration's "OpenableURLSchemes" (none by default).
bool canOpenURL(const std::string& url);
// "fb" + the configuration's "FacebookAppId" + "free", "freehd", "full", "fullhd".
bool isSiblingEditionInstalled();

// ---- idle timer ---------------------------------------------------------------------
// On: the screen may dim while the game is idle. The windowed shell installs
// a handler (the screen saver); headless only the flag changes.
void setIdleTimerEnabled(bool enabled);
bool isIdleTimerEnabled();
void setIdleTimerHandler(std::function<void(bool enabled)> handler);

// ---- mail ----------------------------------------------------------------------------
// Mail results: 0 cancelled, 1 saved, 2 sent, 3 failed.
using MailResultCallback = void (*)(int result, int mailType);
void setMailCallback(MailResultCallback callback);
MailResultCallback getMailCallback();
// Remembers the presenter of the composer (cApp::start calls it).
void setMailPresenter();
bool hasMailPresenter();
void clearMailPresenter();
// Composes the mail of a table path ("mail/support.xml") or of the table
// "mail/<table>.xml" for a bare name ("Type", "Address",
// "Subject", "Body", each a localised "string"). The local composer writes
// it to the documents folder's "outbox" and reports the result that
// config.plist "MailStandIn"/"Result" names ("sent", "saved", "failed";
// default cancelled) on the main-thread queue; the game is held by the
// modal pause until then. Answers whether a composer was opened.
bool composeMail(const char* table, int type);
// The composer's completion: clears the modal pause, maps and logs the
// result, calls the result callback with the remembered type.
void mailComposeFinished(int result, const std::string& error);
// The signature line: bundle id, version without "v", " (" device id ")".
std::string mailSignature();
