#pragma once
// The process-wide registry of engine views that the logic loop walks.

#include <cstddef>

namespace Engine {
namespace views {

// Each view of the first pass that is not pending removal gets preUpdate;
// then the pass's pending changes apply.
void runFirstPass();
// The same with update for the second pass.
void runSecondPass();
bool anyFading();
// One fade step for every fading view; views that stopped fading leave the set.
void stepFades(float dt);
// Takes the discard set, clears it, detaches each view from its parent and
// deletes each view once. Views discarded meanwhile wait for the next sweep.
void sweepDiscarded();
size_t discardedCount();
// Draws the controls that are shown and visible in depth order; the others
// leave the control set.
void drawControls();
size_t controlCount();

} // namespace views
} // namespace Engine
