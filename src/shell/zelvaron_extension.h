#pragma once
// Small shared utilities: a sprite of a sprite sheet by name, and putting an object's drawing
// element (or a whole tree's) into a named drawing layer.
#include <string>
#include <string_view>

namespace dovra {

class Node;
struct Sprite;

class ZelvaronExtension {
public:
    // The first sprite named `name` in the sheet at `pathTexture`; none, with one error line,
    // when `name` is "null" or the sheet has no such sprite.
    static const Sprite* GetSpriteByNameFromResources(std::string_view name, std::string_view pathTexture);
    // The object's sprite renderer, else its particle system, else its sprite-mesh part goes
    // into the drawing layer; an object with none of these is left alone.
    static void SetSortingLayerSingle(Node* node, const std::string& layerName);
    // The same for the root and, depth first, everything below it.
    static void SetSortingLayerRoot(Node* root, const std::string& layerName);
};

}  // namespace dovra
