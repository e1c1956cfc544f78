/*
 * Defines the shared dialog pointer, null until something sets it.
 */
#include "cBuyStars.h"

#include "cApp.h"

cBuyStars* cApp::m_buyStars = nullptr;
