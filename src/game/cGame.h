#pragma once
// The level screen. For now only its camera, null until a level is loaded.

class cPanZoom;

class cGame {
public:
    cPanZoom* m_camera = nullptr;
};
