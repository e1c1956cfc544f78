#pragma once
// The tweet sheet over a local stand-in: the tweet is the message and the
// hash tag separated by a blank, with the given link or the default one;
// it is logged and completes as not posted on the main-thread queue.

#include <functional>
#include <string>

using TweetCompletion = std::function<void(bool posted)>;

// The default link and the hash tag of every tweet.
void setTweetDefaults(const std::string& url, const std::string& hashTag);
// The text the sheet would show for that message.
std::string composeTweet(const char* message);
// url null: the default link.
void tweetMessageWithUrl(const char* message, const char* url, TweetCompletion completion);
