// The services server's memory accounts: registration by device, login with
// a user id the device owns, social bindings, and the sessions that the
// backup and binding requests must carry.

#include "ServicesServer.h"

#include <algorithm>
#include <cstdio>
#include <random>

namespace {

// A missing field reads as empty text, which the checks in memoryAccount treat like a field sent
// empty.
std::string field(const ServicesServer::Fields& fields, const std::string& name)
{
    const auto it = fields.find(name);
    return it == fields.end() ? std::string() : it->second;
}

LocalHttpServer::Response jsonAnswer(std::string body)
{
    LocalHttpServer::Response response = LocalHttpServer::Response::ok(std::move(body));
    response.headers.emplace_back("Content-Type", "application/json");
    return response;
}

// The message goes into the JSON text unescaped, so it must not hold quotes, backslashes or
// control characters.
LocalHttpServer::Response error(int code, const std::string& message)
{
    return jsonAnswer("{\"errorCode\":" + std::to_string(code) + ",\"errorMessage\":\"" + message + "\"}");
}

// A decimal id above 0, nothing else; 0 otherwise.
int positiveId(const std::string& text)
{
    // Nine digits are at most 999999999, which fits an int, so std::stoi cannot throw for range.
    // Signs and blanks are refused, and "000" gives 0 like a malformed id.
    if (text.empty() || text.size() > 9 || !std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; }))
        return 0;
    return std::stoi(text);
}

// Account ids are letters, digits and a few marks: they go into JSON text.
bool plainText(const std::string& text)
{
    return !text.empty() && text.size() <= 128 && std::all_of(text.begin(), text.end(), [](char c) {
        return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '-' || c == '_' ||
               c == '.' || c == '@';
    });
}

} // namespace

// Besides opening the account paths, this makes memoryBackup refuse requests without a live
// session and keep the profiles of each user apart.
void ServicesServer::enableMemoryAccounts()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_memoryAccounts = true;
}

// After a binding a device can belong to several accounts. The map is walked by rising user id, so
// the lowest one is returned.
int ServicesServer::userOfDevice(const std::string& deviceId) const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    for (const auto& account : m_accounts)
        if (std::find(account.second.devices.begin(), account.second.devices.end(), deviceId) !=
            account.second.devices.end())
            return account.first;
    return 0;
}

// The user id is not checked against the accounts. While accounts are off the backup looks only at
// user 0, so a profile seeded for another user is not listed then.
int ServicesServer::seedProfile(int userId, const std::string& humanName, int score, const std::string& hash,
                                const std::string& data)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    StoredProfile stored;
    stored.id = static_cast<int>(m_stored.size()) + 1;
    stored.userId = userId;
    stored.humanName = humanName;
    stored.score = score;
    stored.hash = hash;
    stored.data = data;
    m_stored.push_back(stored);
    return stored.id;
}

void ServicesServer::answerError(const std::string& path, int code, const std::string& message)
{
    // answer() takes m_mutex itself, so it must not be held here. The error waits behind answers
    // already queued for the path.
    answer(path, error(code, message));
}

// Expects the decoded fields and m_mutex held. A missing, repeated or unknown "sid" gives 0, which
// no account uses as its id.
int ServicesServer::sessionUserOf(const Request& request) const
{
    const auto sid = request.fields.equal_range("sid");
    if (std::distance(sid.first, sid.second) != 1)
        return 0;
    const auto session = m_sessions.find(sid.first->second);
    return session == m_sessions.end() ? 0 : session->second;
}

std::string ServicesServer::newSessionKey()
{
    thread_local std::mt19937_64 random{std::random_device{}()};
    char text[48];
    // The counter at the end keeps the keys of one server distinct even if the random part
    // repeated; the first key ends in 00000001. Two 64-bit numbers take at most 32 digits and a
    // NUL, so the buffer is large enough.
    std::snprintf(text, sizeof text, "%016llx%08llx", static_cast<unsigned long long>(random()),
                  static_cast<unsigned long long>(++m_sessionCounter));
    return text;
}

// Returns true once response holds the answer, be it a success or an error, and false to let
// handle go on to the backup or the default. Runs with m_mutex held.
bool ServicesServer::memoryAccount(const std::string& operation, const Request& request,
                                   LocalHttpServer::Response& response)
{
    auto startSession = [this](sAccount& account) {
        // The old key is dropped before the account gets its new one, so a user has one live
        // session and a new login ends the previous one.
        m_sessions.erase(account.sessionKey);
        account.sessionKey = newSessionKey();
        m_sessions[account.sessionKey] = account.userId;
        return account.sessionKey;
    };
    auto note = [this](const std::string& line) {
        if (m_log)
            m_log("  " + line);
    };
    if (request.http.method != "POST")
        return false;
    if (operation == "register/simple") {
        const std::string device = field(request.fields, "device_id");
        if (device.empty() || field(request.fields, "platform").empty()) {
            note("registration refused: no device id or platform");
            response = error(2, "device_id and platform are needed");
            return true;
        }
        // A device that registered before keeps its user.
        sAccount* account = nullptr;
        for (auto& entry : m_accounts)
            if (std::find(entry.second.devices.begin(), entry.second.devices.end(), device) !=
                entry.second.devices.end())
                account = &entry.second;
        if (!account) {
            // Accounts are never removed, so the count gives the next free id: with two accounts
            // present the new one is 1003.
            const int id = kFirstUserId + static_cast<int>(m_accounts.size());
            account = &m_accounts[id];
            account->userId = id;
            account->devices.push_back(device);
        }
        note("registered user " + std::to_string(account->userId));
        const std::string key = startSession(*account);
        response = jsonAnswer("{\"session_key\":\"" + key + "\",\"user_id\":" + std::to_string(account->userId) + "}");
        return true;
    }
    if (operation == "login/simple") {
        const int id = positiveId(field(request.fields, "user_id"));
        const std::string device = field(request.fields, "device_id");
        const auto account = m_accounts.find(id);
        // A malformed user id arrives as 0 and matches no account. An unknown user and a device
        // not on the account's list get the same answer.
        if (account == m_accounts.end() || std::find(account->second.devices.begin(), account->second.devices.end(),
                                                     device) == account->second.devices.end()) {
            note("login refused: unknown user");
            response = error(1003, "unknown user");
            return true;
        }
        note("logged in user " + std::to_string(id));
        response = jsonAnswer("{\"session_key\":\"" + startSession(account->second) + "\"}");
        return true;
    }
    if (operation == "bind_social_network") {
        const int id = positiveId(field(request.fields, "user_id"));
        // The session has to belong to the very user named in the request; a live session of
        // another user is refused too.
        if (request.sessionUser == 0 || request.sessionUser != id) {
            response = error(107, "not logged in");
            return true;
        }
        const int network = positiveId(field(request.fields, "network_type"));
        const std::string networkUser = field(request.fields, "network_user_id");
        // A network that is missing or not a number has become 0 and fails the lower bound. The
        // account id is checked because it is written into JSON unescaped below.
        if (network < 1 || network > 5 || !plainText(networkUser)) {
            response = error(2, "bad social account");
            return true;
        }
        // An account bound before keeps its user, who gets this device too.
        sAccount* owner = &m_accounts[id];
        // If 1001 holds network 2 with "abc" and 1002 binds the same pair, the owner becomes 1001.
        // The pair is stored only with its owner, so no two accounts hold it.
        for (auto& entry : m_accounts) {
            const auto bound = entry.second.social.find(network);
            if (bound != entry.second.social.end() && bound->second == networkUser)
                owner = &entry.second;
        }
        // With the owner being the caller, the loop would append to the very vector it walks and
        // invalidate its iterators. Otherwise the copied devices let the caller log in as the
        // owner through "login/simple".
        if (owner->userId != id)
            for (const std::string& device : m_accounts[id].devices)
                owner->devices.push_back(device);
        // An account keeps one id per network, so binding a second one replaces the first.
        owner->social[network] = networkUser;
        std::string accounts;
        for (const auto& social : owner->social)
            accounts += (accounts.empty() ? "\"" : ",\"") + std::to_string(social.first) + "\":\"" + social.second + "\"";
        note("bound user " + std::to_string(id) + " to user " + std::to_string(owner->userId));
        // The user id sent back is the owner's and may differ from the one in the request. The
        // caller's session is not moved; it still belongs to the old user.
        response = jsonAnswer("{\"user_id\":" + std::to_string(owner->userId) +
                              ",\"user_info\":[{\"lang\":\"en\",\"utc_offset\":0}],\"social_accounts\":{" + accounts +
                              "}}");
        return true;
    }
    return false;
}
