/*
 * Holds the play state of particle systems, finds sprite mesh files by resource path, and maps
 * points between screen pixels and the world for an orthographic camera. Content loading and the
 * SetMeshPath operation both go through the one cached mesh lookup, so a missing mesh is
 * remembered like a found one. The registrations at the end tie operation and field names to the
 * members behind them.
 */
#include "platform/effects.h"

#include <map>

#include "platform/input.h"
#include "platform/registry.h"
#include "platform/widgets.h"

namespace dovra {

// ---- particles ----

void ParticleSystem::OnEnable() {
    // Disabling clears the playing state, so a system enabled again starts over only through this
    // flag; each such start adds to the play count.
    if (playOnAwake) Play();
}

void ParticleSystem::OnDisable() { playing = false; }

void ParticleSystem::Play() {
    playing = true;
    ++playCount;
}

void ParticleSystem::Stop() { playing = false; }

// ---- sprite meshes ----

std::optional<SpriteMesh> LoadSpriteMesh(std::string_view resourcePath) {
    auto base = Resources::CheckedPath(resourcePath);  // a refused path logs its error line
    if (!base) return std::nullopt;
    // Content files stay as they are for the run: each mesh is looked for once per content
    // folder (dressing an actor asks for dozens at every screen load).
    static std::map<std::string, std::optional<SpriteMesh>, std::less<>> found;
    std::string key = Resources::CacheKey(resourcePath);
    if (auto it = found.find(key); it != found.end()) return it->second;
    std::optional<SpriteMesh> mesh;
    // The description wins when both files exist. The extension is appended, not swapped, so a dot
    // in the resource name survives.
    for (std::string_view ext : {".json", ".png"}) {
        if (!Resources::Exists(resourcePath, ext)) continue;
        auto file = *base;
        file += std::string(ext);
        mesh = SpriteMesh{std::string(resourcePath), file.string()};
        break;
    }
    // An empty result is stored too, so later requests for a missing mesh skip the file checks.
    return found.emplace(std::move(key), mesh).first->second;
}

bool SpriteMeshPart::SetMeshPath(std::string resourcePath) {
    mesh = LoadSpriteMesh(resourcePath);
    return mesh.has_value();
}

// No "mesh" key, or a value of the wrong type, keeps the current mesh; null clears it, and so does
// a path that finds nothing, which is also reported.
void SpriteMeshPart::LoadContent(const Json& data, LoadContext& ctx) {
    if (!data.contains("mesh")) return;
    const Json& m = data["mesh"];
    if (m.is_null()) {
        mesh.reset();
    } else if (!m.is_string()) {
        ctx.Error("SpriteMeshPart: \"mesh\" is a resource path or null");
    } else if (!SetMeshPath(m.get<std::string>())) {
        ctx.Error("no sprite mesh \"" + m.get<std::string>() + "\"");
    }
}

void Renderer::LoadContent(const Json& data, LoadContext& ctx) {
    if (data.contains("sprite")) sprite = ReadSprite(data["sprite"], ctx);
}

// ---- camera ----

float Camera::Aspect(float screenWidth, float screenHeight) const {
    if (aspect > 0) return aspect;
    // A zero height gives a square view instead of a division by zero.
    return screenHeight > 0 ? screenWidth / screenHeight : 1.f;
}

// With size 5, a 200x100 screen and the camera at the origin, halfW is 10; pixel (150, 50) gives u
// 0.75 and v 0.5, so world (5, 0). A screen side of zero maps to the view's centre.
Vec3 Camera::ScreenToWorldPoint(Vec3 screen, float screenWidth, float screenHeight) const {
    Vec3 eye = GetNode() ? GetNode()->WorldPosition() : Vec3{};
    float halfH = orthographicSize, halfW = orthographicSize * Aspect(screenWidth, screenHeight);
    float u = screenWidth > 0 ? screen.x / screenWidth : 0.5f;
    float v = screenHeight > 0 ? screen.y / screenHeight : 0.5f;
    return {eye.x + (u * 2 - 1) * halfW, eye.y + (v * 2 - 1) * halfH, eye.z + screen.z};
}

// Inverse of ScreenToWorldPoint: world x 5 in that example gives u 0.75, pixel 150. Nothing is
// clamped, so points outside the view land beyond the screen's edges.
Vec3 Camera::WorldToScreenPoint(Vec3 world, float screenWidth, float screenHeight) const {
    Vec3 eye = GetNode() ? GetNode()->WorldPosition() : Vec3{};
    float halfH = orthographicSize, halfW = orthographicSize * Aspect(screenWidth, screenHeight);
    float u = halfW > 0 ? ((world.x - eye.x) / halfW + 1) / 2 : 0.5f;
    float v = halfH > 0 ? ((world.y - eye.y) / halfH + 1) / 2 : 0.5f;
    return {u * screenWidth, v * screenHeight, world.z - eye.z};
}

Vec3 Camera::ScreenToWorldPoint(Vec3 screen) const {
    return ScreenToWorldPoint(screen, static_cast<float>(Screen::width), static_cast<float>(Screen::height));
}

Vec3 Camera::WorldToScreenPoint(Vec3 world) const {
    return WorldToScreenPoint(world, static_cast<float>(Screen::width), static_cast<float>(Screen::height));
}

// ---- registration ----

DOVRA_COMPONENT(ParticleSystem, "ParticleSystem")
    .Op("Play", &ParticleSystem::Play)
    .Op("Stop", &ParticleSystem::Stop)
    .Op("SetEmission", &ParticleSystem::SetEmission)
    .Field("emissionEnabled", &ParticleSystem::emissionEnabled)
    .Field("playOnAwake", &ParticleSystem::playOnAwake)
    .Field("loop", &ParticleSystem::loop)
    .Field("sortingLayerName", &ParticleSystem::sortingLayerName)
    .Field("sortingOrder", &ParticleSystem::sortingOrder);

DOVRA_COMPONENT(Renderer, "Renderer")
    .Op("SetSortingLayer", &Renderer::SetSortingLayer)
    .Field("color", &Renderer::color)
    .Field("materialColor", &Renderer::materialColor)
    .Field("sortingLayerName", &Renderer::sortingLayerName)
    .Field("sortingOrder", &Renderer::sortingOrder);

// The mesh is not a plain field here: it is set by path, through SetMeshPath or LoadContent.
DOVRA_COMPONENT(SpriteMeshPart, "SpriteMeshPart")
    .Op("SetMeshPath", &SpriteMeshPart::SetMeshPath)
    .Op("SetSortingLayer", &SpriteMeshPart::SetSortingLayer)
    .Field("color", &SpriteMeshPart::color)
    .Field("sortingLayerName", &SpriteMeshPart::sortingLayerName)
    .Field("sortingOrder", &SpriteMeshPart::sortingOrder);

DOVRA_COMPONENT(Camera, "Camera")
    .Field("orthographicSize", &Camera::orthographicSize)
    .Field("aspect", &Camera::aspect)
    .Field("backgroundColor", &Camera::backgroundColor)
    .Field("depth", &Camera::depth);

}  // namespace dovra
