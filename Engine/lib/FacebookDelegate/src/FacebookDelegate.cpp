#include "FacebookDelegate.h"

#include "Platform.h"

#include <utility>

void postMessageWithUrl(const char* title, const char* message, const char* url, FacebookPostCompletion completion)
{
    Platform::log("(II) Facebook: feed post \"%s\": \"%s\" %s (local stand-in, not posted)", title ? title : "",
                  message ? message : "", url ? url : "");
    if (completion)
        Platform::postToMainThread([done = std::move(completion)] { done(false); });
}
