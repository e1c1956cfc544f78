#pragma once
// The profile backup dialog of the options: the list of backed-up profiles
// ("options/profile_backup.xml") and the reset of the progress through the
// yes/no confirmation "options/confirmation.xml". Its requests go through
// the online-services hub's "profileBackupService" client while the hub has
// one; the handlers reach the open dialog through current().

#include "cString.h"
#include "system/dialogs/cDialog.h"
#include "tgn/cProfileBackupClient.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class cMessageBox;
class guiListAdv;


// The current profile's property file by its file-manager name (what a
// backup uploads and the only file a restore writes); empty without one.
std::string currentProfileFile();

class cProfileDialog : public cDialog {
public:
    static constexpr const char* kFileName = "options/profile_backup.xml";
    static constexpr const char* kConfirmationFile = "options/confirmation.xml";
    static constexpr const char* kServiceName = "profileBackupService";
    static constexpr int kResetButtonId = 2;

    cProfileDialog();
    ~cProfileDialog() override;

    // The open dialog, or null.
    static cProfileDialog* current() { return s_current; }

    void draw() override;
    // 1 when the caller should hide the dialog and act on its result.
    bool processInput(float frameTime) override;

    // Asks the client for the list when the network and the client exist.
    void requestProfileList();
    // Asks for that saved profile; it is the one answer a restore accepts.
    static void requestProfile(const std::string& profileId);
    // Whether the hub has the backup client.
    static bool hasClient();
    // Uploads a snapshot of the current profile's file with the backup name
    // and the total score.
    static void backupProfile();
    // After a win: a backup when the total score passed the last saved one.
    static void backupIfScoreRose();
    // The sum of the profile's world scores (0 without a game state).
    static int totalScore();
    // Attaches the handlers to the backup client (once per hub).
    static void attachServiceDelegates();

    // The list answer: one entry per saved profile, in order.
    static void onProfilesList(const std::vector<tgn::sSaveInfo>& list);
    // A downloaded profile: restored when it answers this run's outstanding
    // get request and is valid; any other answer is dropped.
    static void onProfileReceived(const rapidjson::Document& answer);
    // A finished upload: its score becomes "last_saved_profile_score"; the
    // list is asked for again with network.
    static void onProfileSaved(int profileId);
    // A failed request: the message box with the request's name, code and message.
    static void onRequestError(int requestType, int errorCode, std::string message);

    // The profile id of the get request waiting for its answer (empty: none).
    static const std::string& outstandingProfile() { return s_outstanding; }
    // The score of the upload waiting for its answer (-1: none).
    static int pendingSavedScore() { return s_pendingScore; }

    int result() const { return m_result; }
    // How often the list was asked for (whether or not it could be sent).
    int listRequests() const { return m_listRequests; }
    guiListAdv* list() const { return m_list; }
    cMessageBox* messageBox() const { return m_messageBox.get(); }
    cDialog* confirmation() const { return m_confirmation.get(); }

private:
    static cProfileDialog* s_current;
    static std::string s_outstanding;
    static int s_pendingScore;
    bool m_requested = false;
    guiListAdv* m_list = nullptr;
    std::unique_ptr<cDialog> m_confirmation;
    std::unique_ptr<cMessageBox> m_messageBox;
    int m_listRequests = 0;
};
