#include "engine/sound/SoundEngine.h"

SoundEngine* soundEngine = nullptr;
