/*
 * Builds tweets from the caller's texts and the config.plist defaults, writes them to an outbox
 * folder in place of a real sheet, and fetches a tweet count over HTTP. One state object holds the
 * settings, the logged-in flag, the last count and the transport. initTwitter fills it and belongs
 * first, because tweet and requestTweetCount take their defaults from it. The count arrives later
 * through onCountAnswer, and getTweetCount returns whatever was stored last.
 */
#include "TwitterDelegate.h"

#include "Platform.h"
#include "iEngine.h"
#include "iHttpTransport.h"

#include <rapidjson/document.h>

#include <cctype>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <limits>
#include <memory>
#include <utility>

namespace {

namespace fs = std::filesystem;

constexpr uint32_t kCountTimeoutMs = 10000;

struct sTwitterState {
    int loggedIn = 0;
    std::string consumerKey;
    std::string consumerSecret;   // for the compose-view client; never logged
    std::string tweetUrl;
    std::string searchUrl;
    std::string hashTag;
    int32_t count = 0;
    std::unique_ptr<Engine::iHttpTransport> transport;
};

sTwitterState& state()
{
    // Built at the first call, so it does not depend on the order in which other statics are
    // initialized.
    static sTwitterState s;
    return s;
}

const Platform::cPlistValue& standIn()
{
    return Platform::getBundlePropertyList("config")["TweetStandIn"];
}

void showNoAccountAlert()
{
    Platform::log("(WW) [TwitterDelegate] No Twitter account: one can be added in the system settings");
}

bool networkAvailable()
{
    Engine::iEngine* engine = Engine::iEngine::m_this;
    if (engine && engine->isNetworkAvailable())
        return true;
    // Raised only when an engine exists but reports no network; without an engine the answer is a
    // plain false.
    if (engine)
        engine->m_offlineSignal.raise();
    return false;
}

// http is allowed to this machine only (tests); anything else must be https.
bool acceptableCountUrl(const std::string& url)
{
    // Eight characters are the scheme alone, so a URL with nothing after it is refused.
    if (url.compare(0, 8, "https://") == 0)
        return url.size() > 8;
    const std::string local = "http://127.0.0.1";
    // The loopback address must be followed by nothing, a port or a path; a host that goes on with
    // a dot or another digit is refused.
    return url.compare(0, local.size(), local) == 0 &&
           (url.size() == local.size() || url[local.size()] == ':' || url[local.size()] == '/');
}

void onCountAnswer(const Engine::HttpBody& body)
{
    if (body.empty()) {
        Platform::log("(EE) [TwitterDelegate] Error request count tweet with url");
        return;
    }
    int32_t count = 0;
    // An answer that can't be read leaves the previous count in place.
    if (!readTweetCount(body.data(), body.size(), count))
        return;
    state().count = count;
    Platform::log("[TwitterDelegate] Update count: %d", count);
}

// The sheet: the text and the URL go to the outbox; the outcome comes later.
void presentTweetSheet(const std::string& text, const std::string& url, TweetCallback callback)
{
    const fs::path outbox = fs::path(Platform::getDocumentsPath().c_str()) / "outbox";
    std::error_code error;
    fs::create_directories(outbox, error);
    fs::path file;
    // Takes the first free number so that no earlier tweet is overwritten: with tweet-1 and
    // tweet-2 present, the new file is tweet-3.
    for (int n = 1;; ++n) {
        file = outbox / ("tweet-" + std::to_string(n) + ".txt");
        if (!fs::exists(file, error))
            break;
    }
    // Written under another name first, so that tweet-N.txt appears only once the writing is over.
    // The inner block closes the stream, which flushes it, before the rename.
    const fs::path temporary = file.string() + ".tmp";
    {
        std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
        out << text << '\n' << url << '\n';
    }
    fs::rename(temporary, file, error);
    if (error)
        Platform::log("(EE) [TwitterDelegate] %s could not be written", file.string().c_str());
    // Any value other than exactly "sent" counts as cancelled.
    const int sent = std::string(standIn()["Outcome"].asString().c_str()) == "sent" ? 1 : 0;
    Platform::log("(II) [TwitterDelegate] Tweet sheet: \"%s\" %s (%s)", text.c_str(), url.c_str(),
                  sent ? "sent" : "cancelled");
    // The outcome goes through the main-thread queue instead of a direct call, so the callback is
    // moved into the closure, which outlives this function. It may be empty.
    Platform::postToMainThread([sent, done = std::move(callback)] {
        if (done)
            done(sent);
    });
}

} // namespace

// Leaves count untouched whenever it returns false.
bool readTweetCount(const uint8_t* data, size_t size, int32_t& count)
{
    rapidjson::Document document;
    Engine::parseJsonText(reinterpret_cast<const char*>(data), size, document);
    // FindMember is valid on an object only, so an array or a bare number has to be turned away
    // first.
    if (!document.IsObject())
        return false;
    const auto found = document.FindMember("count");
    if (found == document.MemberEnd())
        return false;
    const rapidjson::Value& value = found->value;
    if (value.IsInt()) {
        count = value.GetInt();
        return true;
    }
    // Only an integer of 32 bits counts; anything else is as if missing.
    if (value.IsInt64() && value.GetInt64() >= std::numeric_limits<int32_t>::min() &&
        value.GetInt64() <= std::numeric_limits<int32_t>::max()) {
        count = static_cast<int32_t>(value.GetInt64());
        return true;
    }
    return false;
}

bool canSendTweet()
{
    return standIn()["Account"].asBool(false);
}

std::string tweetCountRequestUrl(const std::string& base, const std::string& searchUrl)
{
    static const char kHex[] = "0123456789ABCDEF";
    std::string url = base;
    // The path added below starts with a slash, so those at the end of the base are dropped to
    // avoid doubling it.
    while (!url.empty() && url.back() == '/')
        url.pop_back();
    url += "/1/urls/count.json?url=";
    // The search URL becomes a single query value, so its reserved characters are escaped byte by
    // byte: ':' is 0x3A and gives "%3A", '/' is 0x2F and gives "%2F". The unsigned type matters,
    // since a negative char would be invalid for isalnum and as an index into kHex.
    for (unsigned char c : searchUrl) {
        if (std::isalnum(c) || c == '-' || c == '_' || c == '.' || c == '~') {
            url.push_back(static_cast<char>(c));
        } else {
            url.push_back('%');
            url.push_back(kHex[c >> 4]);
            url.push_back(kHex[c & 15]);
        }
    }
    return url;
}

// The keys are read in order, and a missing one ends the setup with the flag at 0 and no count
// request, while values read before it stay. Only TweetSearchUrl may be absent.
void initTwitter()
{
    sTwitterState& s = state();
    s.loggedIn = 0;
    const Platform::cPlistValue& config = Platform::getBundlePropertyList("config");
    if (config.isNone()) {
        Platform::log("[TwitterDelegate] Error. Can't find config.plist");
        return;
    }
    const auto read = [&config](const char* key, std::string& out) {
        if (!config.has(key))
            return false;
        out = config[key].asString().c_str();
        return true;
    };
    if (!read("TwitterAppKey", s.consumerKey)) {
        Platform::log("[TwitterDelegate] Error. Can't TwitterAppKey key in  config.plist");
        return;
    }
    if (!read("TwitterAppSecret", s.consumerSecret)) {
        Platform::log("[TwitterDelegate] Error. Can't TwitterAppSecret key in  config.plist");
        return;
    }
    if (!read("TweetUrl", s.tweetUrl)) {
        Platform::log("[TwitterDelegate] Error. Can't TweetUrl key in  config.plist");
        return;
    }
    if (!read("TweetSearchUrl", s.searchUrl)) {
        Platform::log("[TwitterDelegate] Error. Can't TweetSearchUrl key in  config.plist");
        // Works because TweetUrl has already been read above.
        s.searchUrl = s.tweetUrl;
    }
    if (!read("TwitterHashTag", s.hashTag)) {
        Platform::log("[TwitterDelegate] Error. Can't TwitterHashTag key in  config.plist");
        return;
    }
    // The request URL is built from searchUrl, so this has to come after the keys are read.
    if (Platform::getOSVersion() > 4.0f)
        requestTweetCount();
    if (canSendTweet())
        s.loggedIn = 1;
}

void releaseTwitter()
{
    state().loggedIn = 0;
    // A later requestTweetCount creates a new transport.
    state().transport.reset();
}

void requestTweetCount()
{
    sTwitterState& s = state();
    const std::string base = Platform::getBundlePropertyList("config")["TweetCountURL"].asString().c_str();
    if (base.empty()) {
        Platform::log("(II) [TwitterDelegate] No TweetCountURL: the tweet count is not asked for");
        return;
    }
    if (!acceptableCountUrl(base)) {
        Platform::log("(WW) [TwitterDelegate] TweetCountURL %s refused: https, or http to 127.0.0.1 only",
                      base.c_str());
        return;
    }
    const std::string url = tweetCountRequestUrl(base, s.searchUrl);
    Platform::log("[TwitterDelegate] %s", url.c_str());
    // Created at the first request and kept in the state, so that it outlives this call while the
    // answer is pending.
    if (!s.transport)
        s.transport = Engine::createHttpTransport();
    Engine::HttpOptions options;
    options.timeoutMs = kCountTimeoutMs;
    s.transport->get(Engine::cString(url.c_str()), 0, options,
                     [](const int&, const Engine::HttpBody& body, void*) { onCountAnswer(body); }, nullptr);
}

// The callback runs before this returns, and only when there is an account; otherwise the alert is
// logged and the callback is dropped.
void loginTwitter(TwitterLoginCallback callback)
{
    if (canSendTweet()) {
        state().loggedIn = 1;
        if (callback)
            callback();
    } else {
        showNoAccountAlert();
    }
}

int isTwitterLoggedIn()
{
    return state().loggedIn;
}

int32_t getTweetCount()
{
    return state().count;
}

// The callback is called only if the sheet is presented; each early return drops it.
void tweet(const char* message, const char* hashTag, const char* url, TweetCallback callback)
{
    sTwitterState& s = state();
    if (!networkAvailable())
        return;
    if (s.loggedIn != 1) {
        // A call that finds the flag unset presents no sheet. With an account it just sets the
        // flag, so the next call can go through.
        if (canSendTweet())
            s.loggedIn = 1;
        else
            showNoAccountAlert();
        return;
    }
    // The flag may be out of date, as the account can go away after login, so it is asked for
    // again.
    if (!canSendTweet())
        return;
    const std::string tag = hashTag ? hashTag : s.hashTag;
    const std::string link = url ? url : s.tweetUrl;
    // With the tag "#fun", the message "Hi" gives "Hi #fun" and a null message gives " #fun",
    // keeping the blank. An empty tag is not null, so it does not bring in the default.
    const std::string text = message ? std::string(message) + " " + tag : " " + tag;
    presentTweetSheet(text, link, std::move(callback));
}

void tweetMessage(const char* message, TweetCallback callback)
{
    // The nulls make tweet() use the hash tag and URL from config.plist.
    tweet(message, nullptr, nullptr, std::move(callback));
}

void tweetMessageWithUrl(const char* message, const char* url, TweetCallback callback)
{
    tweet(message, nullptr, url, std::move(callback));
}

void setTwitterShareParams(const std::string&, const std::string&)
{
}
