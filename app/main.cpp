// dinotrek: starts the game in a window, or headless for tests and screenshots.
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

#include "engine/core/engine.h"
#include "engine/core/files.h"
#include "engine/core/loader.h"
#include "engine/core/log.h"
#include "engine/core/platform.h"
#include "engine/core/random.h"
#include "engine/core/resources.h"
#include "engine/core/scene.h"
#include "engine/input/input.h"
#include "engine/physics/physics.h"
#include "engine/render/debug_draw.h"
#include "engine/render/render.h"
#include "game/core/app.h"
#include "game/core/mgr_bundle.h"
#include "game/runtime.h"

namespace {

// The signal (SIGINT, SIGTERM) that asked the game to stop, 0 while none has.
volatile std::sig_atomic_t g_stop = 0;
void onSignal(int sig) { g_stop = sig; }

struct Options {
    bool headless = false;
    bool realtime = false;
    bool physicsDebug = false;
    long frames = -1;  // -1: until the window closes
    std::string scene = "Start";
    std::string logFile;
    std::string dumpScene;
    std::string screenshot;
    std::string dataDir;
    std::string assets;
    std::string language;
    long seed = -1;  // -1: a fresh seed each start
    RuntimeOptions runtime;
    App::BuildOverrides overrides;  // handed to the game once its engine is there
};

const char* kHelp =
    "usage: dinotrek [options]\n"
    "  --headless            render off-screen, no window, no sound device\n"
    "  --frames N            run N frames, then exit (headless: each frame is exactly 1/60 s)\n"
    "  --realtime            pace headless frames to the wall clock (for runs that wait on the network)\n"
    "  --scene NAME          start in scene NAME instead of the start-up scene\n"
    "  --channel NAME        store channel: GoogleFree GooglePaid AmazonFree AmazonPaid HuaWeiFree HuaWeiPaid "
    "ApplePay\n"
    "  --model NAME          build model: Release or Debug\n"
    "  --asset-source NAME   Resource or Bundle\n"
    "  --kid-lock on|off     parents' lock in front of outside links\n"
    "  --ad-server URL       take both ad feeds from this server (http://host:port) in every channel\n"
    "  --language NAME       device language to assume (English, ChineseSimplified, German, ...)\n"
    "  --data-dir DIR        folder for stored settings and caches (default: XDG data home)\n"
    "  --assets DIR          extra assets folder, searched first\n"
    "  --size WxH            window or off-screen size in pixels (default 1280x720)\n"
    "  --log-file FILE       append the log to FILE\n"
    "  --dump-scene FILE     at exit, write every live object of the running scenes as JSON\n"
    "  --screenshot FILE     at exit, write the last frame as a PNG picture\n"
    "  --input FILE          play the taps, drags and keys of an input script (see README)\n"
    "  --seed N              seed of the game's random draws (0 to 4294967295), so that a headless\n"
    "                        run replays an input script frame for frame\n"
    "  --physics-debug       draw the outlines of every collider over the picture\n"
    "  --help                this text\n";

// Bounds of the numeric options: a headless run longer than about two days of frames, or a
// window or off-screen picture larger than 8192 pixels a side, is a typing error.
constexpr long kMaxFrames = 10'000'000;
constexpr long kMinSide = 64, kMaxSide = 8192;

// Digits only (no sign, no spaces, no suffix) and within [lo, hi].
bool wholeNumber(const std::string& text, long lo, long hi, long& out) {
    if (text.empty() || text.size() > 18 || text.find_first_not_of("0123456789") != std::string::npos) return false;
    const long v = std::stol(text);
    if (v < lo || v > hi) return false;
    out = v;
    return true;
}

bool parse(int argc, char** argv, Options& o) {
    auto need = [&](int& i) -> const char* {
        if (i + 1 >= argc) {
            std::fprintf(stderr, "dinotrek: %s needs a value\n", argv[i]);
            std::exit(2);
        }
        return argv[++i];
    };
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        if (a == "--help" || a == "-h") {
            std::fputs(kHelp, stdout);
            std::exit(0);
        } else if (a == "--headless")
            o.headless = true;
        else if (a == "--realtime")
            o.realtime = true;
        else if (a == "--physics-debug")
            o.physicsDebug = true;
        else if (a == "--frames") {
            const char* v = need(i);
            if (!wholeNumber(v, 0, kMaxFrames, o.frames)) {
                std::fprintf(stderr, "dinotrek: --frames wants a whole number from 0 to %ld, not \"%s\"\n", kMaxFrames,
                             v);
                return false;
            }
        } else if (a == "--scene")
            o.scene = need(i);
        else if (a == "--log-file")
            o.logFile = need(i);
        else if (a == "--dump-scene")
            o.dumpScene = need(i);
        else if (a == "--screenshot")
            o.screenshot = need(i);
        else if (a == "--input")
            o.runtime.inputScript = need(i);
        else if (a == "--seed") {
            const char* v = need(i);
            if (!wholeNumber(v, 0, 4294967295L, o.seed)) {
                std::fprintf(stderr, "dinotrek: --seed wants a whole number from 0 to 4294967295, not \"%s\"\n", v);
                return false;
            }
        } else if (a == "--data-dir")
            o.dataDir = need(i);
        else if (a == "--assets")
            o.assets = need(i);
        else if (a == "--language")
            o.language = need(i);
        else if (a == "--ad-server") {
            std::string url = need(i);
            if (url.rfind("http://", 0) != 0 && url.rfind("https://", 0) != 0) {
                std::fprintf(stderr, "dinotrek: --ad-server wants an http:// or https:// address\n");
                return false;
            }
            o.overrides.adServer = url;
        } else if (a == "--size") {
            const std::string v = need(i);
            const size_t x = v.find('x');
            long w = 0, h = 0;
            if (x == std::string::npos || !wholeNumber(v.substr(0, x), kMinSide, kMaxSide, w) ||
                !wholeNumber(v.substr(x + 1), kMinSide, kMaxSide, h)) {
                std::fprintf(
                    stderr,
                    "dinotrek: --size wants WxH with each side from %ld to %ld pixels, e.g. 1280x720, not \"%s\"\n",
                    kMinSide, kMaxSide, v.c_str());
                return false;
            }
            o.runtime.windowWidth = static_cast<int>(w);
            o.runtime.windowHeight = static_cast<int>(h);
        } else if (a == "--channel" || a == "--model" || a == "--asset-source") {
            std::string v = need(i);
            nlohmann::json j = v;
            dt::LoadContext ctx("command line");
            std::string err;
            bool ok = false;
            if (a == "--channel") {
                ExportType t;
                ok = dt::FieldCodec<ExportType>::read(j, t, ctx, err);
                if (ok) o.overrides.exportType = t;
            } else if (a == "--model") {
                ExportModel m;
                ok = dt::FieldCodec<ExportModel>::read(j, m, ctx, err);
                if (ok) o.overrides.exportModel = m;
            } else {
                AssetType t;
                ok = dt::FieldCodec<AssetType>::read(j, t, ctx, err);
                if (ok) o.overrides.assetType = t;
            }
            if (!ok) {
                std::fprintf(stderr, "dinotrek: %s %s: %s\n", a.c_str(), v.c_str(), err.c_str());
                return false;
            }
        } else if (a == "--kid-lock") {
            std::string v = need(i);
            if (v != "on" && v != "off") {
                std::fprintf(stderr, "dinotrek: --kid-lock wants on or off\n");
                return false;
            }
            o.overrides.useKidLock = v == "on";
        } else {
            std::fprintf(stderr, "dinotrek: unknown option %s (see --help)\n", a.c_str());
            return false;
        }
    }
    o.runtime.headless = o.headless;
    o.runtime.keepLastFrame = !o.screenshot.empty();
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    // A file-size limit makes a write fail like any failed write instead of ending the game, and
    // an output pipe that closes (`dinotrek ... | head`) makes writes to it fail, not the game.
    std::signal(SIGXFSZ, SIG_IGN);
    std::signal(SIGPIPE, SIG_IGN);
    Options o;
    if (!parse(argc, argv, o)) return 2;
    if (!o.logFile.empty()) dt::Log::setFile(o.logFile);
    if (!o.dataDir.empty()) dt::Files::setDataDir(o.dataDir);
    // Left-overs of interrupted writes, only in the folders the game writes in its data folder:
    // the stored settings at the top and the two ad caches (game/ads/mgr_data.h).
    const std::filesystem::path data = dt::Files::dataDir();
    dt::Files::removeStaleTemporaries({data, data / "AD", data / "AD/Texture", data / "AIAD", data / "AIAD/Texture"});
    if (!o.assets.empty()) dt::Assets::addRootFront(o.assets);
    if (!o.language.empty()) dt::Platform::setSystemLanguageOverride(o.language);
    // The bundle asset source fetches scenes and templates from the packed bundles.
    if (o.overrides.assetType == AssetType::Bundle) {
        std::error_code ec;
        if (!std::filesystem::is_directory(MgrBundle::StreamingAssetsPath(), ec)) {
            std::fprintf(stderr,
                         "dinotrek: --asset-source Bundle: no StreamingAssets folder in the asset roots "
                         "(the build's dt_bundles target makes it)\n");
            return 2;
        }
    }
    // A replay whose script does not read is refused before the game starts (the line is logged).
    // The script is read once, here, and handed to the input module once it is there.
    dt::ScriptedInput script;
    if (!o.runtime.inputScript.empty() && !dt::loadInputScriptFile(o.runtime.inputScript, script)) return 2;
    o.runtime.inputScript.clear();
    std::signal(SIGINT, onSignal);
    std::signal(SIGTERM, onSignal);

    // Headless runs step exact 1/60 s frames unless asked to follow the wall clock.
    bool manual = o.headless && !o.realtime;
    dt::EngineConfig cfg;
    if (manual)
        cfg.clock = std::make_unique<dt::ManualClock>();
    else
        cfg.clock = std::make_unique<dt::RealClock>();
    auto engine = std::make_unique<dt::Engine>(std::move(cfg));
    RegisterGame();
    InstallModules(*engine, o.runtime);
    if (dt::InputSystem* input = engine->module<dt::InputSystem>()) input->script() = std::move(script);
    App::Overrides() = o.overrides;
    if (o.physicsDebug) {
        dt::Physics2D::setDebugDraw(true);
        dt::DebugDraw::setEnabled(true);
    }

    if (!engine->scenes().sceneExists(o.scene)) {
        dt::Log::setEnabled(true);
        dt::Log::error("dinotrek: no scene \"" + o.scene + "\"");
        return 1;
    }
    if (o.seed >= 0) dt::Random::seed(static_cast<uint32_t>(o.seed));
    engine->scenes().loadScene(o.scene);
    // The first scene lands before the first frame, so that the first frame shown is its picture
    // (a switch otherwise lands at the end of the frame that asked for it).
    engine->scenes().processPending();

    const double frameTime = 1.0 / 60.0;
    dt::RealClock wall;
    double next = wall.now();
    // A stop signal ends the run between frames, after the first: a screenshot asked for at exit
    // has a picture even when the signal comes while the first scene starts.
    for (long f = 0; (o.frames < 0 || f < o.frames) && !engine->quitRequested() && (f == 0 || !g_stop); ++f) {
        if (manual) engine->manualClock()->advance(frameTime);
        engine->frame();
        if (!manual) {
            next += frameTime;
            double wait = next - wall.now();
            if (wait > 0)
                std::this_thread::sleep_for(std::chrono::duration<double>(wait));
            else
                next = wall.now();
        }
    }

    if (!o.screenshot.empty()) {
        dt::RenderSystem* rs = dt::RenderSystem::get();
        if (!rs || !rs->screenshot(o.screenshot)) {
            std::fprintf(stderr, "dinotrek: cannot write the screenshot %s\n", o.screenshot.c_str());
            return 1;
        }
    }
    if (!o.dumpScene.empty()) {
        std::string err;
        if (!dt::Files::writeAtomic(o.dumpScene, dt::dumpScenes().dump(2), &err)) {
            std::fprintf(stderr, "dinotrek: cannot write the scene dump: %s\n", err.c_str());
            return 1;
        }
    }
    engine.reset();
    // Stopped by a signal: the shell's convention, 128 + its number, after the clean shutdown.
    return g_stop ? 128 + g_stop : 0;
}
