#pragma once
// The Facebook feed dialog over a local stand-in: nothing leaves the
// machine; a post is logged and completes as not posted on the main-thread
// queue.

#include <functional>

// posted: whether the post went out.
using FacebookPostCompletion = std::function<void(bool posted)>;

void postMessageWithUrl(const char* title, const char* message, const char* url, FacebookPostCompletion completion);
