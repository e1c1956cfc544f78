// Backup and login service answers are outside input. The first byte picks
// the reader (its value modulo 4): 0, the rest is a compressed snapshot
// (sent with its own hash, so the image parse is reached); 1, the rest is a
// JSON answer handed to the backup client for each request type; 2, the rest
// is the services configuration text, loaded by a hub holding the backup
// client; 3, the rest is an answer to each of the login client's requests.
// A valid snapshot must be of the known version, within the limits, and pack
// back to the image it came from; a client the configuration initialised
// must send only to an allowed base URL; the login client takes a user id
// only from a registration with a session key and an integer id, or from a
// binding naming another user above 0.

#include "tgn/Crypto.h"
#include "tgn/cLoginClient.h"
#include "tgn/cProfileBackupClient.h"
#include "tgn/cSavedProfile.h"
#include "tgn/cServiceManager.h"

#include "tgn/Transport.h"

#include <cstdint>
#include <memory>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

// Sends nothing.
class cNoTransport : public tgn::transports::iHttpTransport {
public:
    void update() override {}
    int post(const std::string&, int, tgn::transports::tCompletion, void*, const tgn::transports::tParams&) override
    {
        return 1;
    }
    int get(const std::string&, int, tgn::transports::tCompletion, void*) override { return 1; }
};

void loadConfiguration(const std::vector<uint8_t>& text)
{
    tgn::cServiceManager hub(std::make_unique<cNoTransport>());
    hub.registerClient(std::make_unique<tgn::cProfileBackupClient>());
    hub.loadConfigText(std::string(text.begin(), text.end()));
    const auto* client = hub.getInitializedClient<tgn::cProfileBackupClient>();
    if (client && !tgn::transports::isAllowedBaseUrl(client->listUrl()))
        std::abort();
}

void loginAnswers(const std::vector<uint8_t>& body)
{
    rapidjson::Document document;
    int code = 0;
    std::string message;
    const bool answer = tgn::readAnswer(body, document, code, message);
    for (int type = 0; type <= 3; ++type) {
        const int before = 9;
        tgn::cLoginClient client(before, 1);
        tgn::cLoginClient::responseRecieved(type, body, &client);
        const int after = client.userId();
        if (after == before || (code == 1003 && after == 0))
            continue;
        if (!answer || !document.IsObject())
            std::abort();
        const auto id = document.FindMember("user_id");
        if (id == document.MemberEnd() || !id->value.IsInt() || id->value.GetInt() != after)
            std::abort();
        if (type == tgn::cLoginClient::kRegistration && (!document.HasMember("session_key") || after <= 0))
            std::abort();
        if (type == tgn::cLoginClient::kBinding && after <= 0)
            std::abort();
        if (type != tgn::cLoginClient::kRegistration && type != tgn::cLoginClient::kBinding)
            std::abort();
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0)
        return 0;
    const std::vector<uint8_t> rest(data + 1, data + size);
    if (data[0] % 4 == 3) {
        loginAnswers(rest);
        return 0;
    }
    if (data[0] % 4 == 2) {
        loadConfiguration(rest);
        return 0;
    }
    if (data[0] % 4 == 0) {
        rapidjson::Document answer(rapidjson::kObjectType);
        const std::string hash = tgn::crypto::sha1Hex(rest.data(), rest.size(), false);
        const std::string text = tgn::crypto::base64Encode(rest.data(), rest.size());
        answer.AddMember("profile_hash", rapidjson::Value(hash.c_str(), answer.GetAllocator()), answer.GetAllocator());
        answer.AddMember("profile_data", rapidjson::Value(text.c_str(), answer.GetAllocator()), answer.GetAllocator());
        const tgn::cSavedProfile snapshot(answer);
        if (snapshot.isValid() &&
            (snapshot.version() != tgn::cSavedProfile::kVersion || rest.size() > tgn::cSavedProfile::kMaxCompressed ||
             snapshot.image().size() > tgn::cSavedProfile::kMaxImage || snapshot.image() != tgn::decompressImage(rest)))
            std::abort();
        return 0;
    }
    tgn::cProfileBackupClient client;
    for (int type = 0; type <= 3; ++type) {
        rapidjson::Document document;
        int code = 0;
        std::string message;
        if (tgn::readAnswer(rest, document, code, message))
            client.handleResponse(type, document);
    }
    return 0;
}
