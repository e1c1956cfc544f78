#pragma once
// The level screen. For now its camera (null until a level is loaded) and
// the blocks it writes into the resume file: its own level block, the
// statistic panel's (when it has one) and the tower bar's. The level's own
// block holds nothing yet.

#include "iSerializable.h"

class cPanZoom;

class cGame : public iSerializable {
public:
    // The running level; null when none runs.
    static cGame* get();

    void save(Engine::iFile* file) override { (void)file; }
    void load(Engine::iFile* file) override { (void)file; }

    cPanZoom* m_camera = nullptr;
    // Not owned; null while the level has no statistic panel or tower bar.
    iSerializable* m_statistic = nullptr;
    iSerializable* m_towersBar = nullptr;
};
