/*
 * Defines the defaulted destructor of iBurn out of line.
 */
#include "system/iBurn.h"

iBurn::~iBurn() = default;
