#pragma once
// Effects and rendering: particle systems, renderers with material colours, 2D sprite-mesh
// parts with a replaceable mesh and a tint, and an orthographic camera.
#include <optional>
#include <string>
#include <string_view>

#include "platform/animator.h"
#include "platform/component.h"
#include "platform/math.h"
#include "platform/resources.h"
#include "platform/screen_loader.h"

namespace dovra {

class ParticleSystem : public Component {
public:
    bool emissionEnabled = true;
    bool playOnAwake = true;
    bool loop = true;
    std::string sortingLayerName = "Default";
    int sortingOrder = 0;

    void OnEnable() override;
    void OnDisable() override;

    void Play();
    void Stop();
    bool IsPlaying() const { return playing; }
    // Playing and emitting: what a front end shows as particles flowing.
    bool IsEmitting() const { return playing && emissionEnabled; }
    void SetEmission(bool on) { emissionEnabled = on; }
    int PlayCount() const { return playCount; }

private:
    bool playing = false;
    int playCount = 0;
};

// A drawn element (sprite or mesh renderer) with its own tint and a material colour. Its
// tint's alpha is what animator alpha tracks fade (the face layers of a rig).
class Renderer : public Component, public ContentLoadable, public AlphaTarget {
public:
    std::optional<Sprite> sprite;
    Color color{};          // the element's own tint
    Color materialColor{};  // colour of its material
    std::string sortingLayerName = "Default";
    int sortingOrder = 0;

    void SetMaterialColor(Color c) { materialColor = c; }
    void SetSortingLayer(std::string name) { sortingLayerName = std::move(name); }
    void SetAlpha(float a) override { color.a = Clamp01(a); }
    float GetAlpha() const override { return color.a; }
    void LoadContent(const Json& data, LoadContext& ctx) override;  // "sprite", as for images
};

// A 2D sprite mesh, loaded by resource path: P.json describing it, or a bare picture P.png.
struct SpriteMesh {
    std::string name;  // resource path
    std::string file;  // the file it was read from
    bool operator==(const SpriteMesh&) const = default;
};
// None when there is no such mesh (callers name what was missing; only a refused path logs).
std::optional<SpriteMesh> LoadSpriteMesh(std::string_view resourcePath);

// One part of a skinned 2D character: a replaceable mesh and a tint.
class SpriteMeshPart : public Component, public ContentLoadable {
public:
    std::optional<SpriteMesh> mesh;  // none: the part draws nothing
    Color color{};                   // tint
    std::string sortingLayerName = "Default";
    int sortingOrder = 0;

    void SetMesh(std::optional<SpriteMesh> m) { mesh = std::move(m); }
    // Loads by resource path; an unknown path leaves the part empty. False then.
    bool SetMeshPath(std::string resourcePath);
    std::string MeshName() const { return mesh ? mesh->name : std::string(); }
    void SetColor(Color c) { color = c; }
    void SetSortingLayer(std::string name) { sortingLayerName = std::move(name); }
    void LoadContent(const Json& data, LoadContext& ctx) override;  // "mesh": resource path or null
};

// An orthographic camera looking down -z at its node's world position. orthographicSize
// is half the height of the view in world units; aspect 0 takes the screen's.
class Camera : public Component {
public:
    float orthographicSize = 5;
    float aspect = 0;
    Color backgroundColor{0, 0, 0, 1};
    int depth = 0;

    // Screen pixels (origin bottom-left) to world units. A screen point's z is its
    // distance in front of the camera, as the world point's depth.
    Vec3 ScreenToWorldPoint(Vec3 screen, float screenWidth, float screenHeight) const;
    Vec3 WorldToScreenPoint(Vec3 world, float screenWidth, float screenHeight) const;
    // The same on the current screen size (Screen::width, Screen::height).
    Vec3 ScreenToWorldPoint(Vec3 screen) const;
    Vec3 WorldToScreenPoint(Vec3 world) const;
    float Aspect(float screenWidth, float screenHeight) const;
};

}  // namespace dovra
