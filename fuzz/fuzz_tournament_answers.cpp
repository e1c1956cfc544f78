// Tournament service answers and the Parse stand-in's file are outside
// input. The first byte picks the reader (its value modulo 3): 0, the rest
// is a JSON answer handed to the tournament client for every request type;
// 1, the same for the party-tournament client; 2, the rest is the Parse
// stand-in's file in the documents folder, loaded, queried and saved to. A
// file the stand-in could read must read back as what it wrote.

#include "FuzzFolders.h"
#include "online/cParseStandIn.h"
#include "tgn/cPartyTournamentClient.h"
#include "tgn/cServiceManager.h"
#include "tgn/cTournamentClient.h"

#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

std::string s_root;

template <class Client>
void answerEveryType(const std::vector<uint8_t>& body, int types)
{
    Client client;
    for (int type = 0; type <= types; ++type) {
        rapidjson::Document document;
        int code = 0;
        std::string message;
        if (tgn::readAnswer(body, document, code, message))
            client.handleResponse(type, document);
    }
}

std::string readAll(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

void standInFile(const uint8_t* data, size_t size)
{
    Engine::cParseStandIn& parse = Engine::cParseStandIn::instance();
    parse.reset();
    const std::string path = Engine::cParseStandIn::filePath();
    {
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    }
    parse.initialize("app", "client");
    const size_t users = parse.users().size();
    const size_t objects = parse.objects().size();
    parse.logInInBackground("fuzz", "password", nullptr);
    parse.getFirstObjectInBackground("Profile", "deviceId", "fuzz", nullptr);
    Engine::cParseStandIn::tFields fields;
    fields["n"] = Engine::cParseStandIn::sValue::ofNumber(0.1);
    fields["t"] = Engine::cParseStandIn::sValue::ofText("x\"\n");
    parse.saveInBackground("Profile", std::string(), fields, nullptr);
    parse.finishPending();
    if (readAll(path) == std::string(reinterpret_cast<const char*>(data), size))
        return;   // an unreadable file is left as it was
    // What was written reads back the same.
    const auto written = parse.objects();
    parse.reset();
    parse.initialize("app", "client");
    if (parse.users().size() != users || parse.objects().size() != objects + 1)
        std::abort();
    for (size_t i = 0; i < written.size(); ++i)
        if (parse.objects()[i].objectId != written[i].objectId || parse.objects()[i].fields.size() !=
                                                                      written[i].fields.size())
            std::abort();
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    s_root = fuzz::makeTempFolders("fuzz-tournament");
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0)
        return 0;
    const std::vector<uint8_t> rest(data + 1, data + size);
    switch (data[0] % 3) {
    case 0: answerEveryType<tgn::cTournamentClient>(rest, 9); break;
    case 1: answerEveryType<tgn::cPartyTournamentClient>(rest, 5); break;
    default: standInFile(data + 1, size - 1); break;
    }
    return 0;
}
