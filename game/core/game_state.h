// The game's run-wide state: everything that lives as long as the game, held by one engine
// module so that a fresh engine is a fresh game.
//
// The host adds the module with the engine's others before the first scene loads
// (InstallGameState in game/runtime.h, which also lets each layer install its part); tests,
// tools and benchmarks that build a game through the runtime get it the same way. Game code
// reaches it through the accessors of the classes whose state it holds (App::GetMgrTool(),
// App::Overrides(), Dino::Level(), ...), which read the module of the running engine.
//
// What the module holds:
// - the application object and the manager slots that App's accessors read, and the ads
//   layer's part in the application object (filled by that layer, see App::AdsLayer);
// - the build overrides of the host, the platform, and whether this is the first run;
// - the class-wide state of core components (the developer console's entries, the screen
//   fade's overlay, the audio roots of the current scene, the bundle folder override);
// - a part per higher layer for the class-wide state of its components, whose types core does
//   not see (PlayState in game/play, AdsState in game/ads): made on first use, owned here.
//
// Every object it keeps is held by a weak handle (a destroyed one reads empty). Main thread only.
#pragma once

#include <cstddef>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <typeindex>
#include <utility>
#include <vector>

#include "engine/core/engine.h"
#include "engine/core/object.h"
#include "game/core/app.h"

namespace dt {
class GameObject;
}
class FadeScene;

// The developer console's entries and show state (TestConsole::MyDebug): they outlive every
// console object.
struct ConsoleEntries {
    std::vector<std::string> names;     // entry titles
    std::vector<std::string> messages;  // entry texts, one per title
    size_t dropped = 0;                 // entries dropped from the front since the last Clear
    bool Show = false;                  // the list is drawn
    std::string btnstr = "Show";        // label of the show/hide button
};

class GameState : public dt::EngineModule {
public:
    // A layer's share of the state. A part is made, default-constructed, by the first part<P>()
    // of its type and lives as long as the module.
    struct Part {
        virtual ~Part() = default;
    };

    explicit GameState(App::Platform onPlatform = App::Platform::Desktop) : platform(onPlatform) {}
    GameState(const GameState&) = delete;
    GameState& operator=(const GameState&) = delete;

    // The module of the running engine, or nullptr (no engine, or one that runs no game).
    static GameState* get();
    // The module of the running engine, which must have one (asserted).
    static GameState& current();

    // ---- The application object and its managers ----
    dt::Weak<App> app;  // the registered application object
    dt::Weak<MgrTool> tool;
    dt::Weak<MgrLanguage> language;
    dt::Weak<MgrResource> resource;
    dt::Weak<MgrBundle> bundle;
    dt::Weak<MgrAudio> audio;
    dt::Weak<MgrPrefab> prefab;
    dt::Weak<MgrLevel> level;
    dt::Weak<MgrScene> scene;  // the script of the current scene
    // The ads layer's part in the application object; all empty while that layer is not installed.
    App::AdsLayer ads;

    // ---- The build and the device ----
    App::BuildOverrides overrides;  // applied to the "App" template when the object is made
    App::Platform platform;
    bool firstRun = false;  // decided by the application object's start-up
    // The folder MgrBundle reads bundles from, when set (else found in the asset roots).
    std::optional<std::filesystem::path> streamingAssets;

    // ---- Class-wide state of core components ----
    ConsoleEntries console;
    dt::Weak<FadeScene> fade;                // the one screen-fade overlay
    dt::Weak<dt::GameObject> audioRoot;      // MgrAudio's parents of the current scene's sounds
    dt::Weak<dt::GameObject> multAudioRoot;  // ... and of its overlapping one-shots

    // The part of type P (derived from Part), made on first use.
    template <class P> P& part() {
        const std::type_index key(typeid(P));
        for (auto& [type, p] : parts_)
            if (type == key) return static_cast<P&>(*p);
        parts_.emplace_back(key, std::make_unique<P>());
        return static_cast<P&>(*parts_.back().second);
    }

private:
    std::vector<std::pair<std::type_index, std::unique_ptr<Part>>> parts_;
};
