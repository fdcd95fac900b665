#pragma once
// A call that screen content binds to a button press or an animation event: an object, a
// component kind on it and one of that kind's operations, with an optional argument.
#include <string>

#include "platform/registry.h"

namespace dovra {

struct Binding {
    std::string targetPath;  // as written in content (for error lines)
    std::string kind;        // component kind name
    std::string op;          // operation name
    OpArg arg;               // optional argument; an object argument is resolved to a node
    std::string argPath;     // the object argument's path as written, when it is one
    Node* target = nullptr;  // resolved when the screen is built

    // Calls the operation. A target that is gone, or a kind or operation it lacks, is one
    // error line naming where the binding came from; nothing is called.
    bool Invoke(const std::string& where) const;
};

}  // namespace dovra
