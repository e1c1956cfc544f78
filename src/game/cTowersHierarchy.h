#pragma once
// The tower tree lives with the towers.
#include "game/towers/cTowersHierarchy.h"
