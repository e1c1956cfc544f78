/*
 * Defines the virtual destructor, so deleting through an iBurn pointer destroys the derived
 * effect.
 */
#include "iBurn.h"

iBurn::~iBurn() = default;
