// The AD refresh of a 100-picture feed from a loopback server: configuration request, the
// comparison with the cached copy, 100 picture downloads, each checked, decoded and written
// atomically. Every iteration starts with an empty picture folder, so all 100 are fetched.
// Reported: CPU time of the game's thread per picture ("per_picture", seconds).
#include <benchmark/benchmark.h>
#include <httplib.h>

#include <chrono>
#include <filesystem>
#include <map>
#include <nlohmann/json.hpp>
#include <thread>

#include "engine/core/engine.h"
#include "engine/core/files.h"
#include "engine/core/game_object.h"
#include "engine/core/log.h"
#include "engine/core/prefs.h"
#include "engine/net/web.h"
#include "game/ads/mgr_data.h"
#include "game/core/app.h"
#include "game/runtime.h"
#include "tests/support/pictures.h"

namespace {

namespace fs = std::filesystem;
constexpr int kPictures = 100;

void AdCacheRefresh(benchmark::State& state) {
    ::setenv("no_proxy", "127.0.0.1", 1);
    const fs::path dir = fs::temp_directory_path() / "dinotrek-ad-cache-bench";
    fs::remove_all(dir);
    dt::Files::setDataDir(dir);
    dt::Prefs::reload();
    dt::Log::setTerminalSink(false);

    // The feed: 100 apps with an icon each (64 x 64 pictures).
    std::map<std::string, std::string> files;
    nlohmann::json items = nlohmann::json::array();
    for (int i = 0; i < kPictures; ++i) {
        const std::string stem = "icon" + std::to_string(i);
        items.push_back({{"AppID", 1000 + i}, {"Version", 1}, {"RandomAd", true}, {"IconAdTexName", stem}});
        files["/ad2/Texture/" + stem + ".png"] = dt::test::makePng(64, 64, 0x10203000u + static_cast<uint32_t>(i));
    }
    files["/ad2/AdConfig.json"] = nlohmann::json{{"Type", 0}, {"ADItemMessages", items}}.dump();
    httplib::Server server;
    server.Get(".*", [&](const httplib::Request& req, httplib::Response& res) {
        auto it = files.find(req.path);
        if (it == files.end())
            res.status = 404;
        else
            res.set_content(it->second, "application/octet-stream");
    });
    const int port = server.bind_to_any_port("127.0.0.1");
    std::thread serverThread([&] { server.listen_after_bind(); });
    while (!server.is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(1));

    {
        auto engine = std::make_unique<dt::Engine>();
        RegisterGame();
        InstallGameState(*engine);
        engine->addModule(std::make_unique<dt::Web>());
        dt::Web::forceReachable(true);
        App::Overrides().adServer = "http://127.0.0.1:" + std::to_string(port);
        App::Overrides().exportType = ExportType::GooglePaid;  // no refresh on the first frame
        App::CheckInstance();
        MgrData* data = App::GetMgrData();
        data->isCachaAD = true;
        engine->step();
        auto refresh = [&] {
            data->StartCacheAd();
            while (data->IsCaching(MgrData::AdCacheKind::AD)) {
                engine->step();
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            }
        };
        refresh();  // writes the cached configuration once
        for (auto _ : state) {
            state.PauseTiming();
            fs::remove_all(dir / "AD/Texture");
            state.ResumeTiming();
            refresh();
        }
        if (!fs::exists(dir / "AD/Texture/icon99.png")) state.SkipWithError("the feed was not cached");
        state.counters["per_picture"] = benchmark::Counter(static_cast<double>(state.iterations()) * kPictures,
                                                           benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    }
    dt::Web::forceReachable(std::nullopt);
    server.stop();
    serverThread.join();
    fs::remove_all(dir);
}
BENCHMARK(AdCacheRefresh)->Unit(benchmark::kMillisecond)->Iterations(10);

}  // namespace
