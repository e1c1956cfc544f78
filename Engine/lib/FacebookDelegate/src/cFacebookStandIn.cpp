/*
 * Plays the part of the Facebook service on the local machine: the outcomes of logins, dialogs and
 * reads come from a settings section. A call is normally written to a log first, then its answer
 * is worked out at once from the object's own lists, and the callback is queued on the main
 * thread. Session and request changes therefore take effect before the caller hears of them.
 * Forgotten app requests are the one thing read back on the next run. Queued callbacks are dropped
 * once the object is gone.
 */
#include "cFacebookStandIn.h"

#include "online/RecordFile.h"
#include "online/ReportStandIns.h"


#include <cstdio>
#include <filesystem>
#include <sstream>

namespace fs = std::filesystem;

// Both names are relative to the documents directory; record creates the folder in front of the
// log name when needed.
const char* const cFacebookStandIn::kLogName = "outbox/social.log";
const char* const cFacebookStandIn::kDeletedName = "social_deleted_requests.txt";

namespace {

// A JSON text written in order, the commas put in by itself.
class Writer {
public:
    // m_first decides about commas: it is true right after an opening bracket or a key, when the
    // next item needs none. For {"a":1,"b":2} the key a follows the bracket without a comma, 1
    // follows the colon, and b gets a comma because writing 1 left m_first false.
    void StartObject() { open('{'); }
    void EndObject() { close('}'); }
    void StartArray() { open('['); }
    void EndArray() { close(']'); }
    void Key(const std::string& key)
    {
        String(key);
        m_text += ':';
        // The value after the colon must not get a comma, so the flag goes back to true although
        // an item has just been written.
        m_first = true;
    }
    void String(const std::string& text)
    {
        separate();
        Engine::appendJsonString(m_text, text);
    }
    void Int64(int64_t value) { raw(std::to_string(value)); }
    void Bool(bool value) { raw(value ? "true" : "false"); }
    // The pointer belongs to the writer and goes stale with the next write or the writer's end, so
    // callers copy the text at once.
    const char* GetString() const { return m_text.c_str(); }

private:
    void separate()
    {
        if (!m_first)
            m_text += ',';
        m_first = false;
    }
    void raw(const std::string& text)
    {
        separate();
        m_text += text;
    }
    void open(char c)
    {
        separate();
        m_text += c;
        m_first = true;
    }
    void close(char c)
    {
        m_text += c;
        // The closed object or array counts as a written item of its parent, so a sibling after it
        // gets a comma.
        m_first = false;
    }

    std::string m_text;
    bool m_first = true;
};

void writeText(Writer& writer, const std::string& text)
{
    writer.String(text);
}

// Ids of digits only go out as numbers, as the service sends them.
void writeId(Writer& writer, const std::string& id)
{
    // At most 15 digits pass, so stoll cannot overflow. An id such as 12345 goes out bare, while a
    // longer one or one with letters goes out in quotes.
    const bool digits = !id.empty() && id.size() < 16 && id.find_first_not_of("0123456789") == std::string::npos;
    if (digits)
        writer.Int64(std::stoll(id));
    else
        writeText(writer, id);
}

// Makes the settings words independent of case, for A to Z only. The fallback stands in for a
// missing entry, not for one that is present but empty.
std::string lower(const Platform::cPlistValue& value, const char* fallback)
{
    std::string text = value.isNone() ? fallback : std::string(value.asString());
    for (char& c : text)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    return text;
}

std::string documentsFile(const char* name)
{
    return (fs::path(Platform::getDocumentsPath().c_str()) / name).string();
}

// The ids quoted as string literals in a query, quotes inside escaped.
std::vector<std::string> quotedLiterals(const std::string& text)
{
    std::vector<std::string> out;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '\'')
            continue;
        std::string literal;
        // Starts behind the opening quote and stops on the closing one, which the outer loop then
        // steps over. From ('12','a\'b') the results are 12 and a'b. A literal without a closing
        // quote runs to the end of the text.
        for (++i; i < text.size() && text[i] != '\''; ++i) {
            // Skips the backslash and takes the next character as it is, so an escaped quote does
            // not end the literal.
            if (text[i] == '\\' && i + 1 < text.size())
                ++i;
            literal += text[i];
        }
        out.push_back(literal);
    }
    return out;
}

// Picks the digit-only pieces out of a dialog parameter. From "[12,34]" the brackets and the comma
// cut out 12 and 34, while a piece with any other character in it, such as a word, is dropped.
std::vector<std::string> splitIds(const std::string& text)
{
    std::vector<std::string> out;
    std::string current;
    for (char c : text) {
        if (c == ',' || c == '[' || c == ']' || c == ' ' || c == ':') {
            if (!current.empty() && current.find_first_not_of("0123456789") == std::string::npos)
                out.push_back(current);
            current.clear();
        } else {
            current += c;
        }
    }
    // The last piece has no separator behind it, so it is checked once more after the loop.
    if (!current.empty() && current.find_first_not_of("0123456789") == std::string::npos)
        out.push_back(current);
    return out;
}

} // namespace

// m_alive carries no data; its lifetime is what deliver watches.
cFacebookStandIn::cFacebookStandIn(const Platform::cPlistValue& section) : m_alive(std::make_shared<char>(0))
{
    // Only the word cached counts here; anything else means there is no session to reopen.
    m_cached = lower(section["Session"], "none") == "cached";
    // Unknown words are not rejected in these four settings; they end in the last branch of the
    // method that uses them. For the login that is a closed session.
    m_login = lower(section["Login"], "open");
    m_share = lower(section["ShareDialog"], "cancelled");
    m_feed = lower(section["FeedDialog"], "closed");
    m_requestDialog = lower(section["RequestDialog"], "closed");
    const auto person = [](const Platform::cPlistValue& entry) {
        sPerson p;
        p.id = entry["Id"].asString();
        p.name = entry["Name"].asString();
        p.email = entry["Email"].asString();
        p.picture = entry["Picture"].asString();
        p.appUser = entry["AppUser"].asBool(false);
        return p;
    };
    m_me = person(section["Me"]);
    for (const Platform::cPlistValue& entry : section["Friends"].items())
        m_friends.push_back(person(entry));
    // The group is read with the same reader as a person, so its id, name and picture share the
    // layout; link and likes are kept apart.
    m_group = person(section["Group"]);
    m_groupLink = section["Group"]["Link"].asString();
    m_groupLikes = section["Group"]["Likes"].asInt(0);
    for (const Platform::cPlistValue& entry : section["Likes"].items())
        m_likes.insert(entry.asString());
    m_likeOnOpen = section["LikeOnOpen"].asBool(false);
    for (const Platform::cPlistValue& entry : section["AppRequests"].items()) {
        sRequest request;
        request.id = entry["Id"].asString();
        request.from = entry["From"].asString();
        // Kept separately so that a request without data can be told from one whose data is an
        // empty string.
        request.hasData = entry.has("Data");
        request.data = entry["Data"].asString();
        m_requests.push_back(request);
    }
    // The entries are the kinds answerGet sorts reads into: fql, apprequests, likes, friends,
    // group and user. They are compared as written, so the case must match.
    for (const Platform::cPlistValue& entry : section["Fail"].items())
        m_fail.insert(entry.asString());

    std::string text;
    // One id per line. If the file cannot be read the set stays empty and the requests in the
    // settings all show up again; lines that are not identifiers are skipped.
    if (Engine::records::readFile(documentsFile(kDeletedName).c_str(), text) == Engine::records::eRead::Read) {
        std::istringstream lines(text);
        for (std::string line; std::getline(lines, line);)
            if (Engine::records::isIdentifier(line))
                m_deleted.insert(line);
    }
}

cFacebookStandIn::~cFacebookStandIn() = default;

// Adds one JSON object per line, for example {"method":"OPEN","path":"42","parameters":{}}, so the
// log can be read line by line.
void cFacebookStandIn::record(const std::string& method, const std::string& path, const Params& params) const
{
    Writer writer;
    writer.StartObject();
    writer.Key("method");
    writeText(writer, method);
    writer.Key("path");
    writeText(writer, path);
    writer.Key("parameters");
    writer.StartObject();
    for (const auto& [name, value] : params) {
        writer.Key(name);
        writeText(writer, value);
    }
    writer.EndObject();
    writer.EndObject();

    Platform::log("(II) Facebook stand-in: %s", writer.GetString());
    const fs::path file = fs::path(Platform::getDocumentsPath().c_str()) / kLogName;
    // The error code keeps create_directories from throwing; a folder that could not be made shows
    // up when fopen fails below.
    std::error_code error;
    fs::create_directories(file.parent_path(), error);
    // Opened for appending, so earlier lines stay, and closed after each entry so that the text is
    // written out.
    if (FILE* out = std::fopen(file.c_str(), "a")) {
        std::fprintf(out, "%s\n", writer.GetString());
        std::fclose(out);
    } else {
        Platform::log("(EE) Facebook stand-in: %s could not be written", kLogName);
    }
}

void cFacebookStandIn::deliver(std::function<void()> task)
{
    // The queue holds only a weak reference, so a waiting task does not keep the client marked as
    // alive. If the client was destroyed in the meantime, lock returns null and the task is
    // dropped without a call.
    std::weak_ptr<char> alive = m_alive;
    Platform::postToMainThread([alive, task = std::move(task)] {
        if (alive.lock())
            task();
    });
}

// Opens the session silently: no log line and no callback, so the caller has to carry on by
// itself.
void cFacebookStandIn::reopenCached()
{
    if (m_cached)
        m_open = true;
}

void cFacebookStandIn::openSession(SessionDone done)
{
    record("LOGIN", "oauth", {{"permissions", "public_profile,user_friends,email"}});
    // Copied because the queued task must not reach back into the object for it.
    const std::string outcome = m_login;
    if (outcome == "open") {
        // Set before the callback is queued, so writes through graph are accepted from here on.
        // m_cached lets reopenCached succeed after a closeSession that kept the token. The other
        // outcomes leave both flags alone.
        m_open = m_cached = true;
    }
    // done is called without a test, so it must not be empty.
    deliver([outcome, done = std::move(done)] {
        if (outcome == "open")
            done(eSession::Open, "");
        else if (outcome == "error")
            done(eSession::Error, "The login failed");
        else
            done(eSession::Closed, "");
    });
}

void cFacebookStandIn::closeSession(bool clearToken)
{
    m_open = false;
    // Keeping the token means a later reopenCached opens the session again; clearing it means only
    // openSession can.
    if (clearToken)
        m_cached = false;
}

const cFacebookStandIn::sPerson* cFacebookStandIn::findPerson(const std::string& id) const
{
    // The player answers to "me" as well as to the configured id. The check for an empty id keeps
    // an empty lookup from matching a player who has none.
    if (id == "me" || (!m_me.id.empty() && id == m_me.id))
        return &m_me;
    for (const sPerson& person : m_friends)
        if (person.id == id)
            return &person;
    // Callers must handle null for an unknown id. Other results point into this object and must
    // not outlive it.
    return nullptr;
}

// Does not parse the query; it looks for two fixed phrases and, failing these, for quoted ids. The
// phrases must therefore match to the space.
cFacebookStandIn::sGraphAnswer cFacebookStandIn::answerFql(const std::string& query) const
{
    std::vector<const sPerson*> people;
    if (query.find("is_app_user = 1") != std::string::npos || query.find("is_app_user != 1") != std::string::npos) {
        // The two phrases cannot be mixed up, since "is_app_user != 1" does not contain
        // "is_app_user = 1". The first picks friends who use the app, the second the rest; the
        // player is in neither list.
        const bool playing = query.find("is_app_user = 1") != std::string::npos;
        for (const sPerson& person : m_friends)
            if (person.appUser == playing)
                people.push_back(&person);
    } else {
        // The result follows the order of the ids in the query, and ids that nobody has are left
        // out without an error.
        for (const std::string& id : quotedLiterals(query))
            if (const sPerson* person = findPerson(id))
                people.push_back(person);
    }
    Writer writer;
    writer.StartObject();
    writer.Key("data");
    writer.StartArray();
    for (const sPerson* person : people) {
        writer.StartObject();
        writer.Key("uid");
        writeId(writer, person->id);
        writer.Key("name");
        writeText(writer, person->name);
        writer.Key("is_app_user");
        writer.Bool(person->appUser);
        writer.Key("pic_square");
        writeText(writer, person->picture);
        writer.EndObject();
    }
    writer.EndArray();
    writer.EndObject();
    return {false, "", writer.GetString()};
}

// Sorts the path into a kind, lets the settings fail that kind, and otherwise builds the JSON body
// for it.
cFacebookStandIn::sGraphAnswer cFacebookStandIn::answerGet(const std::string& fullPath, const Params& params) const
{
    // Drops a query string from the path; without a question mark find returns npos and substr
    // keeps the whole path.
    const std::string path = fullPath.substr(0, fullPath.find('?'));
    const auto failure = [](const std::string& text) { return sGraphAnswer{true, text, ""}; };
    // The first match wins, and whatever matches nothing counts as a user id. The group test has
    // to come before that fallback, or the group's id would be looked up as a person.
    std::string kind;
    if (path == "/fql")
        kind = "fql";
    else if (path.size() > 12 && path.compare(path.size() - 12, 12, "/apprequests") == 0)
        kind = "apprequests";
    else if (path.find("/likes/") != std::string::npos)
        kind = "likes";
    else if (path.size() > 8 && path.compare(path.size() - 8, 8, "/friends") == 0)
        kind = "friends";
    else if (!m_group.id.empty() && path == m_group.id)
        kind = "group";
    else
        kind = "user";
    // Checked before any lookup, so a kind set to fail gives this error even for an unknown id.
    if (m_fail.count(kind))
        return failure("The stand-in fails " + kind + " reads");
    if (kind == "fql") {
        const auto q = params.find("q");
        return answerFql(q == params.end() ? "" : q->second);
    }

    Writer writer;
    // Nests the address as {"picture":{"data":{"url":...}}}, while answerFql writes it flat as
    // pic_square.
    const auto writePicture = [&writer](const std::string& url) {
        writer.Key("picture");
        writer.StartObject();
        writer.Key("data");
        writer.StartObject();
        writer.Key("url");
        writeText(writer, url);
        writer.EndObject();
        writer.EndObject();
    };
    const auto writePerson = [&](const sPerson& person) {
        writer.StartObject();
        writer.Key("id");
        writeId(writer, person.id);
        writer.Key("name");
        writeText(writer, person.name);
        writer.Key("email");
        writeText(writer, person.email);
        writePicture(person.picture);
        writer.EndObject();
    };

    if (kind == "user") {
        const sPerson* person = findPerson(path);
        if (!person)
            return failure("Unknown path components: " + path);
        writePerson(*person);
    } else if (kind == "friends") {
        // Cuts off the 8 characters of "/friends": "me/friends" leaves "me". The person only has
        // to exist, since the list is the same for anyone found.
        if (!findPerson(path.substr(0, path.size() - 8)))
            return failure("Unknown path components: " + path);
        writer.StartObject();
        writer.Key("data");
        writer.StartArray();
        for (const sPerson& person : m_friends)
            writePerson(person);
        writer.EndArray();
        writer.EndObject();
    } else if (kind == "group") {
        writer.StartObject();
        writer.Key("id");
        writeId(writer, m_group.id);
        writer.Key("name");
        writeText(writer, m_group.name);
        writer.Key("link");
        writeText(writer, m_groupLink);
        writer.Key("likes");
        writer.Int64(m_groupLikes);
        writePicture(m_group.picture);
        writer.EndObject();
    } else if (kind == "likes") {
        // Takes what follows the 7 characters of "/likes/": in "me/likes/123" they start at index
        // 2, so the page is what begins at index 9, 123.
        const std::string page = path.substr(path.find("/likes/") + 7);
        writer.StartObject();
        writer.Key("data");
        writer.StartArray();
        // Without a page id: every page the player likes.
        for (const std::string& liked : m_likes) {
            // An unliked page gives an empty data array and no error, so the reader has to check
            // whether there is an entry.
            if (!page.empty() && liked != page)
                continue;
            writer.StartObject();
            writer.Key("id");
            writeId(writer, liked);
            writer.EndObject();
        }
        writer.EndArray();
        writer.EndObject();
    } else {
        writer.StartObject();
        writer.Key("data");
        writer.StartArray();
        for (const sRequest& request : m_requests) {
            // Requests forgotten in this run or an earlier one stay in m_requests and are only
            // filtered out here.
            if (m_deleted.count(request.id))
                continue;
            writer.StartObject();
            writer.Key("id");
            // Written as text even when it is all digits, unlike the sender's id below, which may
            // go out as a number.
            writeText(writer, request.id);
            writer.Key("from");
            writer.StartObject();
            writer.Key("id");
            writeId(writer, request.from);
            // A sender who is neither the player nor a friend is given with the id alone, so the
            // name can be absent.
            if (const sPerson* sender = findPerson(request.from)) {
                writer.Key("name");
                writeText(writer, sender->name);
            }
            writer.EndObject();
            if (request.hasData) {
                writer.Key("data");
                writeText(writer, request.data);
            }
            writer.EndObject();
        }
        writer.EndArray();
        writer.EndObject();
    }
    return {false, "", writer.GetString()};
}

void cFacebookStandIn::forgetRequest(const std::string& id)
{
    // Only identifiers are stored, because the constructor skips other lines when it reads the
    // file. An id already in the set returns here and saves a rewrite.
    if (!Engine::records::isIdentifier(id) || !m_deleted.insert(id).second)
        return;
    std::string text;
    // The file is replaced as a whole, so the full set is written and not only the new id.
    for (const std::string& known : m_deleted)
        text += known + "\n";
    Engine::records::writeFileAtomically(documentsFile(kDeletedName).c_str(), text);
}

void cFacebookStandIn::graph(const std::string& method, const std::string& path, const Params& params,
                             GraphDone done)
{
    // Logged before the answer is known, so refused and failing requests are in the log as well.
    record(method, path, params);
    sGraphAnswer answer;
    if (method == "GET") {
        answer = answerGet(path, params);
    } else if (method == "DELETE") {
        bool known = false;
        // A request counts as known only until it is deleted: the first DELETE answers true, and a
        // second one for the same id gets the error.
        for (const sRequest& request : m_requests)
            known = known || (request.id == path && !m_deleted.count(path));
        if (known) {
            forgetRequest(path);
            answer.body = "true";
        } else {
            answer = {true, "Unknown object " + path, ""};
        }
    } else if (!m_open) {
        answer = {true, "An active access token must be used", ""};
    } else {
        // Every write that gets here succeeds with a fresh id: with m_serial at 4 the body is
        // {"id":"5"}. Feed posts and sent requests draw on the same counter, so the numbers do not
        // repeat among them.
        answer.body = "{\"id\":\"" + std::to_string(++m_serial) + "\"}";
    }
    // Without a callback nothing is queued, but the log line and the state changes above have
    // still happened.
    if (done)
        deliver([answer, done = std::move(done)] { done(answer); });
}

bool cFacebookStandIn::presentShareDialog(const std::string& text, const std::string& url, ShareDone done)
{
    // False means that no dialog was shown: nothing is logged and done is never called, so the
    // caller has to take another way.
    if (m_share == "unavailable")
        return false;
    record("DIALOG", "share", {{"text", text}, {"url", url}});
    const std::string outcome = m_share;
    deliver([outcome, done = std::move(done)] {
        if (outcome == "error")
            done(false, "The share failed");
        else
            done(outcome == "posted", "");
    });
    return true;
}

void cFacebookStandIn::presentDialog(const std::string& name, const Params& params, DialogDone done)
{
    record("DIALOG", name, params);
    sDialogAnswer answer;
    // Only "feed" has a setting of its own; dialogs of any other name follow the request setting.
    const std::string& outcome = name == "feed" ? m_feed : m_requestDialog;
    if (outcome == "error") {
        answer.error = "The dialog failed";
    } else if (name == "feed") {
        // Completed only means that the dialog ended without an error. Whether something was
        // posted shows in the address: with player id 42 and m_serial at 6 it ends in
        // ?post_id=42_7, and a closed dialog gives it without a query.
        answer.completed = true;
        if (outcome == "posted")
            answer.url = "fbconnect://success?post_id=" + m_me.id + "_" + std::to_string(++m_serial);
        else if (outcome != "no_url")
            answer.url = "fbconnect://success";
    } else {
        answer.completed = true;
        answer.url = "fbconnect://success";
        if (outcome == "sent") {
            std::vector<std::string> to;
            // Takes the recipients from the first of the three parameters that yields a numeric
            // id; one that is present but holds none lets the next be tried.
            for (const char* key : {"to", "filters", "suggestions"}) {
                const auto it = params.find(key);
                if (to.empty() && it != params.end())
                    to = splitIds(it->second);
            }
            // For recipients 12 and 34 with m_serial at 6 this appends
            // ?request=7&to%5B0%5D=12&to%5B1%5D=34. %5B and %5D are the escaped square brackets,
            // so a reader has to unescape them or look for them in this form.
            answer.url += "?request=" + std::to_string(++m_serial);
            for (size_t i = 0; i < to.size(); ++i)
                answer.url += "&to%5B" + std::to_string(i) + "%5D=" + to[i];
        }
    }
    if (done)
        deliver([answer, done = std::move(done)] { done(answer); });
}

void cFacebookStandIn::openProfile(const std::string& id)
{
    record("OPEN", id, {});
    // Plays a player who likes the page on seeing it: the id joins m_likes, so the next likes read
    // already contains it. The change lasts only as long as this object.
    if (m_likeOnOpen)
        m_likes.insert(id);
}
