#include "shell/language_buttons.h"

#include <algorithm>
#include <vector>

#include "platform/widgets.h"
#include "story/general_global_variables.h"
#include "story/story_model.h"

namespace dovra {

namespace {
bool IsLanguageButton(const Node& node) {
    return GeneralGlobalVariables::IsListedLanguage(node.Name()) && node.GetComponent<Button>();
}
}  // namespace

void ShowOfferedLanguageButtons(Node& root, const StoryBook& book) {
    std::vector<Node*> buttons;
    std::vector<Vec2> places;
    for (const auto& child : root.Children()) {
        if (IsLanguageButton(*child)) {
            buttons.push_back(child.get());
            places.push_back(child->AnchoredPosition());
        } else {
            ShowOfferedLanguageButtons(*child, book);
        }
    }
    size_t shown = 0;
    for (Node* button : buttons) {
        const bool offered = book.OffersLanguage(button->Name());
        button->SetActive(offered);
        if (offered) button->SetAnchoredPosition(places[shown++]);
    }
    if (shown == 0 || shown == buttons.size()) return;
    // The panel around the holder gives up the rows no longer used: it shrinks by their
    // height about its centre, what is above the buttons' old bottom moving down with its
    // top edge and what is below moving up with its bottom edge.
    float bottomOfAll = places.front().y, bottomOfShown = places.front().y;
    for (size_t i = 0; i < places.size(); ++i) {
        bottomOfAll = std::min(bottomOfAll, places[i].y);
        if (i < shown) bottomOfShown = std::min(bottomOfShown, places[i].y);
    }
    const float freed = bottomOfShown - bottomOfAll;
    Node* panel = root.Parent();
    if (freed <= 0 || !panel || !panel->rect) return;
    panel->rect->size.y -= freed;
    const float oldBottom = root.AnchoredPosition().y + bottomOfAll;
    for (const auto& child : panel->Children()) {
        Vec2 at = child->AnchoredPosition();
        at.y += at.y > oldBottom ? -freed / 2 : freed / 2;
        child->SetAnchoredPosition(at);
    }
}

}  // namespace dovra
