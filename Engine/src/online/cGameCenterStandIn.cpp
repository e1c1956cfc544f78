/*
 * Plays the part of Game Center for one local player, with its data held in memory and mirrored in
 * a text file. The constructor reads the settings and the file; a file that fails to read or parse
 * is set aside and the data starts empty. Reports are refused until an authentication task has
 * succeeded. An accepted report is merged into the data, the whole file is rewritten at once, and
 * the result of that write goes to the completion through the main-thread queue.
 */
#include "online/cGameCenterStandIn.h"

#include "Platform.h"
#include "online/RecordFile.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>

namespace Engine {

const char* const cGameCenterStandIn::kFileName = "gamecenter.txt";

namespace {

const char* const kKind = "gamecenter";
const char* const kVersion = "1";

// Printable text of at most 64 bytes; anything else is not used as an alias.
bool usableAlias(const cString& alias)
{
    if (alias.empty() || alias.size() > 64)
        return false;
    return std::none_of(alias.begin(), alias.end(), [](char c) {
        // Without the cast, bytes from 0x80 up would be negative where char is signed and would
        // fail the test below; with it, UTF-8 letters pass.
        const unsigned char u = static_cast<unsigned char>(c);
        return u < 0x20 || u == 0x7f;
    });
}

} // namespace

cGameCenterStandIn::cGameCenterStandIn()
    : m_alive(std::make_shared<char>())
{
    const Platform::cPlistValue& section = Platform::getBundlePropertyList("config")["GameCenterStandIn"];
    m_allowAuthentication = section["Authenticate"].asBool(true);
    m_configuredAlias = section["PlayerAlias"].asString("Player");
    if (!usableAlias(m_configuredAlias)) {
        Platform::log("(WW) Game Center stand-in: the player alias is not usable; \"Player\" is used");
        m_configuredAlias = "Player";
    }

    m_path = Platform::getDocumentsPath() + "/" + kFileName;
    std::string text;
    switch (records::readFile(m_path, text)) {
    case records::eRead::Missing:
        break;
    case records::eRead::Unreadable:
        Platform::log("(EE) Game Center stand-in: '%s' cannot be read; it is ignored", m_path.c_str());
        records::setAside(m_path);
        break;
    case records::eRead::Read: {
        cString reason;
        // Parsing fills a local, so a damaged file leaves m_data empty rather than half filled.
        sData data;
        if (parseFile(text, data, reason)) {
            m_data = std::move(data);
        } else {
            Platform::log("(EE) Game Center stand-in: '%s' is damaged (%s); it is ignored", m_path.c_str(),
                          reason.c_str());
            records::setAside(m_path);
        }
        break;
    }
    }
}

// Releasing m_alive here turns authentication tasks still in the queue into no-ops.
cGameCenterStandIn::~cGameCenterStandIn() = default;

void cGameCenterStandIn::authenticate(Completion done)
{
    std::weak_ptr<char> alive = m_alive;
    Platform::postToMainThread([this, alive, done]() {
        if (alive.expired())
            return;
        // The permission is read when the task runs, so setAuthenticationAllowed() still counts
        // between the call and the task. A refusal also ends an earlier authentication and clears
        // the alias.
        m_authenticated = m_allowAuthentication;
        m_alias = m_authenticated ? m_configuredAlias : cString();
        Platform::log("(II) Game Center stand-in: local player %s", m_authenticated ? m_alias.c_str() : "refused");
        if (done)
            done(m_authenticated ? cString() : cString("The local player could not be authenticated."));
    });
}

void cGameCenterStandIn::complete(Completion done, const cString& error)
{
    if (!done)
        return;
    Platform::postToMainThread([done, error]() { done(error); });
}

void cGameCenterStandIn::reportAchievement(const cString& id, double percent, Completion done)
{
    if (!m_authenticated)
        return complete(done, "The local player is not authenticated.");
    if (!records::isIdentifier(id))
        return complete(done, "The achievement identifier is not valid.");
    // Written as a negation so that NaN, for which every comparison is false, also becomes 0.
    if (!(percent >= 0))
        percent = 0;
    percent = std::min(percent, 100.0);
    // A new id starts at 0 through operator[]. With 40 kept, a report of 25 leaves 40 and a report
    // of 60 raises it to 60.
    double& kept = m_data.achievements[id];
    kept = std::max(kept, percent);
    Platform::log("(II) Game Center stand-in: achievement %s reported at %g%%", id.c_str(), percent);
    complete(done, save() ? cString() : cString("The achievement could not be stored."));
}

void cGameCenterStandIn::reportScore(const cString& category, int64_t value, Completion done)
{
    if (!m_authenticated)
        return complete(done, "The local player is not authenticated.");
    if (!records::isIdentifier(category))
        return complete(done, "The leaderboard category is not valid.");
    if (value < 0)
        return complete(done, "The score is not valid.");
    const auto found = m_data.scores.find(category);
    // The first score is stored as it is, even 0; later ones replace it only when higher.
    if (found == m_data.scores.end())
        m_data.scores[category] = value;
    else
        found->second = std::max(found->second, value);
    Platform::log("(II) Game Center stand-in: score %lld reported to %s", static_cast<long long>(value),
                  category.c_str());
    // When the write fails, the new score stays in memory, and the next save that succeeds writes
    // it too.
    complete(done, save() ? cString() : cString("The score could not be stored."));
}

void cGameCenterStandIn::showAchievements() const
{
    Platform::log("(II) Game Center stand-in: achievements of %s", m_alias.c_str());
    for (const auto& entry : m_data.achievements)
        Platform::log("(II)   %s %g%%", entry.first.c_str(), entry.second);
}

void cGameCenterStandIn::showLeaderboards() const
{
    Platform::log("(II) Game Center stand-in: leaderboards of %s", m_alias.c_str());
    for (const auto& entry : m_data.scores)
        Platform::log("(II)   %s %lld", entry.first.c_str(), static_cast<long long>(entry.second));
}

bool cGameCenterStandIn::save()
{
    return records::writeFileAtomically(m_path, formatFile(m_data));
}

bool cGameCenterStandIn::parseFile(const std::string& text, sData& out, cString& reason)
{
    std::vector<std::vector<std::string>> lines;
    if (!records::splitRecords(text, kKind, kVersion, lines, reason))
        return false;
    sData data;
    for (size_t i = 0; i < lines.size(); ++i) {
        const auto& f = lines[i];
        const auto fail = [&](const char* what) {
            // Records are counted from 1 in the message, so index 0 is reported as record 1.
            reason = "record " + std::to_string(i + 1) + ": " + what;
            return false;
        };
        // The report methods apply the same identifier test before storing, so ids they accept
        // pass this one when the file is read back.
        if (f.size() != 3 || !records::isIdentifier(f[1]))
            return fail("not \"achievement ID PERCENT\" or \"score CATEGORY VALUE\"");
        if (f[0] == "achievement") {
            double percent = 0;
            if (!records::parseNumber(f[2], percent) || percent < 0 || percent > 100)
                return fail("bad percentage");
            if (!data.achievements.emplace(f[1], percent).second)
                return fail("repeated achievement");
        } else if (f[0] == "score") {
            uint64_t value = 0;
            // The number is read as unsigned and checked before the cast: 9223372036854775807 is
            // accepted, one more is refused instead of turning negative.
            if (!records::parseCount(f[2], value) ||
                value > static_cast<uint64_t>(std::numeric_limits<int64_t>::max()))
                return fail("bad score");
            if (!data.scores.emplace(f[1], static_cast<int64_t>(value)).second)
                return fail("repeated leaderboard");
        } else {
            return fail("unknown record");
        }
    }
    // The output is assigned only after the last record has passed, so a refused text leaves it
    // untouched.
    out = std::move(data);
    return true;
}

std::string cGameCenterStandIn::formatFile(const sData& data)
{
    // The first line must carry the same kind and version that parseFile() passes to
    // splitRecords(). A record then looks like "score arena 1200", with ids in map order.
    std::string text = std::string(kKind) + " " + kVersion + "\n";
    for (const auto& entry : data.achievements)
        text += "achievement " + entry.first + " " + records::formatNumber(entry.second) + "\n";
    for (const auto& entry : data.scores)
        text += "score " + entry.first + " " + std::to_string(entry.second) + "\n";
    return text;
}

} // namespace Engine
