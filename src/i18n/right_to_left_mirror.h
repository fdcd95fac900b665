#pragma once
// Mirrors a screen object for a right-to-left language: its horizontal position about its
// parent's centre, and the alignment of its own text (left and right swap). The object keeps
// its name and path. It applies itself when it starts, from the layout the content gave it,
// so applying it again after a language change is safe.
#include <optional>

#include "platform/component.h"
#include "platform/widgets.h"

namespace dovra {

class MirrorInRightToLeft : public Component {
public:
    bool position = true;  // mirror the horizontal position
    bool text = false;     // mirror the alignment of the object's Text

    void Start() override { Apply(); }
    void Apply();

private:
    std::optional<float> contentX;
    std::optional<TextAnchor> contentAlignment;
};

}  // namespace dovra
