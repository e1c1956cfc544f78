#pragma once
// The level screen. For now the map of the mission being played with its
// camera, and the blocks it writes into the resume file: its own level
// block, the statistic panel's (when it has one) and the tower bar's. The
// level's own block holds nothing yet.

#include "iSerializable.h"

#include <memory>

class cPanZoom;
class cWorld;

class cGame : public iSerializable {
public:
    static constexpr const char* kLayoutFile = "game/game.xml";

    cGame();
    ~cGame() override;
    cGame(const cGame&) = delete;
    cGame& operator=(const cGame&) = delete;

    // The running level; null when none runs.
    static cGame* get();

    void save(Engine::iFile* file) override { (void)file; }
    void load(Engine::iFile* file) override { (void)file; }

    // The load step: the world of the game state's last world with its last
    // mission, and the camera from the "zoom" of "game/game.xml" (both zooms
    // 1.0 without it); then the level is the one cGame::get answers. False
    // without a game state or when the world or mission cannot be loaded.
    bool loadLevel();
    // Drops the world and the camera; cGame::get answers null again.
    void releaseLevel();
    bool isLoaded() const { return m_world != nullptr; }
    // One frame of play: the camera's input and zoom, the world. Answers the
    // screen's result code (0: stay).
    int update(float dt);
    // The map under the camera; the camera is undone afterwards for the HUD.
    void draw();

    cWorld* getWorld() const { return m_world.get(); }

    // Null until a level is loaded (or set by whoever drives a camera of its own).
    cPanZoom* m_camera = nullptr;
    // Not owned; null while the level has no statistic panel or tower bar.
    iSerializable* m_statistic = nullptr;
    iSerializable* m_towersBar = nullptr;

private:
    std::unique_ptr<cWorld> m_world;
    std::unique_ptr<cPanZoom> m_ownCamera;
};
