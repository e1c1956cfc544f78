#pragma once
// The perk catalogue lives with the towers.
#include "game/towers/cPerks.h"
