/*
 * Builds water levels on top of the mechanism fixture and counts the sounds now playing. The first
 * load of a test goes through an empty level first, after which the log is switched on and
 * cleared, so entries from that start are gone before the level under test loads.
 */
#include "tests/game/water/water_fixture.h"

#include "engine/audio/audio.h"
#include "engine/core/log.h"

using namespace dt;

void WaterTest::SetUp() {
    MechanismTest::SetUp();
    appStarted_ = false;
}

void WaterTest::loadLevel(const std::string& objects, float dinoX) {
    if (!appStarted_) {
        appStarted_ = true;
        MechanismTest::loadLevel("", dinoX);
        Log::setEnabled(true);
        log->clear();
    }
    MechanismTest::loadLevel(objects, dinoX);
}

int WaterTest::playing(const std::string& clip) const {
    int n = 0;
    // Tries both name prefixes under both roots, so one clip heard through two sources counts as
    // 2; children waiting to be destroyed are left out.
    for (const char* prefix : {"Audio:", "MultAudio:"})
        for (const char* root : {"Audio Root", "MultAudio Root"})
            if (GameObject* r = findGameObject(root))
                for (auto& c : r->children())
                    if (c->name() == prefix + clip && !c->destroyPending())
                        if (auto* src = c->getComponent<AudioSource>(); src && src->isPlaying()) ++n;
    return n;
}
