#pragma once
// One call that returns every piece of process-wide state to its start values: screens and
// objects, clock, resources and caches, preference store (closed), input, device, the story
// statics and the language. Tests call it in their set-up; front ends call it before a run.
namespace dovra {

void ResetProcessState();

}  // namespace dovra
