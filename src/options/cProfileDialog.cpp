/*
 * Lists, uploads and restores profile backups through the hub's backup client, and lets the player
 * reset the progress. Requests and answers are separate: a request notes what it waits for in
 * static fields, and a static handler picks that up when the answer comes. The handlers therefore
 * work with no dialog open, and reach an open one through s_current. processInput() serves one
 * thing at a time, in the order pending request, message box, confirmation, own widgets.
 */
#include "cProfileDialog.h"

#include "shell/GameHelpers.h"
#include "Platform.h"
#include "shell/cApp.h"
#include "menus/cMessageBox.h"
#include "cProfile.h"
#include "iXML.h"
#include "cOptions.h"
#include "cSavedProfileWidget.h"
#include "system/XmlChild.h"
#include "system/cXmlHolder.h"
#include "system/buttons/guiButtonEx.h"
#include "system/lists/guiListAdv.h"
#include "system/widgets/guiManager.h"
#include "state/cGameState.h"
#include "tgn/cSavedProfile.h"
#include "tgn/cServiceManager.h"

#include <algorithm>
#include <climits>
#include <cstdint>

cProfileDialog* cProfileDialog::s_current = nullptr;
std::string cProfileDialog::s_outstanding;
int cProfileDialog::s_pendingScore = -1;

namespace {

tgn::cProfileBackupClient* backupClient()
{
    tgn::cServiceManager* hub = tgn::cServiceManager::m_this;
    return hub ? hub->getInitializedClient<tgn::cProfileBackupClient>() : nullptr;
}

// Button callback of the error box; data is the box itself, so it must still exist when a button
// is pressed.
void hideBox(void* data)
{
    if (auto* box = static_cast<cMessageBox*>(data))
        box->show(false);
}

} // namespace

std::string currentProfileFile()
{
    Engine::cProfile* profile = Engine::cProfile::m_this;
    if (!profile)
        return std::string();
    std::string name;
    try {
        name = profile->getProfileFileName();
    } catch (...) {
        // A failing name lookup counts as having no profile; callers test for the empty string.
        return std::string();
    }
    // Lowers ASCII letters only, so "User0.DAT" becomes "user0.dat" and other bytes stay
    // unchanged.
    for (char& c : name)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    return name;
}

cProfileDialog::cProfileDialog()
{
    // Set before the layout is read, so even a dialog that failed to load is current; handlers
    // must check m_list as well.
    s_current = this;
    const cXmlHolder document{Engine::cString(kFileName)};
    const Engine::iXML* dialog = document ? childOf(document.get(), "dialog") : nullptr;
    if (!dialog)
        return;
    load(dialog);
    if (const Engine::iXML* list = childOf(dialog, "list")) {
        m_list = new guiListAdv(0, list);
        addObject(m_list);
    }
    if (childOf(dialog, "btn_common")) {
        auto* reset = new guiButtonEx(kResetButtonId, dialog, "btn_common");
        addObject(reset);
    }
    requestProfileList();
}

cProfileDialog::~cProfileDialog()
{
    // A newer dialog may already have taken the slot, and its entry must survive this destructor.
    if (s_current == this)
        s_current = nullptr;
}

bool cProfileDialog::hasClient()
{
    return backupClient() != nullptr;
}

void cProfileDialog::requestProfileList()
{
    // Counted before the network and client checks, so the number tells of attempts, not of
    // requests sent.
    ++m_listRequests;
    if (!isNetworkReachable())
        return;
    if (tgn::cProfileBackupClient* client = backupClient())
        client->listProfiles();
}

void cProfileDialog::requestProfile(const std::string& profileId)
{
    if (tgn::cProfileBackupClient* client = backupClient()) {
        // Noted before the call, so that an answer arriving during getProfile() already finds its
        // request.
        s_outstanding = profileId;
        client->getProfile(profileId);
    }
    // The next processInput() sees this flag and closes the dialog with result 1, which closes the
    // options too.
    if (s_current)
        s_current->m_requested = true;
}

int cProfileDialog::totalScore()
{
    if (!cApp::m_gameState)
        return 0;
    // Summed in 64 bits and clamped at the end: two worlds of 1500000000 each make 3000000000,
    // which is returned as 2147483647 instead of overflowing.
    int64_t sum = 0;
    const int count = cGameState::getInt("worlds_score_count", 0);
    for (int i = 0; i < count; ++i)
        sum += cGameState::getInt(("world_" + std::to_string(i) + "_score").c_str(), 0);
    return static_cast<int>(std::max<int64_t>(INT32_MIN, std::min<int64_t>(INT32_MAX, sum)));
}

void cProfileDialog::backupProfile()
{
    tgn::cProfileBackupClient* client = backupClient();
    if (!client)
        return;
    const std::string file = currentProfileFile();
    const tgn::cSavedProfile snapshot(std::vector<std::string>{file});
    // Without a profile file or a valid snapshot nothing is sent, and s_pendingScore keeps its
    // value.
    if (file.empty() || !snapshot.isValid()) {
        Platform::log("Assert Message('%s') at %s:%d", "trying to backup invalid files", __FILE__, __LINE__);
        return;
    }
    const int score = totalScore();
    // Set before the upload starts, because onProfileSaved() records this score and not the total
    // at the time of the answer.
    s_pendingScore = score;
    client->saveProfile(Engine::cWString(Engine::cString(cApp::getProfileBackupName())), score, snapshot);
}

void cProfileDialog::backupIfScoreRose()
{
    // The score must be strictly higher: with 1200 saved, 1200 does nothing and 1201 uploads. The
    // saved mark moves only in onProfileSaved(), so a failed upload is tried again on the next
    // call.
    if (totalScore() > cGameState::getInt("last_saved_profile_score", 0))
        backupProfile();
}

void cProfileDialog::attachServiceDelegates()
{
    tgn::cServiceManager* hub = tgn::cServiceManager::m_this;
    auto* client = hub ? hub->getClient<tgn::cProfileBackupClient>() : nullptr;
    if (!client)
        return;
    using namespace tge::delegates;
    // Each call adds another set of handlers, so a second call on the same client would handle
    // every answer twice. The handlers are static and need no dialog to exist.
    client->profilesListDelegate() +=
        new cStaticDelegate<const std::vector<tgn::sSaveInfo>&>(&cProfileDialog::onProfilesList);
    client->profileDelegate() += new cStaticDelegate<const rapidjson::Document&>(&cProfileDialog::onProfileReceived);
    client->profileSavedDelegate() += new cStaticDelegate<int>(&cProfileDialog::onProfileSaved);
    client->errorDelegate() += new cStaticDelegate<int, int, std::string>(&cProfileDialog::onRequestError);
}

void cProfileDialog::onProfilesList(const std::vector<tgn::sSaveInfo>& list)
{
    if (!s_current || !s_current->m_list)
        return;
    // Clearing first makes the answer replace the old entries, and the item count then numbers the
    // new widgets from 0.
    s_current->m_list->clear();
    for (const tgn::sSaveInfo& info : list)
        s_current->m_list->addItem(
            new cSavedProfileWidget(static_cast<int>(s_current->m_list->getItemCount()), info));
}

void cProfileDialog::onProfileReceived(const rapidjson::Document& answer)
{
    if (s_outstanding.empty()) {
        Platform::log("(WW) cProfileDialog: a saved profile nobody asked for is dropped");
        return;
    }
    // Cleared before the snapshot is checked, so one request allows one restore attempt and an
    // invalid answer uses it up.
    s_outstanding.clear();
    tgn::cSavedProfile snapshot(answer);
    if (!snapshot.isValid()) {
        Platform::log("Assert Message('%s') at %s:%d", "received invalid profile backup", __FILE__, __LINE__);
        return;
    }
    Platform::log("(II) cProfileDialog: restoring the saved profile");
    cApp::restoreProfile(&snapshot);
}

void cProfileDialog::onProfileSaved(int profileId)
{
    Platform::log("(II) cProfileDialog: profile saved as %d", profileId);
    // Without a pending score, as after a failed save, the saved mark is left alone.
    if (s_pendingScore >= 0 && cApp::m_gameState) {
        cGameState::setInt("last_saved_profile_score", s_pendingScore);
        cApp::m_gameState->save();
    }
    s_pendingScore = -1;
    // Refreshes the list only for an existing dialog. It calls the client directly, so
    // m_listRequests does not count it.
    if (s_current && isNetworkReachable())
        if (tgn::cProfileBackupClient* client = backupClient())
            client->listProfiles();
}

void cProfileDialog::onRequestError(int requestType, int errorCode, std::string message)
{
    // A failed request has had its answer.
    if (requestType == tgn::cProfileBackupClient::kGetProfile)
        s_outstanding.clear();
    else if (requestType == tgn::cProfileBackupClient::kSaveProfile)
        s_pendingScore = -1;
    // The bookkeeping above must come before this exit, since a request can fail after the dialog
    // is gone.
    if (!s_current)
        return;
    const char* name = "";
    switch (requestType) {
    case 0: name = "list profiles"; break;
    case 1: name = "get profile"; break;
    case 2: name = "save profile"; break;
    default: Platform::log("Assert Message('%s') at %s:%d", "cProfileBackupClient unknown request error", __FILE__, __LINE__);
    }
    auto box = std::make_unique<cMessageBox>();
    // The callbacks keep a raw pointer to the box. Moving the unique_ptr into m_messageBox below
    // does not move the box, so the pointer stays good.
    box->setLeftButtonCallback(hideBox, box.get());
    box->setRightButtonCallback(hideBox, box.get());
    const std::string text = std::string("Profile backup request ") + name + " failed with error code " +
                             std::to_string(errorCode) + " and message : " + message;
    box->setText(Engine::cWString(Engine::cString(text.c_str())), 0);
    // Replaces an earlier error box. This one is not shown yet; processInput() shows it, so an
    // error that arrives while the dialog is hidden waits until it is opened.
    s_current->m_messageBox = std::move(box);
}

void cProfileDialog::draw()
{
    cDialog::draw();
    if (m_confirmation && m_confirmation->isShown())
        m_confirmation->draw();
    if (m_messageBox && m_messageBox->isShown())
        m_messageBox->draw();
}

bool cProfileDialog::processInput(float frameTime)
{
    if (m_requested) {
        show(false);
        m_result = 1;
        return true;
    }
    if (m_messageBox) {
        if (!m_messageBox->isShown())
            m_messageBox->show(true);
        if (m_messageBox->isShown() && m_messageBox->processInput(frameTime) && m_messageBox->getResult() != 0) {
            // Dismissing the error hides the whole profile dialog, and the false result returns
            // the player to the options.
            show(false);
            m_messageBox.reset();
        }
        return false;
    }
    if (m_confirmation) {
        if (!m_confirmation->isShown())
            m_confirmation->show(true);
        if (m_confirmation->processInput(frameTime) && m_confirmation->getResult() != 0) {
            const int choice = m_confirmation->getResult();
            m_confirmation->show(false);
            // Choice 2 confirms the reset and closes the options through result 1. Choice 1 drops
            // the confirmation so that the reset button can create a new one.
            if (choice == 2) {
                cOptions::resetProgress();
                m_result = 1;
                show(false);
                return true;
            }
            if (choice == 1)
                m_confirmation.reset();
        }
        return false;
    }
    if (!cDialog::processInput(frameTime))
        return false;
    // Result 1 here is the dialog's own close button. It hides the dialog but still returns false,
    // because true would close the options as well.
    if (m_result == 1) {
        show(false);
    } else if (m_result == kResetButtonId && !m_confirmation) {
        m_confirmation = std::make_unique<cDialog>(kConfirmationFile);
        // Clears the reset button's id so it does not linger as the dialog's result. The
        // confirmation appears on the next processInput().
        m_result = 0;
    }
    return false;
}
