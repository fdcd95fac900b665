/*
 * Finds sprites by name and assigns drawing layers, for one node or recursively for its tree.
 */
#include "shell/zelvaron_extension.h"

#include "platform/effects.h"
#include "platform/log.h"
#include "platform/node.h"
#include "platform/resources.h"

namespace dovra {

const Sprite* ZelvaronExtension::GetSpriteByNameFromResources(std::string_view name, std::string_view pathTexture) {
    // The name "null" skips loading the sheet. That case, a missing sheet and a missing sprite all
    // fall through to the same error line.
    if (name != "null")
        if (const SpriteSheet* sheet = Resources::LoadSpriteSheet(pathTexture))
            if (const Sprite* sprite = sheet->Find(name)) return sprite;
    Log::Error("Ne postoji Sprite sa imenom: " + std::string(name) + " , u tex : " + std::string(pathTexture));
    return nullptr;
}

void ZelvaronExtension::SetSortingLayerSingle(Node* node, const std::string& layerName) {
    if (!node) return;
    // The first kind found wins: on a node with both a renderer and particles, only the renderer's
    // layer changes.
    if (auto* renderer = node->GetComponent<Renderer>()) renderer->SetSortingLayer(layerName);
    else if (auto* particles = node->GetComponent<ParticleSystem>()) particles->sortingLayerName = layerName;
    else if (auto* part = node->GetComponent<SpriteMeshPart>()) part->SetSortingLayer(layerName);
}

void ZelvaronExtension::SetSortingLayerRoot(Node* root, const std::string& layerName) {
    if (!root) return;
    SetSortingLayerSingle(root, layerName);
    // Children are visited even when their parent has nothing to draw, so elements under empty
    // grouping nodes are reached.
    for (const auto& child : root->Children()) SetSortingLayerRoot(child.get(), layerName);
}

}  // namespace dovra
