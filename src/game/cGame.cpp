#include "game/cGame.h"

#include "cApp.h"

cGame* cGame::get()
{
    return cApp::m_game;
}
