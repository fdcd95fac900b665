/*
 * Resolves a content binding step by step, from object to component to operation, and returns the
 * operation's own result; the first step that fails logs one line and ends the call with false.
 */
#include "platform/binding.h"

#include "platform/log.h"

namespace dovra {

bool Binding::Invoke(const std::string& where) const {
    if (!target) {
        Log::Error(where + ": no object \"" + targetPath + "\" for " + kind + "." + op);
        return false;
    }
    Component* c = target->GetComponent(kind);
    if (!c) {
        Log::Error(where + ": \"" + targetPath + "\" has no component " + kind);
        return false;
    }
    if (!ComponentRegistry::HasOp(*c, op)) {
        Log::Error(where + ": component " + kind + " has no operation " + op);
        return false;
    }
    return ComponentRegistry::Invoke(*c, op, arg);
}

}  // namespace dovra
