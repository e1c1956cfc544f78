#pragma once
// The game shell's callbacks handed to the engine through the start record
// and registered with the logic loop at start-up, the application globals and
// the per-frame touch cache the widgets poll.

#include "cVector2.h"

#include <map>

class cBuyStars;
class cExplodingManager;
class cGame;
class cGameState;
namespace Engine {
class cView;
}

class cApp {
public:
    // The colour a frame is cleared to (red, green, blue, alpha).
    static constexpr float kClearColor[4] = {0.10f, 0.30f, 0.55f, 1.0f};

    // The start record's initialise callback: called once after the engine's
    // services were built, before the first frame. Registers the render,
    // update and pause callbacks with the logic loop, starts the menu music;
    // answers true.
    static bool onInit(void* userData);
    // The start record's shut-down callback: saves and deletes the game state
    // and the profile, stops the logic loop; answers true.
    static bool onShutdown(void* userData);
    // Called by the first frame update: creates the game state, loads the
    // stored profile when there is one and saves it.
    static void start();
    // Deletes the game state (when there is one) and makes a new one.
    static cGameState* replaceGameState();

    // Draws the whole frame.
    static void onRender();
    // The game's per-frame logic, given the scaled frame time in seconds.
    static void onUpdate(float frameTime);
    // Logs "onPause %d"; pausing drops the input service's touches and saves
    // the game state; the sounds pause and resume with the game.
    static void onPause(bool paused);

    // Touch polling over the per-frame cache (i is an index of an active touch
    // of the input service, not a finger identity).
    struct sFingerState {
        bool down = false;
        bool changed = false;
    };
    static int getTouchCount();
    // The raw state of pointer i; creates its cache entry on first use.
    static bool pollTouch(unsigned int i, Engine::cVector2* point = nullptr);
    // pollTouch and not consumed.
    static bool isTouchDown(unsigned int i, Engine::cVector2* point = nullptr);
    // Whether pointer i's down state changed at the start of this frame.
    static bool isTouchChanged(unsigned int i);
    static bool isTouchConsumed(unsigned int i);
    // Pointers 9 and above share one flag.
    static void consumeTouch(unsigned int i);
    static float getTapDistance();
    // Frame start: clears the consumed flags and refreshes every cached pointer.
    static void refreshTouches();
    // Key and character handlers: the back codes set the back request.
    static void onKey(unsigned int key, Engine::cView* view);
    static void onChar(wchar_t character, Engine::cView* view);

    static std::map<unsigned int, sFingerState> m_fingers;
    static bool m_touchConsumed[10];
    static float m_tapDistance;
    // Set by the back key, turned into a right-button press by a dialog and
    // cleared at the end of every update.
    static bool m_backRequest;

    // The particle manager (null until created) and the level screen (null
    // until the screens exist).
    static cExplodingManager* m_particles;
    static cGame* m_game;
    // The star-buying dialog (null while there is none); not owned here.
    static cBuyStars* m_buyStars;
    // The player's state (null until created); owned.
    static cGameState* m_gameState;
    // Set when a prize box was destroyed; cleared when the resume file is deleted.
    static bool m_prizeBoxFlag;
    // Whether start has run since the last onInit.
    static bool m_started;
};
