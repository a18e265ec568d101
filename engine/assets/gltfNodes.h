#pragma once
// Questions about the node tree of a glTF asset: who is whose parent, and where the mesh to import
// sits in the world. A node's parent is the first node (in array order) that lists it as a child.
// Every walk is bounded by the number of nodes, so even a tree that was never checked for cycles
// cannot make these loop.
//
// Walks up the tree go through a parent table built once per question (one pass over every node's
// children), so a chain of n nodes costs n steps, not n times n.
#include "engine/assets/gltf.h"

#include <cstdint>
#include <vector>

// True when some node lists `node` as a child; parentOut (when not null) gets the first such node.
// One pass over every node's children: for a single question; walks use gltf_parentTable.
bool gltf_nodeIsChildOfAnyone(unsigned node, const std::vector<gltf_node>& nodes, unsigned* parentOut);

// The parent of every node (the first node listing it as a child), -1 for a node without one.
std::vector<int32_t> gltf_parentTable(const std::vector<gltf_node>& nodes);

// True when `descendant` can be reached from `ancestor` through children (a node is not its own
// descendant).
bool isParentOf(const gltf_node* ancestor, const gltf_node* descendant, const std::vector<gltf_node>& nodes);

// a when b descends from a; b when a descends from b; otherwise the same question for a's parent;
// null when a runs out of parents (or either node is null).
const gltf_node* findClosestParent(const gltf_node* a, const gltf_node* b, const std::vector<gltf_node>& nodes);

// The first node with a mesh, its world placement in out (the product of its ancestors' transforms,
// root first, and its own) and the node itself in nodeOut when not null. Null, with out and nodeOut
// untouched, when no node has a mesh.
const gltf_mesh* findFirstNodeWithMesh(const gltf_asset* asset, Transform* out, const gltf_node** nodeOut);

// The parent of node, its parent, and so on up to a node without a parent (nearest first).
std::vector<unsigned> gltf_ancestors(unsigned node, const std::vector<int32_t>& parents);
std::vector<unsigned> gltf_ancestors(unsigned node, const std::vector<gltf_node>& nodes);

// Index of node within nodes (node must point into the array).
inline unsigned gltf_nodeIndex(const gltf_node* node, const std::vector<gltf_node>& nodes) {
    return static_cast<unsigned>(node - nodes.data());
}
