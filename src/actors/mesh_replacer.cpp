/*
 * Swaps the sprite mesh on its own object for the one named by a resource path.
 */
#include "actors/mesh_replacer.h"

#include "platform/log.h"
#include "platform/registry.h"

namespace dovra {

void MeshReplacer::Awake() { meshInstance = GetNode()->GetComponent<SpriteMeshPart>(); }

void MeshReplacer::SwapMesh() {
    // Looks the part up again if Awake found none.
    if (!meshInstance) meshInstance = GetNode()->GetComponent<SpriteMeshPart>();
    if (!meshInstance) {
        Log::Error("MeshReplacer: " + GetNode()->Path() + " has no sprite mesh part");
        return;
    }
    auto mesh = LoadSpriteMesh(meshToRaplace);
    // A failed load is just logged; the null mesh still goes to SetMesh.
    if (!mesh) Log::Info("MESH is null for " + meshToRaplace + ".");
    meshInstance->SetMesh(std::move(mesh));
}

DOVRA_COMPONENT(MeshReplacer, "MeshReplacer")
    .Op("SwapMesh", &MeshReplacer::SwapMesh)
    .Field("meshToRaplace", &MeshReplacer::meshToRaplace);

}  // namespace dovra
