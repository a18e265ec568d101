#include "engine/assets/gltfNodes.h"

bool gltf_nodeIsChildOfAnyone(unsigned node, const std::vector<gltf_node>& nodes, unsigned* parentOut)
{
    for (unsigned parent = 0; parent < nodes.size(); ++parent)
        for (uint32_t child : nodes[parent].children)
            if (child == node) {
                if (parentOut) *parentOut = parent;
                return true;
            }
    return false;
}

std::vector<unsigned> gltf_ancestors(unsigned node, const std::vector<gltf_node>& nodes)
{
    std::vector<unsigned> chain;
    unsigned parent = 0;
    // A chain longer than the node count has come round a cycle.
    while (chain.size() < nodes.size() && gltf_nodeIsChildOfAnyone(node, nodes, &parent)) {
        chain.push_back(parent);
        node = parent;
    }
    return chain;
}

bool isParentOf(const gltf_node* ancestor, const gltf_node* descendant, const std::vector<gltf_node>& nodes)
{
    if (!ancestor || !descendant) return false;
    // Depth-first through children with a visited mark, so shared or cyclic children end the walk.
    std::vector<bool> seen(nodes.size(), false);
    std::vector<uint32_t> pending(ancestor->children.begin(), ancestor->children.end());
    while (!pending.empty()) {
        const uint32_t n = pending.back();
        pending.pop_back();
        if (n >= nodes.size() || seen[n]) continue;
        if (&nodes[n] == descendant) return true;
        seen[n] = true;
        pending.insert(pending.end(), nodes[n].children.begin(), nodes[n].children.end());
    }
    return false;
}

const gltf_node* findClosestParent(const gltf_node* a, const gltf_node* b, const std::vector<gltf_node>& nodes)
{
    if (!a || !b) return nullptr;
    for (size_t step = 0; step <= nodes.size(); ++step) {
        if (isParentOf(a, b, nodes)) return a;
        if (isParentOf(b, a, nodes)) return b;
        unsigned parent = 0;
        if (!gltf_nodeIsChildOfAnyone(gltf_nodeIndex(a, nodes), nodes, &parent)) return nullptr;
        a = &nodes[parent];
    }
    return nullptr;
}

namespace {

void nodeMatrix(const gltf_node& node, float* m)
{
    Transform{node.translation, node.scale, node.rotation}.toMatrix(m);
}

} // namespace

const gltf_mesh* findFirstNodeWithMesh(const gltf_asset* asset, Transform* out, const gltf_node** nodeOut)
{
    if (!asset) return nullptr;
    const std::vector<gltf_node>& nodes = asset->nodes;
    unsigned found = 0;
    while (found < nodes.size() && nodes[found].mesh < 0) ++found;
    if (found == nodes.size() || nodes[found].mesh >= static_cast<int>(asset->meshes.size())) return nullptr;

    const gltf_node& node = nodes[found];
    const std::vector<unsigned> ancestors = gltf_ancestors(found, nodes);
    Transform placement{node.translation, node.scale, node.rotation};
    if (!ancestors.empty()) {
        // Root first: world = A(root) x ... x A(parent) x own.
        float world[16], part[16];
        identity(world);
        for (auto it = ancestors.rbegin(); it != ancestors.rend(); ++it) {
            nodeMatrix(nodes[*it], part);
            mulMatSafe(world, part, world);
        }
        nodeMatrix(node, part);
        mulMatSafe(world, part, world);
        placement.fromMatrix(world);
    }
    if (out) *out = placement;
    if (nodeOut) *nodeOut = &node;
    return &asset->meshes[node.mesh];
}
