#include "engine/assets/gltfNodes.h"

namespace {

// Every node reachable from `from` in one or more steps to the nodes that next(n) lists; `from`
// itself only when it lies on a cycle. Each node is expanded once, so this is linear.
template <typename Next> std::vector<bool> reachable(unsigned from, size_t count, Next next) {
    std::vector<bool> seen(count, false);
    std::vector<uint32_t> pending(next(from).begin(), next(from).end());
    while (!pending.empty()) {
        const uint32_t n = pending.back();
        pending.pop_back();
        if (n >= count || seen[n])
            continue;
        seen[n] = true;
        pending.insert(pending.end(), next(n).begin(), next(n).end());
    }
    return seen;
}

// For every node, all the nodes that list it as a child.
std::vector<std::vector<uint32_t>> listingNodes(const std::vector<gltf_node>& nodes) {
    std::vector<std::vector<uint32_t>> listing(nodes.size());
    for (uint32_t p = 0; p < nodes.size(); ++p)
        for (uint32_t child : nodes[p].children)
            if (child < nodes.size())
                listing[child].push_back(p);
    return listing;
}

} // namespace

bool gltf_nodeIsChildOfAnyone(unsigned node, const std::vector<gltf_node>& nodes, unsigned* parentOut) {
    for (unsigned parent = 0; parent < nodes.size(); ++parent)
        for (uint32_t child : nodes[parent].children)
            if (child == node) {
                if (parentOut)
                    *parentOut = parent;
                return true;
            }
    return false;
}

std::vector<int32_t> gltf_parentTable(const std::vector<gltf_node>& nodes) {
    std::vector<int32_t> parents(nodes.size(), -1);
    for (size_t p = 0; p < nodes.size(); ++p)
        for (uint32_t child : nodes[p].children)
            if (child < nodes.size() && parents[child] < 0)
                parents[child] = static_cast<int32_t>(p);
    return parents;
}

std::vector<unsigned> gltf_ancestors(unsigned node, const std::vector<int32_t>& parents) {
    std::vector<unsigned> chain;
    // A chain longer than the node count has come round a cycle.
    while (node < parents.size() && parents[node] >= 0 && chain.size() < parents.size()) {
        node = static_cast<unsigned>(parents[node]);
        chain.push_back(node);
    }
    return chain;
}

std::vector<unsigned> gltf_ancestors(unsigned node, const std::vector<gltf_node>& nodes) {
    return gltf_ancestors(node, gltf_parentTable(nodes));
}

bool isParentOf(const gltf_node* ancestor, const gltf_node* descendant, const std::vector<gltf_node>& nodes) {
    if (!ancestor || !descendant)
        return false;
    return reachable(gltf_nodeIndex(ancestor, nodes), nodes.size(), [&](uint32_t n) -> const std::vector<uint32_t>& {
        return nodes[n].children;
    })[gltf_nodeIndex(descendant, nodes)];
}

const gltf_node* findClosestParent(const gltf_node* a, const gltf_node* b, const std::vector<gltf_node>& nodes) {
    if (!a || !b)
        return nullptr;
    // Both questions of every step answered at once for all nodes: which nodes b descends from
    // (b reachable from them through children) and which descend from b.
    const unsigned bIndex = gltf_nodeIndex(b, nodes);
    const std::vector<std::vector<uint32_t>> listing = listingNodes(nodes);
    const std::vector<bool> aboveB =
        reachable(bIndex, nodes.size(), [&](uint32_t n) -> const std::vector<uint32_t>& { return listing[n]; });
    const std::vector<bool> belowB =
        reachable(bIndex, nodes.size(), [&](uint32_t n) -> const std::vector<uint32_t>& { return nodes[n].children; });
    const std::vector<int32_t> parents = gltf_parentTable(nodes);
    unsigned x = gltf_nodeIndex(a, nodes);
    for (size_t step = 0; step <= nodes.size(); ++step) {
        if (aboveB[x])
            return &nodes[x];
        if (belowB[x])
            return b;
        if (parents[x] < 0)
            return nullptr;
        x = static_cast<unsigned>(parents[x]);
    }
    return nullptr;
}

namespace {

void nodeMatrix(const gltf_node& node, float* m) { Transform{node.translation, node.scale, node.rotation}.toMatrix(m); }

} // namespace

const gltf_mesh* findFirstNodeWithMesh(const gltf_asset* asset, Transform* out, const gltf_node** nodeOut) {
    if (!asset)
        return nullptr;
    const std::vector<gltf_node>& nodes = asset->nodes;
    unsigned found = 0;
    while (found < nodes.size() && nodes[found].mesh < 0)
        ++found;
    if (found == nodes.size() || nodes[found].mesh >= static_cast<int>(asset->meshes.size()))
        return nullptr;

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
    if (out)
        *out = placement;
    if (nodeOut)
        *nodeOut = &node;
    return &asset->meshes[node.mesh];
}
