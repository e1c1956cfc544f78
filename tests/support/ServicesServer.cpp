/*
 * Takes each HTTP request through handle, which decodes it into fields and files, checks its
 * signature, records it and then picks an answer. With a valid signature the choice runs from the
 * scripted answers, through the in-memory tournament, accounts and backup for paths under the
 * slug, to the path's default. Tests configure and inspect the server while its threads call
 * handle, so both sides take m_mutex. handle holds it until the answer is ready, and the private
 * helpers it calls rely on that and must not lock again. The static decoders and signatureOf use
 * no members and need no lock.
 */
#include "ServicesServer.h"

#include <openssl/evp.h>
#include <openssl/hmac.h>

#include <algorithm>
#include <cstdio>
#include <utility>

namespace {

// Gives 0 to 15 for a hex digit of either case and -1 for the rest, which lets percentDecode tell
// an escape from a stray "%".
int hexValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

std::string base64(const std::string& bytes)
{
    // EVP_EncodeBlock writes 4 characters for each started group of 3 bytes and then a NUL, hence
    // the extra byte: 20 bytes need 4 * 7 + 1 = 29. Its result leaves the NUL out, so the resize
    // below ends at 28.
    std::string out(4 * ((bytes.size() + 2) / 3) + 1, '\0');
    const int n = EVP_EncodeBlock(reinterpret_cast<unsigned char*>(&out[0]),
                                  reinterpret_cast<const unsigned char*>(bytes.data()), static_cast<int>(bytes.size()));
    out.resize(static_cast<size_t>(n));
    return out;
}

std::string jsonText(const std::string& text)
{
    std::string out = "\"";
    // As unsigned char, bytes from 0x80 up do not turn negative and fall into the control
    // character branch, so UTF-8 text passes through unchanged.
    for (unsigned char c : text) {
        if (c == '"' || c == '\\') {
            out += '\\';
            out += static_cast<char>(c);
        } else if (c < 0x20) {
            char buffer[8];
            std::snprintf(buffer, sizeof buffer, "\\u%04x", c);
            out += buffer;
        } else {
            out += static_cast<char>(c);
        }
    }
    return out + "\"";
}

// A missing field reads as empty text, which atoi in memoryBackup then turns into 0.
std::string first(const ServicesServer::Fields& fields, const std::string& name)
{
    const auto it = fields.find(name);
    return it == fields.end() ? std::string() : it->second;
}

LocalHttpServer::Response json(std::string body)
{
    LocalHttpServer::Response response = LocalHttpServer::Response::ok(std::move(body));
    response.headers.emplace_back("Content-Type", "application/json");
    return response;
}

} // namespace

ServicesServer::ServicesServer(std::string secret, LocalHttpServer::Mode mode, uint16_t port)
    : m_secret(std::move(secret)), m_http(mode, port)
{
    // The default document is built from m_http's URL, so it has to wait until the initializer
    // list has made m_http. It is stored without the lock, which is why the handler is installed
    // only afterwards.
    m_configuration = defaultConfiguration();
    m_http.setHandler([this](const LocalHttpServer::Request& request) { return handle(request); });
}

std::string ServicesServer::defaultConfiguration() const
{
    const std::string base = url("");
    return "<Services>\n  <loginService>" + base + "</loginService>\n  <backupService>" + base +
           "</backupService>\n  <tournamentService>" + base + "</tournamentService>\n  <applicationSlug>" + kSlug +
           "</applicationSlug>\n</Services>\n";
}

void ServicesServer::setConfiguration(std::string document)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_configuration = std::move(document);
}

// Answers to one path queue up and are used once each. The path is matched exactly and without a
// query, and a request with a bad signature does not use one up.
void ServicesServer::answer(const std::string& path, LocalHttpServer::Response response)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_answers[path].push_back(std::move(response));
}

// Unlike a scripted answer this one stays and serves repeatedly, until another call for the path
// replaces it.
void ServicesServer::setDefaultAnswer(const std::string& path, LocalHttpServer::Response response)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_defaults[path] = std::move(response);
}

void ServicesServer::enableMemoryBackup()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_memoryBackup = true;
}

void ServicesServer::enableMemoryTournament()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    // A second call keeps the running tournament and its state.
    if (!m_tournament)
        m_tournament = std::make_unique<ServicesTournament>();
}

// The function is called with m_mutex held, so it must not call members that lock, such as
// requests() or answer(): the mutex is not recursive.
void ServicesServer::setLog(std::function<void(const std::string&)> log)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_log = std::move(log);
}

// Returns a copy, so the caller can walk it while further requests arrive.
std::vector<ServicesServer::Request> ServicesServer::requests() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_requests;
}

size_t ServicesServer::requestCount() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_requests.size();
}

// Also true when nothing has been recorded yet, so a test may want to check requestCount() as
// well.
bool ServicesServer::everySignatureValid() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return std::all_of(m_requests.begin(), m_requests.end(),
                       [](const Request& r) { return !r.signatureChecked || r.signatureValid; });
}

std::string ServicesServer::signatureOf(const Fields& fields, const std::string& secret)
{
    std::vector<std::pair<std::string, std::string>> pairs;
    for (const auto& field : fields)
        if (field.first != "sig")
            pairs.push_back(field);
    // The multimap orders by name only and keeps equal names in insertion order. Sorting the pairs
    // orders their values too, so the signature does not depend on the order of sending: b=2, a=3,
    // a=1 gives "a=1a=3b=2" before the secret.
    std::sort(pairs.begin(), pairs.end());
    std::string text;
    for (const auto& pair : pairs)
        text += pair.first + "=" + pair.second;
    text += secret;
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int size = 0;
    HMAC(EVP_sha1(), secret.data(), static_cast<int>(secret.size()),
         reinterpret_cast<const unsigned char*>(text.data()), text.size(), digest, &size);
    std::string sig = base64(std::string(reinterpret_cast<const char*>(digest), size));
    // A plain "+" in a form or query would be decoded to a blank. The "=" padding stays, and a
    // client has to send it as well.
    std::replace(sig.begin(), sig.end(), '+', '-');
    std::replace(sig.begin(), sig.end(), '/', '_');
    return sig;
}

std::string ServicesServer::percentDecode(const std::string& text)
{
    std::string out;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '+') {
            out += ' ';
        } else if (text[i] == '%' && i + 2 < text.size() && hexValue(text[i + 1]) >= 0 &&
                   hexValue(text[i + 2]) >= 0) {
            out += static_cast<char>(hexValue(text[i + 1]) * 16 + hexValue(text[i + 2]));
            i += 2;
        } else {
            out += text[i];
        }
    }
    return out;
}

ServicesServer::Fields ServicesServer::formFields(const std::string& text)
{
    Fields fields;
    if (text.empty())
        return fields;
    size_t start = 0;
    // The "<=" lets an empty last piece count, so "a=1&" gives a second field with an empty name
    // and value. After the last piece, start is text.size() + 1 and the loop ends.
    while (start <= text.size()) {
        size_t end = text.find('&', start);
        if (end == std::string::npos)
            end = text.size();
        const std::string field = text.substr(start, end - start);
        const size_t equals = field.find('=');
        // Splitting comes before decoding, so an escaped "&" or "=" stays part of its name or
        // value. Only the first "=" separates, and a piece without one gets an empty value.
        fields.emplace(percentDecode(field.substr(0, equals)),
                       equals == std::string::npos ? std::string() : percentDecode(field.substr(equals + 1)));
        start = end + 1;
    }
    return fields;
}

ServicesServer::Fields ServicesServer::queryFields(const std::string& target)
{
    const size_t question = target.find('?');
    return question == std::string::npos ? Fields() : formFields(target.substr(question + 1));
}

// The type is matched in lower case and at the start only. The value runs to the next ";" or the
// end, and quotes around it would be kept as part of the boundary.
std::string ServicesServer::boundaryOf(const std::string& contentType)
{
    if (contentType.compare(0, 19, "multipart/form-data") != 0)
        return std::string();
    const size_t at = contentType.find("boundary=");
    if (at == std::string::npos)
        return std::string();
    const std::string value = contentType.substr(at + 9);
    return value.substr(0, value.find(';'));
}

// Walks from delimiter to delimiter, with "at" on the "--" of the current one. Parts read before
// an error stay in fields and files, so the caller has to go by the result.
bool ServicesServer::multipartFields(const std::string& body, const std::string& boundary, Fields& fields,
                                     std::map<std::string, std::string>& files)
{
    const std::string delimiter = "--" + boundary;
    if (boundary.empty() || body.compare(0, delimiter.size(), delimiter) != 0)
        return false;
    size_t at = 0;
    for (;;) {
        const size_t after = at + delimiter.size();
        // The closing delimiter must end with a line break and be the last thing in the body.
        if (body.compare(after, 4, "--\r\n") == 0)
            return after + 4 == body.size();
        if (body.compare(after, 2, "\r\n") != 0)
            return false;
        const size_t headStart = after + 2;
        const size_t headEnd = body.find("\r\n\r\n", headStart);
        if (headEnd == std::string::npos)
            return false;
        // The line break before a delimiter belongs to the delimiter and not to the value, so
        // binary data keeps its exact bytes.
        const size_t next = body.find("\r\n" + delimiter, headEnd + 4);
        if (next == std::string::npos)
            return false;
        const std::string head = body.substr(headStart, headEnd - headStart);
        const std::string value = body.substr(headEnd + 4, next - headEnd - 4);
        const size_t nameAt = head.find("; name=\"");
        if (nameAt == std::string::npos)
            return false;
        const size_t nameStart = nameAt + 8;
        const size_t nameEnd = head.find('"', nameStart);
        if (nameEnd == std::string::npos)
            return false;
        const std::string name = head.substr(nameStart, nameEnd - nameStart);
        // A repeated file name field replaces the earlier part, while repeated text fields are all
        // kept and all signed.
        if (head.find("; filename=\"", nameEnd) != std::string::npos)
            files[name] = value;
        else
            fields.emplace(name, value);
        // Skips the two bytes of the line break, so that "at" is on the delimiter again.
        at = next + 2;
    }
}

LocalHttpServer::Response ServicesServer::handle(const LocalHttpServer::Request& http)
{
    Request request;
    request.http = http;
    request.path = http.target.substr(0, http.target.find('?'));
    std::lock_guard<std::mutex> lock(m_mutex);
    // Only a GET gets the configuration unsigned; another method on this path goes through the
    // signature check.
    if (request.path == kConfigPath && http.method == "GET") {
        m_requests.push_back(request);
        if (m_log)
            m_log(http.method + " " + request.path + " (the configuration)");
        LocalHttpServer::Response response = LocalHttpServer::Response::ok(m_configuration);
        response.headers.emplace_back("Content-Type", "text/xml");
        return response;
    }
    request.fields = queryFields(http.target);
    bool wellFormed = true;
    if (http.method == "POST") {
        request.boundary = boundaryOf(http.header("Content-Type"));
        if (!request.boundary.empty())
            wellFormed = multipartFields(http.body, request.boundary, request.fields, request.files);
        else
            for (const auto& field : formFields(http.body))
                request.fields.insert(field);
    }
    request.signatureChecked = true;
    const auto sig = request.fields.equal_range("sig");
    // Exactly one "sig" is accepted. The count is tested before sig.first is read, as with no
    // match there is no element to read. A malformed multipart body fails here too, whatever its
    // "sig".
    request.signatureValid = wellFormed && std::distance(sig.first, sig.second) == 1 &&
                             sig.first->second == signatureOf(request.fields, m_secret);
    request.sessionUser = request.signatureValid ? sessionUserOf(request) : 0;
    // Recorded before any refusal, so tests also see the requests that were turned down.
    m_requests.push_back(request);
    if (m_log)
        m_log(http.method + " " + request.path + (request.signatureValid ? " signature ok" : " bad signature") +
              (request.sessionUser ? ", session of user " + std::to_string(request.sessionUser) : std::string()));
    if (!request.signatureValid)
        return json(R"({"errorCode":1,"errorMessage":"bad signature"})");

    auto scripted = m_answers.find(request.path);
    if (scripted != m_answers.end() && !scripted->second.empty()) {
        LocalHttpServer::Response response = std::move(scripted->second.front());
        scripted->second.pop_front();
        return response;
    }
    const std::string slug = kSlug;
    // The "/" is part of the comparison: "/bg/save_profile" gives "save_profile", while
    // "/bgx/save_profile" goes on to the defaults.
    if (request.path.compare(0, slug.size() + 1, slug + "/") == 0) {
        const std::string operation = request.path.substr(slug.size() + 1);
        LocalHttpServer::Response response;
        if (m_tournament && m_tournament->handle(operation, http.method, request.fields, response))
            return response;
        if (m_memoryAccounts && memoryAccount(operation, request, response))
            return response;
        // The tournament and the accounts return false for what they don't handle, but the backup
        // answers every operation. It therefore comes last, and with it on, defaults for paths
        // under the slug are not reached.
        if (m_memoryBackup)
            return memoryBackup(operation, request);
    }
    const auto fallback = m_defaults.find(request.path);
    return fallback != m_defaults.end() ? fallback->second : json("{}");
}

LocalHttpServer::Response ServicesServer::memoryBackup(const std::string& operation, const Request& request)
{
    // With accounts, a user sees only what was saved under that user.
    if (m_memoryAccounts && request.sessionUser == 0)
        return json(R"({"errorCode":107,"errorMessage":"not logged in"})");
    // Without accounts all uploads share user 0.
    const int user = m_memoryAccounts ? request.sessionUser : 0;
    if (operation == "list_profiles") {
        // The newest first.
        std::string list = "[";
        for (auto it = m_stored.rbegin(); it != m_stored.rend(); ++it) {
            const StoredProfile& s = *it;
            if (s.userId != user)
                continue;
            // A list longer than its "[" already holds an entry and needs a comma.
            if (list.size() > 1)
                list += ",";
            list += R"({"profile_id":)" + std::to_string(s.id) + R"(,"human_name":)" + jsonText(s.humanName) +
                    R"(,"score":)" + std::to_string(s.score) + R"(,"created":"saved","updated":"saved"})";
        }
        return json(list + "]");
    }
    if (operation == "get_profile") {
        // Ids start at 1, so a missing or non-numeric id becomes 0 and finds nothing.
        const int id = std::atoi(first(request.fields, "profile_id").c_str());
        for (const StoredProfile& s : m_stored)
            if (s.id == id && s.userId == user)
                return json(R"({"profile_hash":)" + jsonText(s.hash) + R"(,"profile_data":")" + base64(s.data) +
                            "\"}");
        return json(R"({"errorCode":1201,"errorMessage":"no such profile"})");
    }
    if (operation == "save_profile") {
        const auto data = request.files.find("profile_data");
        if (data == request.files.end())
            return json(R"({"errorCode":2,"errorMessage":"no profile data"})");
        StoredProfile stored;
        // Profiles are only ever appended, so the count plus one is a free id. seedProfile numbers
        // the same way, and the ids run across all users.
        stored.id = static_cast<int>(m_stored.size()) + 1;
        stored.userId = user;
        stored.humanName = first(request.fields, "human_name");
        stored.score = std::atoi(first(request.fields, "score").c_str());
        stored.hash = first(request.fields, "profile_hash");
        stored.data = data->second;
        m_stored.push_back(stored);
        return json(R"({"profile_id":)" + std::to_string(stored.id) + "}");
    }
    return json(R"({"errorCode":3,"errorMessage":"unknown request"})");
}

std::vector<ServicesServer::StoredProfile> ServicesServer::storedProfiles() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_stored;
}
