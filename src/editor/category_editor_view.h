#pragma once
// The editor's category bar: highlights the pressed category's icon and hands the press to
// the editor controller.
#include <vector>

#include "platform/component.h"
#include "platform/math.h"

namespace dovra {

class EditorChapterManager;

class CategoryEditorView : public Component {
public:
    std::vector<Node*> listButtonCategory;
    EditorChapterManager* editorChapterManager = nullptr;
    Color colorDeselect{0.5f, 0.5f, 0.5f, 1};
    Color colorSelect{1, 1, 1, 1};

    void OnCategoryClick(Node* btn);
};

}  // namespace dovra
