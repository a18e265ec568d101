#pragma once
// The joints of a skinned mesh as imported: who is whose parent and the matrices that take a vertex
// from model space into each joint's space. Joints are numbered as in the file's skin, which is
// also how a vertex's joint indices count them.
#include <cstdint>
#include <vector>

struct Skeleton {
    std::vector<int32_t> parents;           // per joint; -1 when its parent is not one of the joints
    std::vector<float> inverseBindMatrices; // 16 floats per joint, column-major
    int32_t jointCount = 0;
};
