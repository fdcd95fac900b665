#pragma once
// Puts a sprite mesh named in content into the part it sits on, when an animation event or
// a button asks (SwapMesh).
#include <optional>
#include <string>

#include "platform/component.h"
#include "platform/effects.h"

namespace dovra {

class MeshReplacer : public Component {
public:
    std::string meshToRaplace;  // resource path of the sprite mesh to put in

    void Awake() override;
    void SwapMesh();

private:
    SpriteMeshPart* meshInstance = nullptr;
};

}  // namespace dovra
