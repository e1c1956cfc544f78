#pragma once
// Twitter as the shell starts it: the share parameters of the tweet sheet.
// Facebook comes with the engine's FacebookDelegate and the stories manager.

#include "cString.h"

void initTwitter();
void setTwitterShareParams(const Engine::cString& url, const Engine::cString& hashTag);
void releaseTwitter();
bool isTwitterStarted();
const Engine::cString& getTwitterShareUrl();
const Engine::cString& getTwitterHashTag();
