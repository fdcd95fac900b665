#include "render/draw_list.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <numbers>

#include "platform/arabic_shaper.h"
#include "platform/effects.h"
#include "platform/engine.h"
#include "platform/input.h"
#include "platform/node.h"
#include "platform/picture.h"
#include "platform/scene.h"
#include "platform/text.h"

namespace dovra {

namespace {

// The pixel size of a sprite mesh's picture, read once per file; zero for none.
Vec2 PictureSize(const std::string& file) {
    static std::map<std::string, Vec2> sizes;
    auto [it, added] = sizes.try_emplace(file);
    // A file that is not a PNG or can't be read stays cached at zero size, and DrawWorldObject
    // then leaves its mesh part out.
    if (added && file.ends_with(".png")) {
        int w = 0, h = 0;
        if (ReadPngSize(file, w, h)) it->second = {static_cast<float>(w), static_cast<float>(h)};
    }
    return it->second;
}

// Labels set by the story's text box, the language manager and the chapter list arrive
// shaped, in display order (the story's state keeps them so); others (names, the language
// list) arrive as written. The backends shape and order text themselves, so both go to them
// as written, every mark kept; `rightToLeft` says the text reads right to left.
std::string AsWritten(const std::string& text, bool& rightToLeft) {
    bool letters = false, shaped = false;
    for (unsigned char ch : text) {
        if (ch < 0xD8 || ch > 0xEF) continue;  // only lead bytes of Arabic-script ranges matter
        for (char32_t cp : ToUtf32(text)) {
            if (cp >= 0xFB50 && cp <= 0xFEFF) shaped = true;
            else if (IsArabicScript(cp)) letters = true;
        }
        break;
    }
    rightToLeft = letters || shaped;
    return shaped ? WrittenText(text) : text;
}

// A 2D affine map (x, y) -> (a x + c y + tx, b x + d y + ty), y up.
struct Affine {
    float a = 1, b = 0, c = 0, d = 1, tx = 0, ty = 0;
    Vec2 operator()(Vec2 p) const { return {a * p.x + c * p.y + tx, b * p.x + d * p.y + ty}; }
    // The right-hand map is applied first, so parent * local takes a child's point into the
    // parent's units and then onward. Swapping the operands would scale and turn the child's
    // offset wrongly.
    Affine operator*(const Affine& o) const {
        return {a * o.a + c * o.b, b * o.a + d * o.b,        a * o.c + c * o.d,
                b * o.c + d * o.d, a * o.tx + c * o.ty + tx, b * o.tx + d * o.ty + ty};
    }
    // Scales first, then turns counter-clockwise, then moves. With 90 degrees and scale (2, 1),
    // the point (1, 0) becomes (2, 0), then (0, 2), then has the position added.
    static Affine Local(Vec2 position, float degrees, Vec2 scale) {
        float r = degrees * std::numbers::pi_v<float> / 180.f;
        float cs = std::cos(r), sn = std::sin(r);
        return {cs * scale.x, sn * scale.x, -sn * scale.y, cs * scale.y, position.x, position.y};
    }
};

// Where things land on the target: canvas or world units (y up, origin at the centre of
// the view) to pixels (y down, origin top-left).
struct View {
    float width = 0, height = 0;
    float unit = 1;  // pixels per unit
    Vec2 centre;     // the unit point at the middle of the target
    // The y axis is turned over here: on a 1080×1920 target with unit 1 and centre (0, 0), the
    // point (0, 960) lands at pixel (540, 0), the middle of the top edge.
    Vec2 ToPixels(Vec2 p) const { return {width / 2 + (p.x - centre.x) * unit, height / 2 - (p.y - centre.y) * unit}; }
};

// The walk's state for one object.
struct Frame {
    Affine m;           // the object's local units to view units
    Vec2 min{}, max{};  // its rectangle in local units (canvas objects)
    bool onCanvas = false;
    int order = 0;    // the nearest canvas's sorting order
    float alpha = 1;  // canvas groups' alpha
    bool blocksTaps = true;
    Node* button = nullptr;  // nearest node above with a button
    Node* slider = nullptr;  // nearest node above with a slider, and its track's ends in target pixels
    Vec2 trackFrom{}, trackTo{};
    Rect clip{0, 0, -1, -1};  // target pixels a scroll view above shows its content in
};

Rect Intersect(const Rect& a, const Rect& b) {
    float x0 = std::max(a.x, b.x), y0 = std::max(a.y, b.y);
    float x1 = std::min(a.x + a.width, b.x + b.width), y1 = std::min(a.y + a.height, b.y + b.height);
    return {x0, y0, std::max(0.f, x1 - x0), std::max(0.f, y1 - y0)};
}

// Cuts the source rectangle to the box's proportions, evenly from both ends of its longer
// side, so that the picture covers the box undistorted.
void CoverBox(Rect& source, const Rect& box) {
    if (source.width <= 0 || source.height <= 0 || box.width <= 0 || box.height <= 0) return;
    float boxAspect = box.width / box.height;
    if (source.width / source.height > boxAspect) {
        float width = source.height * boxAspect;
        source.x += (source.width - width) / 2;
        source.width = width;
    } else {
        float height = source.width / boxAspect;
        source.y += (source.height - height) / 2;
        source.height = height;
    }
}

struct Pending {
    DrawCommand command;
    int order = 0;
    float depth = 0;  // world objects: farther ones first within an order
    size_t sequence = 0;
};

struct Builder {
    View canvasView, worldView;
    std::vector<Pending> world, canvas;
    std::vector<std::pair<int, HitRegion>> hits;
    std::vector<std::pair<int, ScrollRegion>> scrolls;
    size_t sequence = 0;

    // Fills box, rotation and flips from a rectangle in local units.
    static void Place(DrawCommand& cmd, const Affine& m, Vec2 lo, Vec2 hi, const View& view) {
        Vec2 centre = view.ToPixels(m({(lo.x + hi.x) / 2, (lo.y + hi.y) / 2}));
        // The lengths of the map's two columns are the accumulated scales along the local axes, so
        // the box keeps its unturned size and the turn goes into rotation alone.
        float sx = std::hypot(m.a, m.b), sy = std::hypot(m.c, m.d);
        float det = m.a * m.d - m.b * m.c;
        float w = (hi.x - lo.x) * sx * view.unit, h = (hi.y - lo.y) * sy * view.unit;
        cmd.box = {centre.x - w / 2, centre.y - h / 2, w, h};
        float degrees = std::atan2(m.b, m.a) * 180.f / std::numbers::pi_v<float>;
        cmd.rotation = std::fabs(degrees) < 1e-3f ? 0.f : -degrees;  // y up to the screen's clockwise
        cmd.flipX = det < 0;
    }

    // The upright box around the four mapped corners. For a turned object it is larger than what
    // is drawn: a 100-pixel square at 45 degrees gets a tap box about 141 pixels wide.
    static Rect Bounds(const Affine& m, Vec2 lo, Vec2 hi, const View& view) {
        Vec2 corners[4] = {view.ToPixels(m(lo)), view.ToPixels(m({hi.x, lo.y})), view.ToPixels(m(hi)),
                           view.ToPixels(m({lo.x, hi.y}))};
        float x0 = corners[0].x, x1 = x0, y0 = corners[0].y, y1 = y0;
        for (auto& p : corners) {
            x0 = std::min(x0, p.x), x1 = std::max(x1, p.x);
            y0 = std::min(y0, p.y), y1 = std::max(y1, p.y);
        }
        return {x0, y0, x1 - x0, y1 - y0};
    }

    void AddCanvas(DrawCommand cmd, const Frame& f) {
        cmd.clip = f.clip;
        canvas.push_back({std::move(cmd), f.order, 0, sequence++});
    }
    void AddWorld(DrawCommand cmd, int order, float depth) {
        world.push_back({std::move(cmd), order, depth, sequence++});
    }

    // The child's frame: rect transforms against the parent's rectangle; objects without
    // one fill their parent's rectangle, moved by their local position.
    static Frame ChildFrame(const Frame& parent, const Node& node) {
        // Copying the parent passes on sorting order, group alpha, tap blocking and the nearest
        // button; the lines below replace just the geometry.
        Frame f = parent;
        Vec2 local{node.localPosition.x, node.localPosition.y};
        Vec2 scale{node.localScale.x, node.localScale.y};
        if (!parent.onCanvas) {
            f.m = parent.m * Affine::Local(local, node.localRotationZ, scale);
            return f;
        }
        RectTransform r;
        if (node.rect) r = *node.rect;
        else r.anchorMin = {0, 0}, r.anchorMax = {1, 1};
        Vec2 psize = parent.max - parent.min;
        Vec2 size, position;
        auto axis = [&](float aMin, float aMax, float offMin, float offMax, float own, float pMin, float pSize,
                        float pivot, float anchored, float& outSize, float& outPos) {
            float lo = pMin + aMin * pSize, hi = pMin + aMax * pSize;
            // Equal anchors pin the child to one point, and it keeps its own size. Otherwise it
            // stretches with the parent: for a parent from -500 to 500, anchors 0 and 1 and
            // offsets 20 and -20 give size 960, and pivot 0.5 puts it at 0 plus the anchored
            // offset.
            if (aMin == aMax) {
                outSize = own;
                outPos = lo + anchored;
            } else {
                outSize = hi - lo + offMax - offMin;
                outPos = Lerp(lo + offMin, hi + offMax, pivot) + anchored;
            }
        };
        axis(r.anchorMin.x, r.anchorMax.x, r.offsetMin.x, r.offsetMax.x, r.size.x, parent.min.x, psize.x, r.pivot.x,
             local.x, size.x, position.x);
        axis(r.anchorMin.y, r.anchorMax.y, r.offsetMin.y, r.offsetMax.y, r.size.y, parent.min.y, psize.y, r.pivot.y,
             local.y, size.y, position.y);
        f.m = parent.m * Affine::Local(position, node.localRotationZ, scale);
        // The child's origin is its pivot, so its rectangle is laid around that point: pivot (0,
        // 1) and size 200×100 span (0, -100) to (200, 0). Its own children measure their anchors
        // from these limits.
        f.min = {-r.pivot.x * size.x, -r.pivot.y * size.y};
        f.max = {(1 - r.pivot.x) * size.x, (1 - r.pivot.y) * size.y};
        return f;
    }

    void Walk(Node* node, Frame f) {
        if (!node->ActiveSelf() || node->IsMarkedForDestroy()) return;
        if (auto* canvas = node->GetComponent<Canvas>(); canvas && canvas->IsEnabled()) {
            if (!f.onCanvas) {
                // A root canvas is the screen, in reference units.
                f = Frame{};
                f.onCanvas = true;
                f.min = {-canvasView.width / canvasView.unit / 2, -canvasView.height / canvasView.unit / 2};
                f.max = {-f.min.x, -f.min.y};
            }
            f.order = canvas->sortingOrder;
        }
        for (const auto& c : node->Components()) {
            auto* group = dynamic_cast<CanvasGroup*>(c.get());
            if (!group || !group->IsEnabled()) continue;
            f.alpha = (group->ignoreParentGroups ? 1.f : f.alpha) * group->alpha;
            f.blocksTaps = (group->ignoreParentGroups || f.blocksTaps) && group->blocksRaycasts;
        }
        if (f.onCanvas && node->GetComponent<Button>()) f.button = node;
        if (f.onCanvas && node->GetComponent<Slider>()) {
            // The track runs along the slider's width through its middle, wherever it turns.
            float midY = (f.min.y + f.max.y) / 2;
            f.slider = node;
            f.trackFrom = canvasView.ToPixels(f.m({f.min.x, midY}));
            f.trackTo = canvasView.ToPixels(f.m({f.max.x, midY}));
        }
        if (f.onCanvas) DrawCanvasObject(node, f);
        else DrawWorldObject(node, f);
        // A scrolled list shows its content inside the view only, and takes taps there (its
        // scroll bars beside it are not cut).
        Frame inner = f;
        Node* content = nullptr;
        if (auto* view = f.onCanvas ? node->GetComponent<ScrollView>() : nullptr; view && view->IsEnabled()) {
            Rect box = Bounds(f.m, f.min, f.max, canvasView);
            inner.clip = f.clip.width >= 0 ? Intersect(f.clip, box) : box;
            content = view->content;
        }
        for (size_t i = 0; i < node->ChildCount(); ++i) {
            Node* child = node->Child(i);
            Walk(child, ChildFrame(child == content ? inner : f, *child));
        }
    }

    void DrawCanvasObject(Node* node, const Frame& f) {
        if (f.alpha <= 0) return;
        bool target = false;
        for (const auto& c : node->Components()) {
            if (!c->IsEnabled()) continue;
            if (auto* image = dynamic_cast<Image*>(c.get())) {
                Color color = image->color;
                color.a *= f.alpha;
                // A picture faded out to nothing takes no taps (a button on it still does).
                if (color.a <= 0) continue;
                target = target || image->raycastTarget;
                DrawCommand cmd;
                cmd.path = node->Path();
                cmd.color = color;
                Vec2 hi = f.max;
                cmd.fillAmount = image->fillAmount;
                hi.x = f.min.x + (f.max.x - f.min.x) * image->fillAmount;
                Place(cmd, f.m, f.min, hi, canvasView);
                if (image->sprite) {
                    cmd.kind = DrawCommand::Kind::Sprite;
                    cmd.sheet = image->sprite->sheet;
                    cmd.sprite = image->sprite->name;
                    cmd.source = image->sprite->rect;
                    if (image->cover) CoverBox(cmd.source, cmd.box);
                    cmd.source.width *= image->fillAmount;
                }
                AddCanvas(std::move(cmd), f);
            } else if (auto* text = dynamic_cast<Text*>(c.get())) {
                Color color = text->color;
                color.a *= f.alpha;
                if (color.a <= 0 || text->text.empty()) continue;
                DrawCommand cmd;
                cmd.kind = DrawCommand::Kind::Text;
                cmd.path = node->Path();
                cmd.color = color;
                Place(cmd, f.m, f.min, f.max, canvasView);
                cmd.text = AsWritten(text->text, cmd.rightToLeft);
                cmd.font = text->font;
                cmd.fontStyle = text->fontStyle;
                cmd.alignment = text->alignment;
                cmd.fontSize = static_cast<float>(text->fontSize) * canvasView.unit * std::hypot(f.m.c, f.m.d);
                AddCanvas(std::move(cmd), f);
            } else if (auto* particles = dynamic_cast<ParticleSystem*>(c.get())) {
                if (particles->IsEmitting()) AddParticles(node, f, canvasView, 14, f.alpha, f.order, true);
            }
        }
        if (auto* view = node->GetComponent<ScrollView>(); view && view->IsEnabled() && f.blocksTaps)
            scrolls.push_back({f.order, ScrollRegion{node->Path(), Bounds(f.m, f.min, f.max, canvasView)}});
        if (node->GetComponent<Button>()) target = true;
        if (target && f.blocksTaps) {
            HitRegion hit;
            hit.path = node->Path();
            hit.box = Bounds(f.m, f.min, f.max, canvasView);
            if (f.clip.width >= 0) hit.box = Intersect(hit.box, f.clip);
            if (hit.box.width <= 0 || hit.box.height <= 0) return;
            if (f.button) {
                hit.button = f.button->Path();
                hit.pressable = f.button->GetComponent<Button>()->CanPress();
            }
            if (f.slider) {
                hit.slider = f.slider->Path();
                hit.trackFrom = f.trackFrom;
                hit.trackTo = f.trackTo;
            }
            hits.push_back({f.order, std::move(hit)});
        }
    }

    void DrawWorldObject(Node* node, const Frame& f) {
        for (const auto& c : node->Components()) {
            if (!c->IsEnabled()) continue;
            std::optional<Sprite> sprite;
            Color color;
            int order = 0;
            if (auto* r = dynamic_cast<Renderer*>(c.get())) {
                sprite = r->sprite;
                color = {r->color.r * r->materialColor.r, r->color.g * r->materialColor.g,
                         r->color.b * r->materialColor.b, r->color.a * r->materialColor.a};
                order = r->sortingOrder;
            } else if (auto* part = dynamic_cast<SpriteMeshPart*>(c.get())) {
                // A mesh part shows the whole picture at its mesh path.
                if (part->mesh) {
                    Vec2 size = PictureSize(part->mesh->file);
                    if (size.x > 0) sprite = Sprite{"", part->mesh->name, Rect{0, 0, size.x, size.y}};
                }
                color = part->color;
                order = part->sortingOrder;
            } else if (auto* particles = dynamic_cast<ParticleSystem*>(c.get())) {
                if (particles->IsEmitting()) AddParticles(node, f, worldView, 0.08f, 1, particles->sortingOrder, false);
                continue;
            } else {
                continue;
            }
            if (!sprite || color.a <= 0) continue;
            DrawCommand cmd;
            cmd.kind = DrawCommand::Kind::Sprite;
            cmd.path = node->Path();
            cmd.color = color;
            cmd.sheet = sprite->sheet;
            cmd.sprite = sprite->name;
            cmd.source = sprite->rect;
            // At 192 pixels to a unit, a sprite 384 pixels wide spans 2 units, centred on the
            // node's origin.
            float w = sprite->rect.width / kWorldPixelsPerUnit, h = sprite->rect.height / kWorldPixelsPerUnit;
            Place(cmd, f.m, {-w / 2, -h / 2}, {w / 2, h / 2}, worldView);
            AddWorld(std::move(cmd), order, node->WorldPosition().z);
        }
    }

    // Simple particles: small squares rising through the object's area and fading, placed
    // by a fixed pattern and the clock so that every run draws the same frame.
    void AddParticles(Node* node, const Frame& f, const View& view, float size, float alpha, int order, bool onCanvas) {
        constexpr int kCount = 24;
        constexpr float kLife = 2.5f;
        Vec2 lo = onCanvas ? f.min : Vec2{-2.5f, -2.5f}, hi = onCanvas ? f.max : Vec2{2.5f, 2.5f};
        for (int i = 0; i < kCount; ++i) {
            float seed = std::fmod(i * 0.6180339f, 1.f);
            float age = std::fmod(static_cast<float>(Time::time) + i * kLife / kCount, kLife) / kLife;
            Vec2 p{Lerp(lo.x, hi.x, seed), Lerp(lo.y, hi.y, std::fmod(seed * 7.3f, 1.f) * 0.5f + age * 0.5f)};
            DrawCommand cmd;
            cmd.path = node->Path();
            cmd.color = {0.957f, 0.635f, 0.380f, alpha * (1 - age)};  // lantern light
            Place(cmd, f.m, {p.x - size / 2, p.y - size / 2}, {p.x + size / 2, p.y + size / 2}, view);
            if (onCanvas) AddCanvas(std::move(cmd), f);
            else AddWorld(std::move(cmd), order, 0);
        }
    }
};

// Picks the enabled, active camera with the greatest depth; on a tie the first one found stays.
// Returns nullptr when there is none, and BuildDrawList then uses its defaults.
Camera* FindCamera(const std::vector<Node*>& roots) {
    Camera* best = nullptr;
    std::vector<Camera*> cameras;
    for (Node* root : roots) {
        cameras.clear();
        root->GetComponentsInChildren(cameras, false);
        for (Camera* c : cameras)
            if (c->IsEnabled() && c->GetNode()->ActiveInHierarchy() && (!best || c->depth > best->depth)) best = c;
    }
    return best;
}

}  // namespace

void BuildDrawList(const std::vector<Node*>& roots, int width, int height, DrawList& out) {
    out.width = width;
    out.height = height;
    out.commands.clear();
    out.hits.clear();
    Builder b;
    float w = static_cast<float>(width), h = static_cast<float>(height);
    b.canvasView = {w, h, std::min(w / kReferenceWidth, h / kReferenceHeight), {0, 0}};
    out.canvasScale = b.canvasView.unit;
    Camera* camera = FindCamera(roots);
    float halfHeight = camera ? camera->orthographicSize : 5.f;
    Vec3 eye = camera ? camera->GetNode()->WorldPosition() : Vec3{};
    b.worldView = {w, h, h / (2 * halfHeight), {eye.x, eye.y}};
    out.background = camera ? camera->backgroundColor : Color{0, 0, 0, 1};
    for (Node* root : roots) b.Walk(root, Builder::ChildFrame(Frame{}, *root));

    std::stable_sort(b.world.begin(), b.world.end(), [](const Pending& x, const Pending& y) {
        if (x.order != y.order) return x.order < y.order;
        return x.depth > y.depth;
    });
    std::stable_sort(b.canvas.begin(), b.canvas.end(),
                     [](const Pending& x, const Pending& y) { return x.order < y.order; });
    std::stable_sort(b.hits.begin(), b.hits.end(), [](const auto& x, const auto& y) { return x.first < y.first; });
    out.commands.reserve(b.world.size() + b.canvas.size());
    for (auto& p : b.world) out.commands.push_back(std::move(p.command));
    for (auto& p : b.canvas) out.commands.push_back(std::move(p.command));
    for (auto& h : b.hits) out.hits.push_back(std::move(h.second));
    std::stable_sort(b.scrolls.begin(), b.scrolls.end(),
                     [](const auto& x, const auto& y) { return x.first < y.first; });
    for (auto& s : b.scrolls) out.scrolls.push_back(std::move(s.second));
}

DrawList BuildDrawList(int width, int height) {
    std::vector<Node*> roots;
    if (Scene* scene = Engine::ActiveScene())
        for (const auto& r : scene->Roots()) roots.push_back(r.get());
    // Persistent roots come after the scene's, so at equal sorting order they are drawn above it
    // and are hit first.
    for (const auto& r : Engine::Persistent().Roots()) roots.push_back(r.get());
    DrawList list;
    BuildDrawList(roots, width, height, list);
    return list;
}

// Right and bottom edges are excluded, so boxes that touch don't both claim a pixel. The result
// points into the list's hits and is valid only while they stay unchanged.
const HitRegion* HitAt(const DrawList& list, float x, float y) {
    for (auto it = list.hits.rbegin(); it != list.hits.rend(); ++it) {
        const Rect& r = it->box;
        if (x >= r.x && x < r.x + r.width && y >= r.y && y < r.y + r.height) return &*it;
    }
    return nullptr;
}

bool TapAt(const DrawList& list, float x, float y) {
    const HitRegion* hit = HitAt(list, x, y);
    // False covers both an empty spot and a tap swallowed by a cover or a disabled button.
    if (!hit || !hit->pressable) return false;
    // The drivers' tap: the same checks of interactable flags and blocking groups.
    return TapButton(hit->button).Pressed();
}

bool ScrollAt(const DrawList& list, float x, float y, float dx, float dy) {
    for (auto it = list.scrolls.rbegin(); it != list.scrolls.rend(); ++it) {
        const Rect& r = it->box;
        if (x < r.x || x >= r.x + r.width || y < r.y || y >= r.y + r.height) continue;
        Node* node = Engine::Find(it->path);
        auto* view = node ? node->GetComponent<ScrollView>() : nullptr;
        float scale = list.canvasScale > 0 ? list.canvasScale : 1;
        return view && view->DragBy({dx / scale, dy / scale});
    }
    return false;
}

// A press on a slider moves its handle; elsewhere it becomes a tap when it is let go where
// it went down, or a drag of the scrolled list under it once it has moved further than a
// finger wobbles.
void PointerGesture::Down(const DrawList& shown, Vec2 at) {
    down = true;
    dragging = scrolled = false;
    start = last = at;
    slider.clear();
    const HitRegion* hit = HitAt(shown, at.x, at.y);
    if (!hit || hit->slider.empty()) return;
    slider = hit->slider;
    trackFrom = hit->trackFrom;
    trackTo = hit->trackTo;
    if (!Slide(at)) slider.clear();  // a slider that shows a value only (a loading bar)
}

// The value at the point's place along the track (its projection), held to the range.
bool PointerGesture::Slide(Vec2 at) const {
    Node* node = Engine::Find(slider);
    auto* s = node ? node->GetComponent<Slider>() : nullptr;
    Vec2 along{trackTo.x - trackFrom.x, trackTo.y - trackFrom.y};
    float length2 = along.x * along.x + along.y * along.y;
    if (!s || length2 <= 0) return false;
    float t = Clamp01(((at.x - trackFrom.x) * along.x + (at.y - trackFrom.y) * along.y) / length2);
    return s->Drag(Lerp(s->minValue, s->maxValue, t));
}

void PointerGesture::Move(const DrawList& shown, Vec2 at) {
    if (!down) return;
    if (!slider.empty()) {
        Slide(at);
        last = at;
        return;
    }
    const float wobble = 24 * shown.canvasScale;
    if (!dragging && std::hypot(at.x - start.x, at.y - start.y) > wobble) dragging = true;
    if (dragging && ScrollAt(shown, start.x, start.y, at.x - last.x, at.y - last.y)) scrolled = true;
    last = at;
}

// A drag that scrolled nothing and went mostly down, a good way, is a swipe down.
void PointerGesture::Up(const DrawList& shown) {
    if (down && !dragging && slider.empty()) TapAt(shown, start.x, start.y);
    const float dx = last.x - start.x, dy = last.y - start.y;
    const float scale = shown.canvasScale > 0 ? shown.canvasScale : 1;
    if (down && dragging && !scrolled && dy > 200 * scale && dy > 2 * std::abs(dx)) AppInput::SwipeDown();
    down = dragging = false;
    slider.clear();
}

}  // namespace dovra
