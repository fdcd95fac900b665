/*
 * Repaints the category bar's icons on a press, the listed buttons to the deselected colour and
 * then the pressed one to the selected colour, before passing the button on to
 * EditorChapterManager, which works out the category.
 */
#include "editor/category_editor_view.h"

#include "editor/editor_chapter_manager.h"
#include "platform/registry.h"
#include "platform/widgets.h"

namespace dovra {

namespace {
void SetIconColor(Node* button, Color color) {
    Node* icon = button ? button->FindChild("Icon") : nullptr;
    if (auto* image = icon ? icon->GetComponent<Image>() : nullptr) image->color = color;
}
}  // namespace

// Icons are recoloured first, also when the controller then does nothing (same category).
void CategoryEditorView::OnCategoryClick(Node* btn) {
    for (Node* button : listButtonCategory) SetIconColor(button, colorDeselect);
    // Runs after the loop, so the pressed button keeps colorSelect even when it is in the list.
    SetIconColor(btn, colorSelect);
    if (editorChapterManager) editorChapterManager->OnCategoryButton(btn);
}

DOVRA_COMPONENT(CategoryEditorView, "CategoryEditorView")
    .Op("OnCategoryClick", &CategoryEditorView::OnCategoryClick)
    .Field("listButtonCategory", &CategoryEditorView::listButtonCategory)
    .Field("editorChapterManager", &CategoryEditorView::editorChapterManager)
    .Field("colorDeselect", &CategoryEditorView::colorDeselect)
    .Field("colorSelect", &CategoryEditorView::colorSelect);

}  // namespace dovra
