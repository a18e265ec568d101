#pragma once
// Skin and animation import of the GLB reader: the first skin's joints, parents and inverse bind
// matrices, the rest pose, and the keys of the first animation, one transform per joint and key time.
#include "engine/assets/Skeleton.h"
#include "engine/assets/SkeletalAnimation.h"
#include "engine/assets/gltf.h"
#include "engine/assets/gltfBinary.h"

#include <cstddef>
#include <vector>

struct gltf_skeletonImport {
    Skeleton skeleton;
    SkeletalAnimation animation;
    std::vector<std::vector<Transform>> keys; // per joint, one transform per key time
    float frameRate = 0.0f;                   // keys per second; kept when the file does not say
};

// Reads asset's first skin (the asset has one) and first animation into out, whose animation, keys
// and frame rate start as the caller's. meshNode is the node whose mesh was imported. False for
// inverse bind matrices outside their buffer, not float matrices or not finite; out is then half
// written and must be thrown away. A first animation that cannot be used (no samplers, key times or
// values outside their buffer, of a type glTF does not allow, or not finite) is skipped with a
// message: the keys and frame rate stay the caller's, and the skin is imported all the same.
bool gltf_importSkeleton(const gltf_asset& asset, const gltf_node* meshNode, const gltf_buffers& buffers,
                         gltf_skeletonImport& out);
