#pragma once
// Everything a caller of the particle kit needs.

#include "SparkParticles/CSparkException.h"
#include "SparkParticles/ISparkBitmapsFile.h"
#include "SparkParticles/ISparkFile.h"
#include "SparkParticles/ISparkFileIO.h"
#include "SparkParticles/ISparkParticleEmitter.h"
#include "SparkParticles/ISparkParticleLibrary.h"
#include "SparkParticles/SparkGraphics.h"
