#pragma once
// Small functions shared by the level, the menus and the store.

#include "cVector2.h"

#include <string>

namespace Engine {
class iXML;
}

// Turns *current by step toward target (the short way round) until it is
// within tolerance, spending tolerance of the budget per pass. True when it
// came within the tolerance. A budget or tolerance of 0 or less turns nothing.
bool rotateTowards(float step, float target, float tolerance, float budget, float* current);
// Whether segment a1-a2 and segment b1-b2 cross.
bool segmentsIntersect(const Engine::cVector2& a1, const Engine::cVector2& a2, const Engine::cVector2& b1,
                       const Engine::cVector2& b2);
// The crossing point of the lines through a1, a2 and through b1, b2
// (non-finite for parallel lines: test segmentsIntersect first).
void getSegmentsIntersection(const Engine::cVector2& a1, const Engine::cVector2& a2, const Engine::cVector2& b1,
                             const Engine::cVector2& b2, Engine::cVector2& out);
// The element's "path" attribute as UTF-8; empty for a null element.
void getPathAttribute(std::string& out, const Engine::iXML* element);
// The first star expense after real-money payments: at 50 stars or more
// reported once per listed payment as "spent_" + entry; the list is emptied
// in every case.
void reportSpent(const char* what, const char* where, int amount, const char* currency);
// A plain analytics event (type 0), when the analytics service exists.
void reportEvent(const char* name);
// The engine's answer to whether the internet can be reached; false
// before the engine exists.
bool isNetworkReachable();
// "play_world_%d_mission_%d" of the mission being played, in one static
// buffer that the next call overwrites.
const char* getPlayMissionEventName();
