// Backup service answers are outside input. The first byte picks the reader:
// even, the rest is a compressed snapshot (sent with its own hash, so the
// image parse is reached); odd, the rest is a JSON answer handed to the
// backup client for each request type. A valid snapshot must pack back to
// the image it came from.

#include "tgn/Crypto.h"
#include "tgn/cProfileBackupClient.h"
#include "tgn/cSavedProfile.h"
#include "tgn/cServiceManager.h"

#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0)
        return 0;
    const std::vector<uint8_t> rest(data + 1, data + size);
    if ((data[0] & 1) == 0) {
        rapidjson::Document answer(rapidjson::kObjectType);
        const std::string hash = tgn::crypto::sha1Hex(rest.data(), rest.size(), false);
        const std::string text = tgn::crypto::base64Encode(rest.data(), rest.size());
        answer.AddMember("profile_hash", rapidjson::Value(hash.c_str(), answer.GetAllocator()), answer.GetAllocator());
        answer.AddMember("profile_data", rapidjson::Value(text.c_str(), answer.GetAllocator()), answer.GetAllocator());
        const tgn::cSavedProfile snapshot(answer);
        if (snapshot.isValid() && snapshot.image() != tgn::decompressImage(rest))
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
