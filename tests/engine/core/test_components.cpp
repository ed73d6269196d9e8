/*
 * Gives the type builder the field names and message receivers of two test components, and holds
 * the journal their life-cycle calls append to. A test calls registerTestComponents to put both
 * types in the registry.
 */
#include "tests/engine/core/test_components.h"

#include "engine/core/type_builder.h"

namespace dt::test {

// One journal serves the whole process, so entries stay until a test clears them.
std::vector<std::string>& journal() {
    static std::vector<std::string> j;
    return j;
}

DT_DEFINE_COMPONENT(Recorder)
DT_DEFINE_COMPONENT(LoudRecorder)

void Recorder::describe(TypeBuilder<Recorder>& b) {
    b.field("tag", &Recorder::tag)
        .field("count", &Recorder::count)
        .field("speed", &Recorder::speed)
        .field("offset", &Recorder::offset)
        .field("tint", &Recorder::tint)
        .field("numbers", &Recorder::numbers)
        .field("target", &Recorder::target)
        .field("peer", &Recorder::peer);
    b.message("Ping", &Recorder::Ping).message("Take", &Recorder::Take).message("Say", &Recorder::Say);
}

void LoudRecorder::describe(TypeBuilder<LoudRecorder>& b) {
    b.field("volume", &LoudRecorder::volume);
    // Reuses the name Ping for a different method.
    b.message("Ping", &LoudRecorder::LoudPing);
}

void registerTestComponents() {
    ComponentRegistry::add(Recorder::staticType());
    ComponentRegistry::add(LoudRecorder::staticType());
}

}  // namespace dt::test
