/*
 * Puts the current scene's backdrop on the stage. Start finds the two holder nodes, takes the
 * scene from the session's story book and hands its background name to LoadBackground, then to
 * SetActorHolderPosition. LoadBackground also leaves the name in the session's globals, where the
 * ambience call picks it up, so loading must come first. A name without a table entry, or a prefab
 * that yields no node, is reported as a scene fault and the placeholder stays.
 */
#include "playback/background_setter.h"

#include "actors/stage_paths.h"
#include "platform/engine.h"
#include "platform/log.h"
#include "platform/registry.h"
#include "platform/resources.h"
#include "platform/screen_loader.h"
#include "sound/sound_editor.h"
#include "story/line_fault.h"
#include "story/session.h"
#include "story/story_model.h"

namespace dovra {

// Holders already set through the registered fields are kept; the lookup fills just the empty
// ones. Without a book or a current scene, nothing is loaded and no ambience plays.
void BackgroundSetter::Start() {
    if (!mainBackgroundHolder) mainBackgroundHolder = Engine::Find(stage_paths::kBackground);
    if (!mainActorHolder) mainActorHolder = Engine::Find("Actors");
    StoryBook* book = Session::Current().globals.storyBook.get();
    StoryScene* scene = book ? book->GetCurrentScene() : nullptr;
    if (!scene) return;
    LoadBackground(scene->background);
    SetActorHolderPosition(scene->background);
    if (playAmbience) PlayAmbience(GetNode(), Session::Current().globals.backgroundToSet);
}

void BackgroundSetter::LoadBackground(std::string backgroundName) {
    // Stored before the checks below, so the name is there for the ambience even when no backdrop
    // can be placed.
    Session::Current().globals.backgroundToSet = backgroundName;
    const auto& table = Session::Current().globals.backgroundTexturesAll;
    const BackgroundTextures* entry = table ? table->GetBackgroundTextures(backgroundName) : nullptr;
    // Without an entry there is nothing to load; the placeholder stays.
    if (!entry) {
        Log::Error("LoadBackground: \"" + backgroundName + "\" is not in the background table");
        ReportSceneFault("background \"" + backgroundName +
                         "\" is not in the background catalogue: add it to Dovra/XML/backgroundAll.json, or name one "
                         "of its backgrounds; the scene is shown without it");
        return;
    }
    if (!mainBackgroundHolder) {
        Log::Error("LoadBackground: no background holder \"Actor Camera/Background\"");
        return;
    }
    Node* background = ScreenLoader::InstantiatePrefab(
        GlobalVariables::projectName + "/Prefabs/Backgrounds/" + entry->prefabName, mainBackgroundHolder);
    if (!background) {  // the loader's error line names the missing asset
        ReportSceneFault("background \"" + backgroundName + "\" has no stage asset: add Dovra/Prefabs/Backgrounds/" +
                         entry->prefabName + ".json, or name another background; the scene is shown without it");
        return;
    }
    background->localPosition = {0, 0, 10};
    background->SetAsFirstSibling();
    // The new backdrop may itself be called "Background", so it is skipped by pointer. Detaching
    // the placeholder changes the list being walked, hence the raw pointer taken first and the
    // break straight after.
    for (const auto& child : mainBackgroundHolder->Children()) {
        if (child.get() == background || child->Name() != "Background") continue;
        Node* placeholder = child.get();
        placeholder->SetParent(nullptr);
        DestroyNode(placeholder);
        break;
    }
}

// A case-sensitive substring test: "Balkon2" matches, "balkon" does not. For other names the
// holder stays where it is.
void BackgroundSetter::SetActorHolderPosition(std::string backgroundName) {
    if (mainActorHolder && backgroundName.find("Balkon") != std::string::npos)
        mainActorHolder->SetWorldPosition({55.93037f, 0.17f, 88.89f});
}

DOVRA_COMPONENT(BackgroundSetter, "BackgroundSetter")
    .Op("LoadBackground", &BackgroundSetter::LoadBackground)
    .Op("SetActorHolderPosition", &BackgroundSetter::SetActorHolderPosition)
    .Field("mainBackgroundHolder", &BackgroundSetter::mainBackgroundHolder)
    .Field("mainActorHolder", &BackgroundSetter::mainActorHolder)
    .Field("playAmbience", &BackgroundSetter::playAmbience);

}  // namespace dovra
