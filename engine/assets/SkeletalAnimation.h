#pragma once
// Playback settings and rest pose of an imported skeletal animation. The keys themselves are kept
// beside it by the caller: one array of transforms per joint, one transform per key time.
#include "engine/math/matrixMath.h"

#include <cstdint>
#include <vector>

struct SkeletalAnimation {
    float speed = 1.0f;              // playback rate, 1 = as authored
    int32_t loop = 1;                // 1 = starts again after the last key
    std::vector<Transform> restPose; // per joint, in its parent's space
};
