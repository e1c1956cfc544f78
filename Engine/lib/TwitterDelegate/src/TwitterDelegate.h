#pragma once
// Tweets of the game's link through the system's tweet sheet, whether the
// device can tweet, and how many tweets mention the game's page. Plain
// functions over program-wide state, main thread only.
//
// The sheet is a local stand-in driven by config.plist "TweetStandIn":
//   Account   bool: the system has a Twitter account (read at every ask)
//   Outcome   "sent" or "cancelled" (default): how the sheet ends
// A shown sheet writes its text and URL to <documents>/outbox/tweet-N.txt
// and completes on the main-thread queue; the no-account alert is logged.
//
// The tweet count comes from config.plist "TweetCountURL" (https, or http
// to 127.0.0.1 only): GET "/1/urls/count.json?url=" + the search URL.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

using TwitterLoginCallback = std::function<void()>;
// 1 when the player sent the tweet, 0 when the sheet was cancelled.
using TweetCallback = std::function<void(int sent)>;

// Reads the Twitter keys of config.plist and asks for the tweet count.
void initTwitter();
// Clears the logged-in flag; a pending count answer is dropped.
void releaseTwitter();
void requestTweetCount();
void loginTwitter(TwitterLoginCallback callback);
int isTwitterLoggedIn();
int32_t getTweetCount();
// Each text may be null: no hash tag or URL means the default one.
void tweet(const char* message, const char* hashTag, const char* url, TweetCallback callback);
void tweetMessage(const char* message, TweetCallback callback);
void tweetMessageWithUrl(const char* message, const char* url, TweetCallback callback);
// Nothing to do: the defaults come from config.plist.
void setTwitterShareParams(const std::string& url, const std::string& hashTag);

// The count request's URL for a base and a search URL (the search URL escaped).
std::string tweetCountRequestUrl(const std::string& base, const std::string& searchUrl);
// The "count" of a count answer: true only for an integer of 32 bits.
bool readTweetCount(const uint8_t* data, size_t size, int32_t& count);
// Whether the system can send tweets (the stand-in's "Account").
bool canSendTweet();
