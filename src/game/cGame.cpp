#include "game/cGame.h"

#include "cApp.h"

cGame* cGame::get()
{
    return cApp::m_game && cApp::m_game->m_levelLoaded ? cApp::m_game : nullptr;
}
