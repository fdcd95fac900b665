#include "app/layout_check.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <map>
#include <set>
#include <sstream>

#include "actors/actor_control.h"
#include "actors/stage_paths.h"
#include "app/story_session.h"
#include "app/tour.h"
#include "i18n/language_manager.h"
#include "platform/engine.h"
#include "platform/log.h"
#include "platform/node.h"
#include "platform/picture.h"
#include "platform/prefs.h"
#include "platform/resources.h"
#include "platform/scene.h"
#include "platform/screens.h"
#include "platform/text.h"
#include "platform/widgets.h"
#include "platform/xmljson.h"
#include "playback/story_runner.h"
#include "render/draw_list.h"
#include "render/fonts.h"
#include "render/painter.h"
#include "story/global_enum.h"
#include "story/session.h"
#include "story/story_model.h"

namespace dovra {

namespace {

// A thumb's 44 CSS px on the narrowest phone the web player is made for (360 px wide shows
// the 1080 reference pixels at a third), in reference pixels.
constexpr float kMinTapTarget = 132;
constexpr float kSlack = 3;           // pixels a measure may be off by (rounding, hinting)

bool Inside(const std::string& path, const std::string& owner) {
    return path == owner || (path.size() > owner.size() && path.starts_with(owner) && path[owner.size()] == '/');
}
bool Related(const std::string& a, const std::string& b) { return Inside(a, b) || Inside(b, a); }

Rect Intersection(const Rect& a, const Rect& b) {
    float x0 = std::max(a.x, b.x), y0 = std::max(a.y, b.y);
    float x1 = std::min(a.x + a.width, b.x + b.width), y1 = std::min(a.y + a.height, b.y + b.height);
    return {x0, y0, std::max(0.f, x1 - x0), std::max(0.f, y1 - y0)};
}
bool Contains(const Rect& outer, const Rect& inner) {
    return inner.x >= outer.x - 1 && inner.y >= outer.y - 1 && inner.x + inner.width <= outer.x + outer.width + 1 &&
           inner.y + inner.height <= outer.y + outer.height + 1;
}
std::string Size(const Rect& r) {
    return std::to_string(std::lround(r.width)) + "×" + std::to_string(std::lround(r.height));
}
std::string Short(const std::string& text) {
    std::string one = ReplaceAll(text, "\n", " ");
    if (one.size() <= 40) return "\"" + one + "\"";
    size_t cut = 40;
    while (cut > 0 && (static_cast<unsigned char>(one[cut]) & 0xC0) == 0x80) --cut;
    return "\"" + one.substr(0, cut) + "…\"";
}

// A text as laid out: where its letters are, in target pixels.
struct PlacedText {
    size_t index = 0;  // in the draw list
    Rect ink;
    const DrawCommand* cmd = nullptr;
};

// A button a player sees: its own object's picture, and where a tap on it lands.
struct SeenButton {
    std::string path;
    Rect box;
    size_t index = 0;
};

// True when something opaque drawn after `from` and before `to` hides `area` (a panel's
// background over what is behind it).
bool HiddenBetween(const DrawList& list, size_t from, size_t to, const Rect& area, float opacity = 0.9f) {
    for (size_t i = from + 1; i < to && i < list.commands.size(); ++i) {
        const DrawCommand& c = list.commands[i];
        if (c.kind != DrawCommand::Kind::Text && c.color.a >= opacity && c.rotation == 0 && Contains(c.box, area))
            return true;
    }
    return false;
}

// A sheet that the painter could not draw: missing picture, or the sprite outside it.
std::string MissingPicture(const DrawCommand& cmd) {
    struct Known {
        bool found = false;
        int width = 0, height = 0;
    };
    static std::map<std::string, Known> sheets;
    auto [it, added] = sheets.try_emplace(cmd.sheet);
    if (added)
        if (auto file = PictureFile(cmd.sheet)) it->second.found = ReadPngSize(file->string(), it->second.width, it->second.height);
    std::string name = cmd.sprite.empty() ? cmd.sheet : cmd.sheet + ":" + cmd.sprite;
    if (!it->second.found) return "the picture " + name + " is missing: it draws as a magenta box";
    if (!cmd.sprite.empty() && (cmd.source.x < 0 || cmd.source.y < 0 || cmd.source.x + cmd.source.width > it->second.width + 0.5f ||
                                cmd.source.y + cmd.source.height > it->second.height + 0.5f))
        return "the sprite " + name + " lies outside its picture: it draws as a magenta box";
    return {};
}

}  // namespace

std::vector<LayoutFault> FindLayoutFaults(const DrawList& list, Fonts& fonts) {
    std::vector<LayoutFault> faults;
    const float scale = list.canvasScale;
    const Rect screen{0, 0, static_cast<float>(list.width), static_cast<float>(list.height)};
    const float screenArea = screen.width * screen.height;

    // Texts: each must fit its box.
    std::vector<PlacedText> texts;
    for (size_t i = 0; i < list.commands.size(); ++i) {
        const DrawCommand& cmd = list.commands[i];
        if (cmd.kind == DrawCommand::Kind::Sprite) {
            if (cmd.color.a > 0.02f && cmd.box.width >= 1 && cmd.box.height >= 1)
                if (std::string missing = MissingPicture(cmd); !missing.empty()) faults.push_back({cmd.path, missing});
            continue;
        }
        if (cmd.kind != DrawCommand::Kind::Text || cmd.color.a < 0.05f || Trim(cmd.text).empty()) continue;
        const int width = static_cast<int>(std::ceil(cmd.box.width));
        if (width <= 0 || cmd.box.height <= 0) continue;
        TextLayout layout = LayOutText(fonts, cmd, width);
        const float needed = static_cast<float>((static_cast<int>(layout.lines.size()) - 1) * layout.lineSkip + layout.pixelSize);
        if (layout.widest > cmd.box.width + kSlack)
            faults.push_back({cmd.path, "the text " + Short(cmd.text) + " is cut: a word is " +
                                            std::to_string(layout.widest) + " px wide in a box of " +
                                            std::to_string(width) + " px"});
        else if (needed > cmd.box.height + kSlack)
            faults.push_back({cmd.path, "the text " + Short(cmd.text) + " does not fit its box: " +
                                            std::to_string(layout.lines.size()) + " lines need " +
                                            std::to_string(std::lround(needed)) + " px, the box is " + Size(cmd.box)});
        PlacedText placed{i, {}, &cmd};
        float w = std::min(static_cast<float>(layout.widest), cmd.box.width), h = std::min(needed, cmd.box.height);
        float x = IsRight(cmd.alignment) ? cmd.box.x + cmd.box.width - w
                  : IsCentre(cmd.alignment) ? cmd.box.x + (cmd.box.width - w) / 2
                                            : cmd.box.x;
        float y = IsMiddle(cmd.alignment) ? cmd.box.y + (cmd.box.height - h) / 2
                  : IsLower(cmd.alignment) ? cmd.box.y + cmd.box.height - h
                                           : cmd.box.y;
        placed.ink = {x, y, w, h};
        if (cmd.rotation == 0) texts.push_back(placed);
    }
    // A text whose letters cross the edge of the panel it sits on (the nearest object above it
    // with a picture): half in its box, half over what is around it.
    std::map<std::string, size_t> pictures;  // object -> its first picture or fill in the list
    for (size_t i = 0; i < list.commands.size(); ++i) {
        const DrawCommand& c = list.commands[i];
        if (c.kind != DrawCommand::Kind::Text && c.color.a > 0.05f) pictures.try_emplace(c.path, i);
    }
    for (const PlacedText& t : texts) {
        std::string owner = t.cmd->path;
        const Rect* panel = nullptr;
        while (!panel && owner.rfind('/') != std::string::npos) {
            owner = owner.substr(0, owner.rfind('/'));
            if (auto it = pictures.find(owner); it != pictures.end() && list.commands[it->second].rotation == 0)
                panel = &list.commands[it->second].box;
        }
        if (!panel) continue;
        Rect common = Intersection(t.ink, *panel);
        const Rect inner{panel->x - kSlack, panel->y - kSlack, panel->width + 2 * kSlack, panel->height + 2 * kSlack};
        if (common.width > kSlack && common.height > kSlack && !Contains(inner, t.ink))
            faults.push_back({t.cmd->path, "the text " + Short(t.cmd->text) + " runs over the edge of its panel " + owner});
    }
    // Two texts whose letters collide, unless one is hidden behind a panel drawn between them.
    for (size_t a = 0; a < texts.size(); ++a)
        for (size_t b = a + 1; b < texts.size(); ++b) {
            const PlacedText &x = texts[a], &y = texts[b];
            Rect common = Intersection(x.ink, y.ink);
            if (common.width <= kSlack || common.height <= kSlack) continue;
            if (Related(x.cmd->path, y.cmd->path)) continue;
            // A shadow or outline: the same text a few pixels off.
            if (x.cmd->text == y.cmd->text && std::fabs(x.ink.x - y.ink.x) < 8 * scale &&
                std::fabs(x.ink.y - y.ink.y) < 8 * scale)
                continue;
            if (HiddenBetween(list, x.index, y.index, common)) continue;
            faults.push_back({y.cmd->path, "the text " + Short(y.cmd->text) + " overlaps the text " +
                                               Short(x.cmd->text) + " (" + x.cmd->path + ")"});
        }

    // Buttons a player can press and see: a drawn picture on the button's own object.
    std::vector<SeenButton> buttons;
    std::set<std::string> listed;
    for (const HitRegion& hit : list.hits) {
        if (!hit.pressable || hit.path != hit.button || !listed.insert(hit.button).second) continue;
        if (auto it = pictures.find(hit.button); it != pictures.end()) buttons.push_back({hit.button, hit.box, it->second});
    }
    for (const SeenButton& button : buttons) {
        const Rect& r = button.box;
        Rect onScreen = Intersection(r, screen);
        if (onScreen.width * onScreen.height < r.width * r.height / 2) {
            // A row of a scrolling list may wait below the screen; the list must show one.
            Node* node = Engine::Find(button.path);
            Node* list_ = nullptr;
            for (Node* n = node ? node->Parent() : nullptr; n && !list_; n = n->Parent())
                if (n->GetComponent<ScrollView>()) list_ = n;
            bool rowShown = false;
            if (list_)
                for (const SeenButton& other : buttons)
                    if (other.path != button.path && Inside(other.path, list_->Path())) {
                        Rect o = Intersection(other.box, screen);
                        rowShown = rowShown || o.width * o.height >= other.box.width * other.box.height / 2;
                    }
            if (!rowShown) {
                faults.push_back({button.path, "the button is off-screen (at " + std::to_string(std::lround(r.x)) +
                                                   "," + std::to_string(std::lround(r.y)) + ", " + Size(r) + ")"});
                continue;
            }
        }
        if (std::min(r.width, r.height) < kMinTapTarget * scale - 0.5f)
            faults.push_back({button.path, "the tap target is " + Size(Rect{0, 0, r.width / scale, r.height / scale}) +
                                               " px, smaller than 132 px (a thumb's 44 px on a phone 360 px wide)"});
    }
    // Buttons that collide, or one covering another where a player taps it.
    for (size_t a = 0; a < buttons.size(); ++a) {
        const SeenButton& x = buttons[a];
        const HitRegion* top = HitAt(list, x.box.x + x.box.width / 2, x.box.y + x.box.height / 2);
        for (size_t b = 0; b < buttons.size(); ++b) {
            const SeenButton& y = buttons[b];
            if (a == b || Related(x.path, y.path) || y.box.width * y.box.height > screenArea / 2) continue;
            Rect common = Intersection(x.box, y.box);
            // Behind a pop-up's backdrop (a panel drawn between them) a button is meant to be out of reach.
            const Rect centre{x.box.x + x.box.width / 2 - 1, x.box.y + x.box.height / 2 - 1, 2, 2};
            bool covers = top && Inside(top->path, y.path) && !Inside(top->path, x.path) &&
                          !HiddenBetween(list, x.index, y.index, centre, 0.5f);
            if (covers) faults.push_back({x.path, "the button is covered by the button " + y.path});
            else if (a < b && common.width > kSlack && common.height > kSlack &&
                     !HiddenBetween(list, std::min(x.index, y.index), std::max(x.index, y.index), common))
                faults.push_back({y.path, "the button overlaps the button " + x.path});
        }
    }
    // A text that runs into a button it doesn't belong to.
    for (const PlacedText& t : texts)
        for (const SeenButton& button : buttons) {
            if (Related(t.cmd->path, button.path) || button.box.width * button.box.height > screenArea / 4) continue;
            Rect common = Intersection(t.ink, button.box);
            if (common.width <= kSlack || common.height <= kSlack) continue;
            if (HiddenBetween(list, std::min(t.index, button.index), std::max(t.index, button.index), common)) continue;
            faults.push_back({t.cmd->path, "the text " + Short(t.cmd->text) + " overlaps the button " + button.path});
        }
    return faults;
}

namespace {

// Line numbers of content files, each read once.
class Sources {
public:
    // The first line of `file` (relative to the content root) that holds `needle`, after
    // the first that holds `after` when that is given; 0 for none.
    int LineOf(const std::string& file, const std::string& needle, const std::string& after = "") {
        if (needle.empty()) return 0;
        const std::string& text = Text(file);
        size_t from = after.empty() ? 0 : text.find(after);
        size_t at = from == std::string::npos ? from : text.find(needle, from);
        return LineAt(text, at);
    }

    // The line of a screen file where the object at `path` is named: each of its names
    // looked for after its parent's.
    int LineOfObject(const std::string& file, const std::string& path) {
        const std::string& text = Text(file);
        size_t at = std::string::npos, from = 0;
        for (const auto& name : Split(path, '/')) {
            size_t found = text.find("\"name\": \"" + name + "\"", from);
            if (found != std::string::npos) at = from = found;
        }
        return LineAt(text, at);
    }

    // Where a drawn object's text or picture comes from.
    std::pair<std::string, int> Of(const std::string& path, const TourState& state) {
        Node* node = Engine::Find(path);
        const dovra::Text* label = node ? node->GetComponent<dovra::Text>() : nullptr;
        const std::string text = label ? label->GetText() : "";
        if (!text.empty()) {
            // A screen text from the language table.
            const auto& fields = LanguageManager::TableFields();
            for (size_t i = 0; i < fields.size(); ++i)
                if (fields[i] && *fields[i] == text) {
                    std::string file = "Dovra/XML/Language/Language" + state.language + ".xml";
                    return {file, LineOf(file, "name=\"" + std::string(LanguageManager::TableFieldName(i)) + "\"")};
                }
            // A chapter title or an actor's name.
            const std::string book = "Dovra/XML/StoryBook.xml";
            if (int line = LineOf(book, "\">" + text + "</lang>")) return {book, line};
            const std::string names = "Dovra/XML/ActorNames.xml";
            if (int line = LineOf(names, ">" + text + "<")) return {names, line};
        }
        // A line of the story.
        if (state.chapter > 0 && Inside(path, stage_paths::kTalk)) {
            std::string file = "Dovra/XML/" + std::to_string(state.chapter) + "/" + state.language + "/" + state.scene + ".xml";
            if (!Resources::Exists(file.substr(0, file.size() - 4), ".xml"))
                file = "Dovra/XML/" + std::to_string(state.chapter) + "/_usa/" + state.scene + ".xml";
            const ShownLine& line = StoryRunner::Current();
            for (const std::string& needle : {text, line.storedText})
                if (int n = LineOf(file, needle.substr(0, std::min<size_t>(needle.size(), 60)))) return {file, n};
        }
        // The screen file that places the object.
        std::string file = "Dovra/Screens/" + state.screen + ".json";
        return {file, LineOfObject(file, path)};
    }

private:
    const std::string& Text(const std::string& file) {
        auto [it, added] = texts.try_emplace(file);
        if (added) {
            std::string resource = file.substr(0, file.rfind('.'));
            std::string extension = file.substr(file.rfind('.'));
            if (auto text = Resources::LoadTextWithExtension(resource, extension)) it->second = text->text;
        }
        return it->second;
    }
    static int LineAt(const std::string& text, size_t at) {
        if (at == std::string::npos) return 0;
        return 1 + static_cast<int>(std::count(text.begin(), text.begin() + static_cast<long>(at), '\n'));
    }

    std::map<std::string, std::string> texts;
};

}  // namespace

void CheckRigFaces(CheckReport& report) {
    StoryBook* book = Session::Current().globals.storyBook.get();
    if (!book) return;
    Sources sources;
    const std::string bookFile = "Dovra/XML/StoryBook.xml";
    for (const auto& [name, actor] : book->dicActorsData) {
        if (!actor.isAnima2D) continue;
        // The rig's layers, from its animator controller.
        std::set<std::string> layers;
        const std::string controller = "Dovra/Animators/Rig_" + name;
        if (auto text = Resources::LoadTextWithExtension(controller, ".json")) {
            auto json = ParseJson(text->text, controller, false);
            if (json)
                for (const auto& layer : json->value("layers", Json::array())) layers.insert(layer.value("name", ""));
        }
        std::set<std::string> parts;  // the face's parts: "Eyes", "Mouth", "Brows"
        for (const auto& layer : layers)
            for (const char* part : {"Eyes_", "Mouth_", "Brows_"})
                if (layer.starts_with(part)) parts.insert(std::string(part));
        const std::string actorTag = "<actor name=\"" + name + "\" ";  // not a scene's <actor name="X"/>
        const int actorLine = sources.LineOf(bookFile, actorTag);
        for (std::string_view emotion : EnumTraits<GlobalEnum::ActorEmotion>::names) {
            const std::vector<std::string>* list = actor.dicEmoParameter.get(std::string(emotion));
            if (!list || list->empty()) {
                report.messages.push_back({bookFile, actorLine, CheckSeverity::Error,
                                           "the face of " + name + " has no layers for the emotion " +
                                               std::string(emotion),
                                           "layout"});
                continue;
            }
            const int emotionLine =
                sources.LineOf(bookFile, "<emotion name=\"" + std::string(emotion) + "\"", actorTag);
            std::set<std::string> covered;
            for (const auto& layer : *list) {
                if (!layers.empty() && !layers.count(layer))
                    report.messages.push_back({bookFile, emotionLine, CheckSeverity::Error,
                                               "the face of " + name + " in " + std::string(emotion) +
                                                   " uses the layer " + layer + ", which " + controller +
                                                   ".json lacks",
                                               "layout"});
                for (const auto& part : parts)
                    if (layer.starts_with(part)) covered.insert(part);
            }
            for (const auto& part : parts)
                if (!covered.count(part))
                    report.messages.push_back({bookFile, emotionLine, CheckSeverity::Error,
                                               "the face of " + name + " in " + std::string(emotion) + " has no " +
                                                   part.substr(0, part.size() - 1) + " layer",
                                               "layout"});
        }
    }
}

void CheckFacesOnStage(CheckReport& report) {
    // The rigs as the story screen of chapter 1 shows them, each emotion in turn: every face
    // part the rig draws in some emotion (eyes, brows, mouth) must be drawn in each.
    Prefs::OpenInMemory();
    Prefs::DeleteAll();
    StorySession session;
    if (session.Enter(1)) return;
    Engine::StepSeconds(1);
    std::vector<ActorControl*> rigs;
    if (Scene* scene = Engine::ActiveScene())
        for (const auto& root : scene->Roots()) root->GetComponentsInChildren(rigs, false);
    Sources sources;
    const std::string bookFile = "Dovra/XML/StoryBook.xml";
    std::set<std::string> checked;
    for (ActorControl* rig : rigs) {
        const std::string name = rig->CleanName();
        if (!rig->myActorData || !checked.insert(name).second) continue;
        const std::string base = rig->GetNode()->Path() + "/";
        std::map<std::string, std::set<std::string>> shown;  // emotion -> face parts drawn
        std::set<std::string> parts;
        for (std::string_view emotion : EnumTraits<GlobalEnum::ActorEmotion>::names) {
            // An emotion without layers is reported above; asking for it would leave the rig
            // refusing every later change (it cross-fades from the emotion it was asked for).
            if (!rig->myActorData->dicEmoParameter.get(std::string(emotion))) continue;
            if (!rig->ChangeEmotion(std::string(emotion))) continue;
            Engine::StepSeconds(1.5);
            DrawList list = BuildDrawList(static_cast<int>(kReferenceWidth), static_cast<int>(kReferenceHeight));
            auto& drawn = shown[std::string(emotion)];
            for (const DrawCommand& c : list.commands) {
                if (!c.path.starts_with(base) || c.color.a < 0.5f) continue;
                for (const auto& segment : Split(c.path.substr(base.size()), '/'))
                    for (const char* part : {"Eyes_", "Mouth_", "Brows_"})
                        if (segment.starts_with(part)) drawn.insert(std::string(part, std::strlen(part) - 1));
            }
            parts.insert(drawn.begin(), drawn.end());
        }
        const std::string actorTag = "<actor name=\"" + name + "\" ";
        for (const auto& [emotion, drawn] : shown)
            for (const auto& part : parts)
                if (!drawn.count(part))
                    report.messages.push_back(
                        {bookFile, sources.LineOf(bookFile, "<emotion name=\"" + emotion + "\"", actorTag),
                         CheckSeverity::Error,
                         "the face of " + name + " in " + emotion + " draws no " + part +
                             " on the story screen (its layers show nothing there)",
                         "layout"});
    }
    Engine::SetActiveScene(nullptr);
}

void CheckLayout(CheckReport& report) {
    if (!Resources::Exists("Dovra/Screens/scene_Template", ".json")) return;
    Fonts fonts;
    if (!fonts.Ready()) return;
    Sources sources;
    std::set<std::string> seen;
    TourOptions options;
    options.storyOnlyWhereTranslated = true;
    // Frames of 0.1 s find what frames of 1/60 s find (0.25 s begins to miss a panel still
    // opening) in a sixth of the steps.
    options.frame = 0.1f;
    // The story lines at each reading text size the options offer: the box and the wrapping
    // follow the size, and every size must fit. The screens are walked once.
    for (int size : {0, 1, 2}) {
        options.textSize = size;
        options.storyOnly = size > 0;
        const std::string atSize = size == 0 ? "" : size == 1 ? " · text size large" : " · text size largest";
        WalkTour(options, [&](const TourState& state) {
            DrawList list = BuildDrawList(static_cast<int>(kReferenceWidth), static_cast<int>(kReferenceHeight));
            for (const LayoutFault& fault : FindLayoutFaults(list, fonts)) {
                auto [file, line] = sources.Of(fault.path, state);
                std::string message = fault.path + ": " + fault.message;
                if (!seen.insert(file + ":" + std::to_string(line) + ":" + message).second) continue;
                report.messages.push_back(
                    {file, line, CheckSeverity::Error, message + " (" + state.Name() + atSize + ")", "layout"});
            }
        });
    }
    CheckRigFaces(report);
    CheckFacesOnStage(report);
    Prefs::Close();
}

}  // namespace dovra
