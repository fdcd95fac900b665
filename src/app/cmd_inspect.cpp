// `dovra inspect`: print the story book, a scene or the next-scene decision as JSON.
#include <iostream>

#include "app/commands.h"
#include "editor/color_hsv_to_rgbe.h"
#include "platform/files.h"
#include "platform/log.h"
#include "platform/text.h"
#include "platform/xmljson.h"
#include "story/general_global_variables.h"
#include "story/parser.h"
#include "story/session.h"
#include "story/story_model.h"

namespace dovra {
namespace {

// An enumeration value as its member name, or as its number when it is outside the
// enumeration (an unknown word of the content with nothing stored over it).
template <typename E>
OrderedJson EnumJson(E value) {
    // A known value prints as a JSON string and an unknown one as a JSON number, so a reader can
    // tell the two apart by type alone.
    if (auto name = EnumName(value)) return std::string(*name);
    return static_cast<int64_t>(value);
}

// Turns each value into JSON through `each`, which may be a lambda or a plain function such as
// ColorJson. Keys come out in the map's own iteration order, because OrderedJson keeps the order
// of insertion.
template <typename V, typename F>
OrderedJson MapJson(const OrderedMap<std::string, V>& map, F each) {
    // Starting from object() makes an empty map print as {}; a default-built OrderedJson would
    // print as null.
    OrderedJson out = OrderedJson::object();
    for (const auto& [key, value] : map) out[key] = each(value);
    return out;
}

// Works for maps whose values are std::string or a type that can be viewed as one; the cast in the
// lambda picks the string view of the value, so the JSON gets plain text.
template <typename Text>
OrderedJson StringMapJson(const OrderedMap<std::string, Text>& map) {
    return MapJson(map, [](const Text& s) { return OrderedJson(static_cast<const std::string&>(s)); });
}

// Both numbers go through JsonFloat, as the channels in ColorJson do, so floats are written the
// same way throughout the output.
OrderedJson PairJson(ColorPair pair) { return {{"x", JsonFloat(pair.x)}, {"y", JsonFloat(pair.y)}}; }

// Covers the scene's own fields but not listStoryItems, which SceneItemsJson prints for `inspect
// scene`.
OrderedJson SceneHeaderJson(const StoryScene& s) {
    // A brace list becomes a JSON object only when every element is a pair that starts with a
    // string. An entry of another shape would turn the whole result into an array.
    return {{"nameChapter", s.nameChapter},
            {"nameScene", s.nameScene},
            {"isLast", s.isLast},
            {"isFirst", s.isFirst},
            {"isAvatar", s.isAvatar},
            {"background", s.background},
            {"backgroundSide", s.backgroundSide},
            {"sound", s.sound},
            {"listActors", s.listActors},
            {"listMoments", s.listMoments},
            {"listParticles", s.listParticles},
            {"isBtnEditorAvatartON", s.isBtnEditorAvatartON},
            {"isKapuljacaON", s.isKapuljacaON},
            {"isMeArmor", s.isMeArmor},
            {"isMeArmorHelmetOff", s.isMeArmorHelmetOff}};
}

OrderedJson ColorJson(const MyColor& c) {
    // The outer list is made of string-led pairs and becomes an object, while "col" holds four
    // bare numbers and becomes an array in the order r, g, b, a.
    return {{"idCol", c.idCol},
            {"shader", c.shader},
            {"col", {JsonFloat(c.col.r), JsonFloat(c.col.g), JsonFloat(c.col.b), JsonFloat(c.col.a)}}};
}

// Gives the ids and colour pairs as stored. The overload with three parameters further down is the
// one that looks them up in the book.
OrderedJson AvatarJson(const MyAvatarParameter& p) {
    return {{"name", p.name},
            {"skinColorID", p.skinColorID},
            {"mouthColor", PairJson(p.mouthColor)},
            {"eyeColor", PairJson(p.eyeColor)},
            {"eyeShadowColor", PairJson(p.eyeShadowColor)},
            {"browColor", PairJson(p.browColor)},
            {"clothesDressID", p.clothesDressID},
            {"clothesDressColor", PairJson(p.clothesDressColor)},
            {"hairTypeID", p.hairTypeID},
            {"hairTypeColor", PairJson(p.hairTypeColor)},
            {"tailID", p.tailID},
            {"tailColor", PairJson(p.tailColor)}};
}

// Reads the session's globals as well as `book`, so the session must already hold the state that
// belongs to this book; the caller gets both from BuildBook. The keys print in the order of the
// assignments below.
OrderedJson BookJson(const StoryBook& book) {
    OrderedJson out;
    out["numberOfStoryChapter"] = book.numberOfStoryChapter;
    out["offeredLanguages"] = book.OfferedLanguages();
    // array() keeps a book without chapters printing as [] and not as null; the scene list of each
    // chapter does the same.
    OrderedJson chapters = OrderedJson::array();
    for (const auto& c : book.listChapter) {
        OrderedJson scenes = OrderedJson::array();
        for (const auto& s : c.listStoryScene) scenes.push_back(SceneHeaderJson(s));
        chapters.push_back({{"name", c.name},
                            {"state", EnumJson(c.state)},
                            {"linkios", c.linkios},
                            {"linkgp", c.linkgp},
                            {"dicNameLanguages", StringMapJson(c.dicNameLanguages)},
                            {"listStoryScene", std::move(scenes)}});
    }
    // Moved, since the nested tree isn't used again and a copy would duplicate every chapter and
    // scene.
    out["listChapter"] = std::move(chapters);
    out["dicActorsData"] = MapJson(book.dicActorsData, [](const ActorData& a) {
        return OrderedJson{{"name", a.name},
                           {"texture", a.texture},
                           {"emotion", EnumJson(a.emotion)},
                           {"clothes", a.clothes},
                           {"hair", a.hair},
                           {"isAnima2D", a.isAnima2D},
                           {"isTextOnMe", a.isTextOnMe},
                           {"dicEmoParameter", MapJson(a.dicEmoParameter, [](const std::vector<std::string>& layers) {
                                // The layer names become a JSON array of strings, one array for
                                // each key of dicEmoParameter.
                                return OrderedJson(layers);
                            })}};
    });
    const auto& names = Session::Current().globals.actorNamesByLang;
    // null means the names aren't set in the session, while {} means they are set and empty. The
    // template argument is spelled out because a function template passed by name has no type to
    // deduce from.
    out["actorNamesByLang"] = names ? MapJson(*names, StringMapJson<std::string>) : OrderedJson(nullptr);
    out["dicColorSkin"] = MapJson(book.dicColorSkin, ColorJson);
    out["dicColorHair"] = MapJson(book.dicColorHair, ColorJson);
    out["dicHairType"] = MapJson(book.dicHairType, [](const HairType& h) {
        return OrderedJson{
            {"idHairType", h.idHairType}, {"back", h.back},       {"front", h.front},    {"side", h.side},
            {"isAvatar", h.isAvatar},     {"isColor", h.isColor}, {"isCrown", h.isCrown}};
    });
    out["dicClothesType"] = MapJson(book.dicClothesType, [](const ClothesType& c) {
        return OrderedJson{{"idClothes", c.idClothes},           {"name", c.name},       {"category", c.category},
                           {"isOndrael", EnumJson(c.isOndrael)}, {"isColor", c.isColor}, {"locked", c.locked}};
    });
    // As with actorNamesByLang, an unset value prints as null, so the key is present either way.
    if (const auto& all = Session::Current().globals.backgroundTexturesAll) {
        OrderedJson list = OrderedJson::array();
        for (const auto& b : all->listBackgroundTexture)
            list.push_back({{"backgroundName", b.backgroundName}, {"prefabName", b.prefabName}});
        out["backgroundTexturesAll"] = {{"listBackgroundTexture", std::move(list)}};
    } else {
        out["backgroundTexturesAll"] = nullptr;
    }
    out["myAvatarParameterMe"] = AvatarJson(book.myAvatarParameterMe);
    out["myAvatarParameterAvatar"] = AvatarJson(book.myAvatarParameterAvatar);
    out["cursor"] = {{"currentChapter", book.PeekCurrentChapter()},
                     {"currentScene", book.GetCurrentNumOfScene()},
                     {"currentStoryItem", book.GetCurrentNumOfStoryItem()},
                     {"currentLine", book.GetCurrentNumOfLine()},
                     {"currentAnswerIndex", book.GetCurrentAnswerIndex()}};
    out["player"] = {{"strMyName", Session::Current().globals.strMyName},
                     {"strMyAvatarName", Session::Current().globals.strMyAvatarName},
                     {"strMyChlothes", Session::Current().globals.strMyChlothes},
                     {"strWeponBowOnMe", Session::Current().globals.strWeponBowOnMe},
                     {"strMyLanguage", Session::Current().general.strMyLanguage}};
    return out;
}

// Keeps the actions in list order. An action without a function prints null there, which stays
// distinct from an empty function name.
OrderedJson ActionsJson(const std::vector<ActionStory>& actions) {
    OrderedJson out = OrderedJson::array();
    for (const auto& a : actions)
        out.push_back({{"function", a.function ? OrderedJson(*a.function) : OrderedJson(nullptr)},
                       {"listParameter", a.listParameter}});
    return out;
}

OrderedJson LineJson(const Line& l) {
    return {{"actor", l.actor},
            {"emotion", EnumJson(l.emotion)},
            {"textLine", l.textLine.str()},
            {"actions", ActionsJson(l.actions)}};
}

OrderedJson LinesJson(const std::vector<Line>& lines) {
    OrderedJson out = OrderedJson::array();
    for (const auto& l : lines) out.push_back(LineJson(l));
    return out;
}

// Prints the items in scene order. Each has a "type"; the other keys depend on the item's class:
// question, listAnswers and listResponses for Choices, listLines for StoryLine. An item of neither
// class prints its type alone.
OrderedJson SceneItemsJson(const StoryScene& scene) {
    OrderedJson items = OrderedJson::array();
    for (const auto& item : scene.listStoryItems) {
        OrderedJson j;
        j["type"] = EnumJson(item->type);
        // The keys are picked by the object's run-time class and not by its `type` field, so the
        // cast result can be used without trusting the field to match.
        if (const auto* choice = dynamic_cast<const Choices*>(item.get())) {
            // A choice may have no question; the key is still written, as null.
            j["question"] = choice->question ? LineJson(*choice->question) : OrderedJson(nullptr);
            OrderedJson answers = OrderedJson::array();
            for (const auto& a : choice->listAnswers)
                answers.push_back(
                    {{"textAnswer", a.textAnswer.str()}, {"idResponse", a.idResponse}, {"actions", ActionsJson(a.actions)}});
            j["listAnswers"] = std::move(answers);
            OrderedJson responses = OrderedJson::array();
            for (const auto& r : choice->listResponses)
                responses.push_back({{"index", r.index}, {"listLines", LinesJson(r.listLines)}});
            j["listResponses"] = std::move(responses);
        } else if (const auto* block = dynamic_cast<const StoryLine*>(item.get())) {
            j["listLines"] = LinesJson(block->listLines);
        }
        items.push_back(std::move(j));
    }
    return {{"nameScene", scene.nameScene}, {"listStoryItems", std::move(items)}};
}

// The story book as the main menu builds it: the stored language resolved, then the book
// read and the saved progress applied.
StoryBook& BuildBook() {
    Session::Current().general.SetStoryShop();
    Session::Current().globals.SetStoryBook();
    // The session owns the book. The reference lasts only until globals.storyBook is replaced, as
    // the avatar command below does.
    return *Session::Current().globals.storyBook;
}

// Bytes that are not UTF-8 (content is taken as it stands) print as U+FFFD.
void Print(const OrderedJson& json) {
    // Indents by two spaces and leaves non-ASCII text unescaped. Without the replace handler,
    // dump() would throw on the first invalid byte.
    std::cout << json.dump(2, ' ', false, OrderedJson::error_handler_t::replace) << '\n';
}

// 0 when nothing went wrong since `errorsBefore`, 1 when error lines were logged.
int StatusSince(int64_t errorsBefore) { return Log::ErrorCount() > errorsBefore ? 1 : 0; }

std::string HexColor(Color c) {
    // Alpha isn't printed. For example, red 255, green 0 and blue 128 give "#ff0080": seven
    // characters, which fill the buffer of eight with the closing null.
    Color32 c32 = ColorHSVtoRGBE::ToColor32(c);
    char buf[8];
    std::snprintf(buf, sizeof buf, "#%02x%02x%02x", c32.r, c32.g, c32.b);
    return buf;
}

// A saved avatar set as the program reads it, with what its ids and colour pairs stand for.
OrderedJson AvatarJson(const MyAvatarParameter& set, const StoryBook& book, const std::string& source) {
    OrderedJson out;
    auto file = DataFilePath(set.FileName());
    // DataFilePath may give no path; "file" is then an empty string.
    out["file"] = file ? file->string() : std::string();
    out["source"] = source;
    // ToJSON() returns text, so it is parsed back to nest as an object; put in directly it would
    // print as one quoted string.
    out["parameter"] = OrderedJson::parse(set.ToJSON());
    // The lookup gives a null pointer when the book has no such id, and the key then prints as
    // null. The hair style below is handled alike.
    const ClothesType* outfit = book.GetClothesType(set.clothesDressID);
    out["clothesDress"] = outfit ? OrderedJson{{"idClothes", outfit->idClothes},
                                               {"name", outfit->name},
                                               {"isColor", outfit->isColor},
                                               {"locked", outfit->locked}}
                                 : OrderedJson(nullptr);
    const HairType* hair = book.GetHairType(set.hairTypeID);
    out["hairType"] = hair ? OrderedJson{{"idHairType", hair->idHairType}, {"back", hair->back},
                                         {"front", hair->front},           {"side", hair->side},
                                         {"isColor", hair->isColor},       {"isCrown", hair->isCrown}}
                           : OrderedJson(nullptr);
    OrderedJson colors;
    // std::pair deduces const char* for each name, whatever its length, so all entries share one
    // type, which the brace list of the loop needs.
    for (auto [key, pair] : {std::pair{"mouthColor", set.mouthColor}, std::pair{"eyeColor", set.eyeColor},
                             std::pair{"eyeShadowColor", set.eyeShadowColor}, std::pair{"browColor", set.browColor},
                             std::pair{"clothesDressColor", set.clothesDressColor},
                             std::pair{"hairTypeColor", set.hairTypeColor}, std::pair{"tailColor", set.tailColor}})
        colors[key] = HexColor(ColorHSVtoRGBE::GetColor(pair));
    out["colors"] = std::move(colors);
    return out;
}

}  // namespace

// The callbacks run while the command line is parsed, after this function has returned. They hold
// `ctx` by reference, so it must outlive the parsing.
void AddInspectCommand(CLI::App& app, CommandContext& ctx) {
    auto* inspect = app.add_subcommand("inspect", "Print the story book, a scene or the next-scene decision as JSON");
    // Exactly one of the subcommands below has to be given; `inspect` alone is a usage error.
    inspect->require_subcommand(1);

    auto* book = inspect->add_subcommand(
        "book", "The story book as the main menu builds it, with the saved progress of the data folder");
    book->callback([&ctx] {
        // On failure the exit code stays as PrepareToRead left it, and nothing is printed here.
        if (!ctx.PrepareToRead()) return;
        // Counted after PrepareToRead, so only errors logged while building and printing the book
        // turn the exit code to 1. The JSON is printed in either case.
        int64_t errors = Log::ErrorCount();
        Print(BookJson(BuildBook()));
        ctx.exitCode = StatusSince(errors);
    });

    // Static because the options are bound to these variables by reference and filled in at parse
    // time, when locals of this function would be gone.
    static std::string chapterArg, sceneArg, langArg;
    static bool positions = false;
    auto* scene = inspect->add_subcommand("scene", "The story items of one scene, read as the story would read them");
    scene->add_option("CHAPTER", chapterArg, "Chapter, from 1 as play counts them")->required();
    scene->add_option("SCENE", sceneArg, "Scene: its name (scene_16) or its place in the chapter, from 1")->required();
    scene->add_option("--lang", langArg, "Language suffix of the scene file (default: the stored story language)");
    scene->add_flag("--positions", positions,
                    "CHAPTER and SCENE numbers are 0-based list positions, as the story's records count them");
    scene->callback([&ctx] {
        // Numbers as the user counts them (from 1), or as list positions with --positions.
        const int first = positions ? 0 : 1;
        const std::string counted = positions ? "a 0-based chapter position" : "a chapter number from 1";
        int chapterNumber = 0;
        // Checked before PrepareToRead, so a malformed number is refused before anything is read.
        // `return void(...)` sets the exit code and leaves the callback in one statement.
        if (!ParseInt(chapterArg, chapterNumber))
            return void(ctx.exitCode = UsageError("CHAPTER must be " + counted + ", not \"" + chapterArg + "\""));
        if (!ctx.PrepareToRead()) return;
        int64_t errors = Log::ErrorCount();
        StoryBook& story = BuildBook();
        // Widened before subtracting, so the smallest int can't overflow. "3" gives index 2 by
        // default and 3 with --positions; "0" gives -1 by default, which the range test below
        // refuses.
        const int64_t chapterIndex = int64_t{chapterNumber} - first;
        if (chapterIndex < 0 || chapterIndex >= static_cast<int64_t>(story.listChapter.size()))
            return void(ctx.exitCode = UsageError(
                            positions ? "there is no chapter at position " + chapterArg + " (positions 0 to " +
                                            std::to_string(int64_t(story.listChapter.size()) - 1) + ")"
                                      : "there is no chapter " + chapterArg + ": " + DescribeChapterCount(story)));
        // A mutable reference, because ReadXMLScene further down is handed the scene inside the
        // book itself.
        StoryChapter& chapter = story.listChapter[static_cast<size_t>(chapterIndex)];
        // Takes the same base as the chapter number, so --positions applies to both arguments. A
        // negative result means no match.
        const int sceneIndex = FindScene(chapter, sceneArg, first);
        if (sceneIndex < 0) {
            const size_t count = chapter.listStoryScene.size();
            // The empty case comes first: `count - 1` is unsigned and would wrap to a huge number
            // for a chapter without scenes.
            const std::string range = count == 0  ? "it has none"
                                      : positions ? "a name, or 0 to " + std::to_string(count - 1)
                                                  : "a name, or 1 to " + std::to_string(count);
            return void(ctx.exitCode =
                            UsageError("chapter " + chapterArg + " has no scene \"" + sceneArg + "\" (" + range + ")"));
        }
        StoryScene* target = &chapter.listStoryScene[static_cast<size_t>(sceneIndex)];
        // Must come after BuildBook, which settles the stored language and would otherwise act on
        // this one, and before ReadXMLScene, so that the scene is read with it.
        if (!langArg.empty()) Session::Current().general.strMyLanguage = langArg;
        Parser::ReadXMLScene(*target);
        Print(SceneItemsJson(*target));
        ctx.exitCode = StatusSince(errors);
    });

    // The default stands when SET is left out, since the option then writes nothing.
    static std::string avatarSetArg = "Me";
    auto* avatar = inspect->add_subcommand(
        "avatar", "A saved avatar set as the program reads it, with its outfit, hair style and colours resolved");
    avatar->add_option("SET", avatarSetArg, "The set's name: Me (default) or Avatar");
    avatar->callback([&ctx] {
        // The name goes into the set, whose FileName() decides which file is looked at, so an
        // empty name or one with either kind of path separator is refused.
        if (avatarSetArg.empty() || avatarSetArg.find_first_of("/\\") != std::string::npos)
            return void(ctx.exitCode =
                            UsageError("SET must be a plain name such as Me or Avatar, not \"" + avatarSetArg + "\""));
        if (!ctx.PrepareToRead()) return;
        int64_t errors = Log::ErrorCount();
        MyAvatarParameter set(avatarSetArg);
        auto file = DataFilePath(set.FileName());
        std::error_code ec;
        // Noted before the reading below, which can set the file aside; afterwards a missing file
        // and a refused one would look the same. The error_code form reports a failed test as
        // false instead of throwing.
        bool hadFile = file && std::filesystem::is_regular_file(*file, ec);
        // Read as at start-up: a file that can't be read is set aside, and the set keeps its defaults.
        Session::Current().globals.storyBook = std::make_unique<StoryBook>();
        // Needs the fresh StoryBook from the line above in place. This command doesn't call
        // BuildBook, so the chapters and saved progress aren't built for it.
        Parser::ReadEditorCharacter();
        StoryBook& book = *Session::Current().globals.storyBook;
        // Me and Avatar are copied from the book after ReadEditorCharacter; a set of another name
        // reads its own file.
        if (avatarSetArg == "Me") set = book.myAvatarParameterMe;
        else if (avatarSetArg == "Avatar") set = book.myAvatarParameterAvatar;
        else set.GetAvatarParameterFromDisk();
        bool stillThere = file && std::filesystem::is_regular_file(*file, ec);
        // A file kept in place can still have been refused (too large, not readable by this user).
        std::string why;
        // Only whether the read succeeds matters: the content is dropped and `why` goes into the
        // message. A file that is gone isn't tried.
        bool readable = stillThere && ReadWholeFile(*file, &why);
        // The order of the tests matters. A file that was there before but not after, for example,
        // has hadFile true and both readable and stillThere false, and so falls through to "set
        // aside".
        std::string source = !hadFile    ? "defaults: no file"
                             : readable   ? "file"
                             : stillThere ? "defaults: the file can't be read (" + why + ")"
                                          : "defaults: the file was unreadable and is set aside";
        Print(AvatarJson(set, book, source));
        ctx.exitCode = StatusSince(errors);
    });

    auto* next = inspect->add_subcommand(
        "next",
        "Where the story goes from the saved cursor: the chapter's start scene and the scene after the current one");
    next->callback([&ctx] {
        if (!ctx.PrepareToRead()) return;
        int64_t errors = Log::ErrorCount();
        StoryBook& story = BuildBook();
        // The returned scene isn't used, but the call belongs ahead of the two queries below.
        story.GetCurrentScene();
        // Brace lists are evaluated from left to right, so GetStartScene runs before GetNextScene;
        // swapping the entries would also swap the calls.
        Print({{"GetStartScene", Session::Current().globals.GetStartScene()},
               {"GetNextScene", Session::Current().globals.GetNextScene()}});
        ctx.exitCode = StatusSince(errors);
    });
}

}  // namespace dovra
