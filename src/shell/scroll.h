#pragma once
// The list engine: `Scroll` (the list content: rows copied from a template, removed, scrolled
// to), `ScrollManager` (builds the list of a named category from the story book) and the row
// base `ScrollItem<T>` (a row bound to one data item). The chapter list and the avatar
// editor's lists are built on it; each row kind registers itself by name.
#include <any>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/component.h"

namespace dovra {

class Button;
class ScrollView;

// The non-template part of a row: its button and what the list tells every row.
class ScrollItemBase : public Component {
public:
    Button* button = nullptr;

    virtual void OnClick() = 0;
    // The item is a pointer to the row's record (for chapter rows a StoryChapter*).
    virtual void SetData(const std::any& objData) = 0;
    virtual void OnLanguageChange() = 0;
    virtual void RefreshUnlockItemData() = 0;

    // Row start-up: the row's own button, set up.
    void Start() override;
    // Removes every click listener of the button and adds one that logs "Button pressed!"
    // and calls OnClick.
    void ButtonSetup(Button* but);
    // Switches the row template's click handler number `index` on (runtime only) or off.
    void setOnOnClickAction(int index);
    void setOffOnClickAction(int index);
    // Removes the row one frame later.
    void DestroyScrollElement();

protected:
    void StartUp();

private:
    Routine DestroyNextFrame();
};

template <typename T>
class ScrollItem : public ScrollItemBase {
public:
    T* data = nullptr;

protected:
    // The item as the row's record; nullptr (and the row unbound) for another kind of item.
    T* Bind(const std::any& objData) {
        if (auto* p = std::any_cast<T*>(&objData)) data = *p;
        else if (auto* c = std::any_cast<const T*>(&objData)) data = const_cast<T*>(*c);
        else data = nullptr;
        return data;
    }
};

// Row kinds by name ("TemplateStory.ScrolItemChapter"): how a list attaches a row class.
class ScrollItemKinds {
public:
    using Factory = std::function<std::unique_ptr<ScrollItemBase>()>;
    static void Register(std::string name, Factory factory);
    static std::unique_ptr<ScrollItemBase> Create(std::string_view name);
};

template <typename Row>
struct RegisterScrollItem {
    explicit RegisterScrollItem(std::string name) {
        ScrollItemKinds::Register(std::move(name), [] { return std::make_unique<Row>(); });
    }
};

class Scroll : public Component {
public:
    Node* buttonEmpty = nullptr;  // the template row "ButtonEmpty", inactive once the list exists
    bool refreshLaguage = false;
    bool refreshPrice = false;
    std::string tempNameScrollTo;

    void Awake() override;
    void LateUpdate() override;

    // Replaces every row by one row of kind `name` per item.
    void AddList(const std::string& name, const std::vector<std::any>& listItems);
    void ClearScroll();
    Node* AddButton();
    Node* AddButton(const std::string& componentName, const std::any& data);
    void ScrollToLast();
    void ScrollToPosition();
    void ScrollToPositionHorizontal();
    void Test(int num);

    // The rows (every child but the template), in order.
    std::vector<Node*> Rows() const;
    // The scroll view on the list content's parent, if any.
    ScrollView* View() const;

private:
    int nextRowNumber = 0;  // rows are "ButtonEmpty_0", "ButtonEmpty_1", ... since the last clear
};

class ScrollManager : public Component {
public:
    Scroll* scroll = nullptr;

    void Awake() override;
    void OpenScroll(std::string name);
    void OpenScrollAfter(std::string name);

private:
    Routine ScrollToLastAfterFrames();
    Routine OpenAfter(std::string name);
};

}  // namespace dovra
