/*
 * Offers the three backup requests and a delegate for the result of each, since the request
 * methods themselves return nothing. Listeners must be attached before the answer arrives. The
 * class keeps no profile: lists and downloads are handed to the listeners by reference.
 */
#pragma once
// The "profileBackupService" client: lists the saved profiles of this game,
// downloads one and uploads a snapshot of the current profile.

#include "cString.h"
#include "tgn/cServiceManager.h"

#include <cstdint>
#include <string>
#include <vector>

namespace tgn {

// A forward declaration is enough here, as only the source file calls into the snapshot.
class iSavedProfile;

// One saved profile as listed.
struct sSaveInfo {
    Engine::cWString human_name;
    std::string updated;
    std::string created;
    // The service's whole number as decimal text, ready to pass to getProfile.
    std::string profile_id;
    int32_t score = 0;
};

class cProfileBackupClient : public iServiceClient {
public:
    static constexpr const char* kServiceName = "profileBackupService";
    // Sent along with a request and switched on when its answer comes; a new value needs a branch
    // in handleResponse.
    enum eRequest { kListProfiles = 0, kGetProfile = 1, kSaveProfile = 2 };
    // Bodies shorter than this are logged whole.
    static constexpr size_t kLoggedBodyLimit = 800;

    using tListDelegate = tge::delegates::cMultiDelegate<const std::vector<sSaveInfo>&>;
    using tProfileDelegate = tge::delegates::cMultiDelegate<const rapidjson::Document&>;
    using tSavedDelegate = tge::delegates::cMultiDelegate<int>;

    const char* getServiceName() const override { return kServiceName; }
    void init(const cConfigParams& params) override;

    tListDelegate& profilesListDelegate() { return m_listDelegate; }
    tProfileDelegate& profileDelegate() { return m_profileDelegate; }
    tSavedDelegate& profileSavedDelegate() { return m_savedDelegate; }

    // Does nothing, without an error, when there is no hub; the same holds for the two requests
    // below.
    void listProfiles();
    void getProfile(const std::string& profileId);
    void saveProfile(const Engine::cWString& humanName, int score, const iSavedProfile& snapshot);

    const std::string& listUrl() const { return m_listUrl; }
    const std::string& getUrl() const { return m_getUrl; }
    const std::string& saveUrl() const { return m_saveUrl; }

    // userData must be the client that sent the request.
    static void responseRecieved(const int& requestType, const std::vector<uint8_t>& body, void* userData);
    void handleResponse(int requestType, const rapidjson::Document& document);

private:
    void onError(int requestType, int errorCode, const std::string& message);

    // The three URLs are filled together once init accepts the address, and are empty before that.
    std::string m_listUrl;
    std::string m_getUrl;
    std::string m_saveUrl;
    tListDelegate m_listDelegate;
    tProfileDelegate m_profileDelegate;
    tSavedDelegate m_savedDelegate;
};

} // namespace tgn
