/*
 * Builds the backup service's requests and checks its JSON answers before any listener sees them.
 * A request goes out through the hub with this client as user data; the answer enters at
 * responseRecieved, which drops it, reports an error or hands it to handleResponse. Upload data
 * comes from a snapshot's pack(), while a downloaded profile is passed on still encoded. init must
 * accept the configured address first, or the request URLs stay empty.
 */
#include "tgn/cProfileBackupClient.h"

#include "Platform.h"
#include "tgn/cSavedProfile.h"

namespace tgn {

namespace {

// Logs and returns, so the caller itself has to leave or skip the bad input.
void softAssert(const char* text)
{
    Platform::log("Assert Message('%s')", text);
}

// The value must be an object, since FindMember may not be called on anything else; callers test
// that first.
bool isText(const rapidjson::Value& object, const char* name)
{
    const auto it = object.FindMember(name);
    return it != object.MemberEnd() && it->value.IsString();
}

// True only for numbers that fit a signed 32-bit int: 3000000000 or 1.5 gives false, which makes a
// following GetInt valid.
bool isInt(const rapidjson::Value& object, const char* name)
{
    const auto it = object.FindMember(name);
    return it != object.MemberEnd() && it->value.IsInt();
}

// Call only after isText has passed. The explicit length keeps text with an embedded zero whole.
std::string textOf(const rapidjson::Value& object, const char* name)
{
    const rapidjson::Value& value = object[name];
    return std::string(value.GetString(), value.GetStringLength());
}

// Every request starts from these fields, so that the service can tell which app is asking.
transports::tParams appParams()
{
    transports::tParams params;
    params.emplace("app_id", transports::sParam::textValue(Platform::getBundleId()));
    return params;
}

} // namespace

void cProfileBackupClient::init(const cConfigParams& params)
{
    // The slug is checked with the host: it must not move the request elsewhere.
    const std::string base = params.get("backupService") + params.get("applicationSlug");
    if (!transports::isAllowedBaseUrl(base)) {
        Platform::log("(EE) cProfileBackupClient: \"backupService\" is not an https URL; the client stays off");
        return;
    }
    // Reached only with an accepted address. The two config values are joined as they are, so a
    // slash needed between them must be part of one of them.
    m_initialized = true;
    m_listUrl = base + "/list_profiles";
    m_getUrl = base + "/get_profile";
    m_saveUrl = base + "/save_profile";
}

void cProfileBackupClient::listProfiles()
{
    if (cServiceManager* hub = cServiceManager::m_this)
        hub->getWithParams(m_listUrl, kListProfiles, &cProfileBackupClient::responseRecieved, this, appParams());
}

// Takes the id as text, in the form sSaveInfo carries it.
void cProfileBackupClient::getProfile(const std::string& profileId)
{
    cServiceManager* hub = cServiceManager::m_this;
    if (!hub)
        return;
    transports::tParams params = appParams();
    params.emplace("profile_id", transports::sParam::textValue(profileId));
    hub->getWithParams(m_getUrl, kGetProfile, &cProfileBackupClient::responseRecieved, this, std::move(params));
}

void cProfileBackupClient::saveProfile(const Engine::cWString& humanName, int score, const iSavedProfile& snapshot)
{
    cServiceManager* hub = cServiceManager::m_this;
    if (!hub)
        return;
    // Packed only once a hub is known, since packing compresses the whole snapshot.
    auto packed = snapshot.pack();
    transports::tParams params = appParams();
    params.emplace("human_name", transports::sParam::textValue(Engine::cString(humanName)));
    params.emplace("score", transports::sParam::textValue(std::to_string(score)));
    // The hash covers the compressed bytes sent below, not the plain image; the cSavedProfile
    // constructor checks a download the same way.
    params.emplace("profile_hash", transports::sParam::textValue(packed.first));
    // Sent as binary because compressed data may contain zero bytes; it is moved to spare a copy.
    params.emplace("profile_data", transports::sParam::binaryValue(std::move(packed.second)));
    hub->post(m_saveUrl, kSaveProfile, &cProfileBackupClient::responseRecieved, this, std::move(params));
}

void cProfileBackupClient::responseRecieved(const int& requestType, const std::vector<uint8_t>& body, void* userData)
{
    cServiceManager* hub = cServiceManager::m_this;
    auto* client = static_cast<cProfileBackupClient*>(userData);
    // An answer for a client that is gone by now is dropped.
    if (!hub || !client || hub->getClient(kServiceName) != client)
        return;
    // Logged before parsing, so a short body that is not valid JSON shows up too. The precision
    // bounds the print, as the body has no closing zero: 799 bytes are logged, 800 are not.
    if (body.size() < kLoggedBodyLimit)
        Platform::log("%.*s", static_cast<int>(body.size()), reinterpret_cast<const char*>(body.data()));
    rapidjson::Document document;
    int code = 0;
    std::string message;
    if (!readAnswer(body, document, code, message)) {
        client->onError(requestType, code, message);
        return;
    }
    client->handleResponse(requestType, document);
}

void cProfileBackupClient::handleResponse(int requestType, const rapidjson::Document& document)
{
    switch (requestType) {
    case kListProfiles: {
        // The list is the top-level value itself. With another type no listener is called, while
        // an empty array gives them an empty list.
        if (!document.IsArray()) {
            softAssert("list of saved profiles response is not an array");
            return;
        }
        std::vector<sSaveInfo> list;
        for (const rapidjson::Value& item : document.GetArray()) {
            // One bad entry is skipped and the rest are kept, so the list may be shorter than the
            // answer.
            if (!item.IsObject() || !isText(item, "human_name") || !isText(item, "updated") ||
                !isText(item, "created") || !isInt(item, "profile_id") || !isInt(item, "score")) {
                softAssert("invalid json description of saved profile");
                continue;
            }
            sSaveInfo info;
            info.human_name = Engine::cWString(Engine::cString(textOf(item, "human_name")));
            info.updated = textOf(item, "updated");
            info.created = textOf(item, "created");
            // The answer holds a number, but getProfile takes text: 42 becomes "42".
            info.profile_id = std::to_string(item["profile_id"].GetInt());
            info.score = item["score"].GetInt();
            list.push_back(std::move(info));
        }
        m_listDelegate(list);
        return;
    }
    // Only presence is checked here; the cSavedProfile constructor tests the types, size and hash.
    // The document dies with responseRecieved, so a listener must read or copy it during the call.
    case kGetProfile:
        if (document.IsObject() && document.HasMember("profile_hash") && document.HasMember("profile_data"))
            m_profileDelegate(document);
        return;
    case kSaveProfile:
        // Without a whole-number id the listeners are not called, and nothing is logged here.
        if (document.IsObject() && isInt(document, "profile_id"))
            m_savedDelegate(document["profile_id"].GetInt());
        return;
    default:
        softAssert("unknown response for cProfileBackupClient");
    }
}

void cProfileBackupClient::onError(int requestType, int errorCode, const std::string& message)
{
    Platform::log("cProfileBackupClient error: %d (%s), type: %d", errorCode, message.c_str(), requestType);
    notifyError(requestType, errorCode, message);
}

} // namespace tgn
