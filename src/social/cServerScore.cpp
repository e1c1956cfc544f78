/*
 * Sends three kinds of form request to addresses read from an XML file and reports each answer
 * through a signal. send() files a record in m_pending and hands its address to the transport;
 * onResponse() finds that record again, and answer() removes it, parses the body and raises the
 * signal of its kind. A refused address ends in answer() too, with an empty body, so listeners
 * hear of it as a failure. The static callback and the posted failure reach the object through
 * m_this and do nothing when it is null.
 */
#include "cServerScore.h"

#include "Platform.h"
#include "iXML.h"
#include "system/cXmlHolder.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace {

constexpr double kMaxSeconds = 2147483647.0;

// Indexed by eRequestType, so the order must follow the enum from UpdateScore to GetTournamentId.
const char* const kNames[] = {"UpdateScore", "GetUsersScore", "GetTournamentId"};

} // namespace

cServerScore::cServerScore() : m_transport(Engine::createHttpTransport())
{
    const cXmlHolder document{Engine::cString(kFileName)};
    Engine::iXML* requests = nullptr;
    if (!document || !document->getChild(Engine::cString("requests"), requests) || !requests)
        return;
    // Last to first: of two entries with one name the first one stays.
    for (size_t i = requests->getChildCount(); i-- > 0;) {
        Engine::iXML* entry = nullptr;
        if (!requests->getChild(i, entry) || !entry)
            continue;
        const eRequestType kind = requestType(Engine::cString(entry->getAttribute("name")));
        m_urls[kind] = Engine::cString(entry->getAttribute("url"));
    }
}

cServerScore::~cServerScore()
{
    // Cancels every pending completion before the records go.
    m_transport.reset();
    m_pending.clear();
    m_urls.clear();
}

cServerScore::eRequestType cServerScore::requestType(const Engine::cString& name)
{
    for (int kind = UpdateScore; kind <= GetTournamentId; ++kind)
        if (name == kNames[kind])
            return static_cast<eRequestType>(kind);
    return Unknown;
}

// Accepts https with something after the scheme, or plain http to the local host. After the local
// address only the end, a colon or a slash may follow, so a longer host name beginning with the
// same characters is refused. The comparison is case-sensitive.
bool cServerScore::isAllowedUrl(const Engine::cString& url)
{
    if (url.rfind("https://", 0) == 0)
        return url.size() > std::strlen("https://");
    const std::string local = "http://127.0.0.1";
    if (url.rfind(local, 0) != 0)
        return false;
    return url.size() == local.size() || url[local.size()] == ':' || url[local.size()] == '/';
}

const Engine::cString& cServerScore::url(eRequestType kind)
{
    return m_urls[kind];
}

void cServerScore::update()
{
    if (m_transport)
        m_transport->update();
}

void cServerScore::updateScore(const Engine::cString& userId, int score, void* user)
{
    send(UpdateScore, user, {{"user_id", userId}, {"score", std::to_string(score)}});
}

void cServerScore::getUsersScore(const std::vector<Engine::cString>& userIds, int shift, void* user)
{
    std::string joined;
    for (const Engine::cString& id : userIds) {
        if (!joined.empty())
            joined += ',';
        joined += id;
    }
    send(GetUsersScore, user, {{"user_id", joined}, {"tournament_shift", std::to_string(shift)}});
}

void cServerScore::requestTournamentId(void* user)
{
    send(GetTournamentId, user, {});
}

void cServerScore::send(eRequestType kind, void* user, const std::vector<std::pair<const char*, std::string>>& fields)
{
    // The record is held by a unique_ptr, so its address, given to the transport below, stays the
    // same when the vector grows.
    m_pending.push_back(std::make_unique<sRequest>(sRequest{kind, user, ++m_serial}));
    sRequest* request = m_pending.back().get();
    const Engine::cString& target = url(kind);
    if (!isAllowedUrl(target) || !m_transport) {
        Platform::log("(WW) cServerScore: refused the URL \"%s\" of %s (https, or http to 127.0.0.1 only)",
                      target.c_str(), kNames[kind]);
        // The failure arrives as an answer would: later, on the main thread.
        const uint64_t serial = request->serial;
        // Captures the serial and not the pointer: by the time this runs the record may be gone
        // and its address reused, while a serial belongs to one request of the object.
        Platform::postToMainThread([serial] {
            cServerScore* self = cServerScore::m_this;
            if (!self)
                return;
            for (const auto& pending : self->m_pending)
                if (pending->serial == serial) {
                    // answer() erases from m_pending, which invalidates this loop's iterators, so
                    // the return must follow at once.
                    self->answer(pending.get(), Engine::HttpBody());
                    return;
                }
        });
        return;
    }
    // Room for two pairs of name and value; unused slots stay null and one more null closes the
    // list. The pointers borrow from fields, which lives until send() returns.
    const char* a[4] = {nullptr, nullptr, nullptr, nullptr};
    for (size_t i = 0; i < fields.size() && i < 2; ++i) {
        a[2 * i] = fields[i].first;
        a[2 * i + 1] = fields[i].second.c_str();
    }
    m_transport->postForm(target, kind, &cServerScore::onResponse, request, a[0], a[1], a[2], a[3],
                          static_cast<const char*>(nullptr));
}

void cServerScore::onResponse(const int&, const Engine::HttpBody& body, void* data)
{
    cServerScore* self = m_this;
    if (!self)
        return;
    // The data pointer is compared but not dereferenced, so one without a record is ignored.
    for (const auto& pending : self->m_pending)
        if (pending.get() == data) {
            self->answer(pending.get(), body);
            return;
        }
}

void cServerScore::answer(sRequest* pending, const Engine::HttpBody& body)
{
    // The record leaves the list first: a listener may send the next request.
    const sRequest request = *pending;
    // This erase frees the record; after it only the copy may be used.
    m_pending.erase(std::remove_if(m_pending.begin(), m_pending.end(),
                                   [pending](const std::unique_ptr<sRequest>& r) { return r.get() == pending; }),
                    m_pending.end());

    const sAnswer read = readAnswer(request.kind, body);
    switch (request.kind) {
    case UpdateScore:
        scoreUpdatedSignal.raise(read.ok, request.user);
        break;
    case GetUsersScore:
        usersScoreSignal.raise(read.ok, read.scores, request.user);
        break;
    case GetTournamentId:
        // Stored before the signal, so listeners already see the new values; a failed answer keeps
        // the old ones.
        if (read.ok) {
            tournamentId = read.info.first;
            secondsToFinish = read.info.second;
        }
        tournamentIdSignal.raise(read.ok, read.info, request.user);
        break;
    case Unknown:
        break;
    }
}

cServerScore::sAnswer cServerScore::readAnswer(eRequestType kind, const Engine::HttpBody& body)
{
    sAnswer out;
    rapidjson::Document document;
    // An empty body or one that does not parse leaves ok false, which is how a refused address
    // becomes a failure.
    if (body.empty() || !Engine::parseJsonResponse(body, document))
        return out;
    switch (kind) {
    case UpdateScore:
        out.ok = document.IsObject() && document.HasMember("rs") && document["rs"].IsInt() &&
                 document["rs"].GetInt() == 1;
        break;
    case GetUsersScore:
        // Any body that parses counts as an answer: one that is no array gives an empty list, and
        // a bad entry is skipped without spoiling the rest.
        out.ok = true;
        if (document.IsArray())
            for (const rapidjson::Value& item : document.GetArray()) {
                if (!item.IsObject() || !item.HasMember("user_id") || !item["user_id"].IsString() ||
                    !item.HasMember("score") || !item["score"].IsInt()) {
                    Platform::log("(WW) cServerScore: a score entry of another shape skipped");
                    continue;
                }
                out.scores.emplace_back(
                    Engine::cString(item["user_id"].GetString(), item["user_id"].GetStringLength()),
                    item["score"].GetInt());
            }
        break;
    case GetTournamentId:
        if (!document.IsObject() || !document.HasMember("tournament_id") || !document["tournament_id"].IsInt() ||
            !document.HasMember("seconds_to_finish") || !document["seconds_to_finish"].IsNumber()) {
            Platform::log("(WW) cServerScore: a tournament answer of another shape");
            break;
        }
        out.ok = true;
        // A negative time, say -5, becomes 0, and a huge one is cut to kMaxSeconds before the
        // conversion to float.
        out.info = TournamentInfo(document["tournament_id"].GetInt(),
                                  static_cast<float>(std::clamp(document["seconds_to_finish"].GetDouble(), 0.0,
                                                                kMaxSeconds)));
        break;
    case Unknown:
        break;
    }
    return out;
}
