#pragma once
// The game shell's callbacks handed to the engine through the start record
// and registered with the logic loop at start-up.

class cApp {
public:
    // The colour a frame is cleared to (red, green, blue, alpha).
    static constexpr float kClearColor[4] = {0.10f, 0.30f, 0.55f, 1.0f};

    // The start record's initialise callback: called once after the engine's
    // services were built, before the first frame. Registers the render,
    // update and pause callbacks with the logic loop, starts the menu music;
    // answers true.
    static bool onInit(void* userData);
    // The start record's shut-down callback: stops the logic loop; answers true.
    static bool onShutdown(void* userData);

    // Draws the whole frame.
    static void onRender();
    // The game's per-frame logic, given the scaled frame time in seconds.
    static void onUpdate(float frameTime);
    // Logs "onPause %d"; pausing drops the input service's touches; the
    // sounds pause and resume with the game.
    static void onPause(bool paused);
};
