/*
 * Resolves bundle names to addresses, brings the bundles into a cache and takes assets out of it.
 * An address is _BasePath plus the name plus the extension, and LocalFileOf decides whether it is
 * read from disk or sent to the web module. Both ways end in DecodeBundle, after which
 * loadBundleRoutine stores the result in _Bundles or its reason in failures_. assetRoutine sits on
 * top: it looks in the cache, runs a fetch on a miss and looks again. The routines hold the
 * manager weakly and ask for it again after a wait, because it can be destroyed while they are
 * suspended.
 */
#include "game/core/mgr_bundle.h"

#include <system_error>

#include "engine/core/files.h"
#include "engine/core/log.h"
#include "engine/core/resources.h"
#include "engine/core/type_builder.h"
#include "engine/net/web.h"
#include "game/core/app.h"
#include "game/core/game_state.h"

DT_DEFINE_COMPONENT(MgrBundle)

std::filesystem::path MgrBundle::StreamingAssetsPath() {
    namespace fs = std::filesystem;
    // Without a game (the executable checks its options before the engine starts) the asset
    // roots answer alone.
    if (const GameState* state = GameState::get(); state && state->streamingAssets) return *state->streamingAssets;
    // With an error code, a root that cannot be examined counts as having no such folder and the
    // search goes on, where the plain overload would throw.
    std::error_code ec;
    for (const fs::path& root : dt::Assets::roots()) {
        fs::path p = root / "StreamingAssets";
        if (fs::is_directory(p, ec)) return fs::absolute(p, ec);
    }
    // No root has the folder, so a path is still formed from the first one, and it may not exist.
    // With roots a and b and the folder only in b the loop has answered b/StreamingAssets; with it
    // in neither, this gives a/StreamingAssets.
    const auto& roots = dt::Assets::roots();
    return fs::absolute((roots.empty() ? fs::path("assets") : roots.front()) / "StreamingAssets", ec);
}

// Passing nullopt brings the search through the roots back. _BasePath is computed when the
// component wakes or starts, so a path set after that does not move a running manager's fetches.
void MgrBundle::SetStreamingAssetsPath(std::optional<std::filesystem::path> path) {
    GameState::current().streamingAssets = std::move(path);
}

std::string MgrBundle::StreamingAssetsUrl() {
    // Each path segment escaped, so a folder name with spaces or '#' still makes a valid URL.
    std::string url = "file://";
    for (const auto& part : StreamingAssetsPath()) {
        std::string s = part.string();
        if (s == "/") continue;
        url += "/" + dt::Web::escape(s);
    }
    return url + "/";
}

void MgrBundle::awake() { _BasePath = StreamingAssetsUrl(); }

void MgrBundle::start() {
    if (App::CurrentPlatform() == App::Platform::Android) _BasePath = StreamingAssetsPath().string() + "/";
}

void MgrBundle::UnloadAll(bool unloadLoadedObjects) {
    // The map is emptied before the first unload, so code reached from unload finds no
    // half-unloaded cache. The clear is needed because a moved-from map has no specified content.
    // Fetches under way are not stopped and still add their bundle later.
    auto bundles = std::move(_Bundles);
    _Bundles.clear();
    for (auto& [name, b] : bundles)
        if (b) b->unload(unloadLoadedObjects);
}

void MgrBundle::UnloadBundle(const std::string& name, bool unloadLoadedObjects) {
    auto it = _Bundles.find(name);
    if (it == _Bundles.end()) return;
    // Taken out before the erase, so that the bundle outlives its cache entry until unload has
    // run.
    auto b = std::move(it->second);
    _Bundles.erase(it);
    if (b) b->unload(unloadLoadedObjects);
}

dt::Routine MgrBundle::LoadBundle(const std::string& name) {
    return loadBundleRoutine(dt::Weak<MgrBundle>(this), name, true);
}

std::optional<std::filesystem::path> MgrBundle::LocalFileOf(const std::string& url) {
    constexpr std::string_view kFile = "file://";
    if (url.starts_with(kFile)) {
        std::string path = dt::Web::unescape(std::string_view(url).substr(kFile.size()));
        if (path.empty() || path.front() != '/') return std::nullopt;  // a host name: not ours to read
        return std::filesystem::path(path);
    }
    if (url.find("://") != std::string::npos) return std::nullopt;
    return std::filesystem::path(url);
}

std::shared_ptr<dt::AssetBundle> MgrBundle::ReadLocalBundle(const std::string& name, const std::filesystem::path& file,
                                                            const std::string& url, std::string& why) {
    std::string err;
    auto bytes = dt::AssetBundle::readFile(file, url, &err);
    if (!bytes) {
        why = name + " : " + err;
        return nullptr;
    }
    return DecodeBundle(name, *bytes, url, why);
}

std::shared_ptr<dt::AssetBundle> MgrBundle::DecodeBundle(const std::string& name, std::span<const uint8_t> bytes,
                                                         const std::string& source, std::string& why) {
    dt::Log::info(name + " load over !");
    std::string err;
    auto bundle = dt::AssetBundle::fromBytes(bytes, source, &err);
    if (!bundle) why = name + " : " + err;
    return bundle;
}

dt::Routine MgrBundle::loadBundleRoutine(dt::Weak<MgrBundle> self, std::string name, bool report) {
    MgrBundle* m = self.get();
    if (!m || m->_Bundles.contains(name)) co_return;
    if (m->fetching_.contains(name)) {
        // One fetch per name: wait for the one on its way, which fills the cache (or says why not).
        for (;;) {
            // Asked for again each frame, since the manager may be destroyed between two frames.
            // The cache or failures_ is filled before the name leaves fetching_, so a waiter that
            // wakes finds the outcome in place.
            MgrBundle* mm = self.get();
            if (!mm || !mm->fetching_.contains(name)) break;
            co_await dt::NextFrame{};
        }
        co_return;
    }
    // Releases the request however the routine ends: done, early, or stopped.
    struct Fetch {
        dt::Weak<MgrBundle> self;
        std::string name;
        std::shared_ptr<dt::WebRequest> request;
        // Declared after the waiting branch on purpose: a waiter that returns must not erase the
        // mark of the fetch it waits for. Without the erase, a stopped fetch would leave its name
        // marked and later callers would wait forever.
        ~Fetch() {
            if (MgrBundle* mm = self.get()) mm->fetching_.erase(name);
            if (request && !request->isDone()) request->cancel();
        }
    } fetch{self, name, nullptr};
    auto fail = [&](const std::string& why) {
        if (MgrBundle* mm = self.get()) mm->failures_[name] = why;
        if (report) dt::Log::error(why);
    };
    m->fetching_.insert(name);
    // Drops the reason of an earlier attempt, so that a reason found afterwards belongs to this
    // one.
    m->failures_.erase(name);

    // Built before the first wait, while m is known to be alive; after a co_await it has to be
    // fetched from self again.
    const std::string url = m->_BasePath + name + std::string(kBundleExtension);
    std::shared_ptr<dt::AssetBundle> bundle;
    std::string why;
    if (auto file = LocalFileOf(url)) {
        co_await dt::NextFrame{};  // a read arrives a frame later, as a fetch would
        bundle = ReadLocalBundle(name, *file, url, why);
    } else {
        dt::Web* web = dt::Web::instance();
        if (!web) {
            fail(name + " : no web module to fetch bundles with");
            co_return;
        }
        dt::WebRequestDef def;
        def.url = url;
        // Stored in the guard before waiting, so a routine stopped at the co_await still cancels
        // the request.
        fetch.request = web->send(def, self);
        co_await fetch.request;
        const dt::WebRequest& req = *fetch.request;
        if (!req.ok()) {
            fail(name + " : " + req.error());
            co_return;
        }
        bundle = DecodeBundle(name, req.bytes(), req.url(), why);
    }
    if (!bundle) {
        fail(why);
        co_return;
    }
    // The manager may have gone during the wait. The bundle then has no cache to go to and is
    // unloaded here.
    m = self.get();
    if (!m) {
        bundle->unload(false);
        co_return;
    }
    if (!m->_Bundles.contains(name))
        m->_Bundles[name] = std::move(bundle);
    else
        bundle->unload(false);  // the cache keeps the one it has; this copy is not leaked
}

dt::Routine MgrBundle::assetRoutine(dt::Weak<MgrBundle> self, std::string bundle, std::string asset,
                                    std::optional<dt::AssetKind> kind, AssetCallback callback, bool unloadAfter,
                                    bool background, UnreadableCallback unreadable) {
    // Pass 0 serves a cached bundle or fetches it; pass 1 serves what the fetch brought or reports
    // the failure. Both outcomes of pass 1 return, so one call starts at most one fetch.
    for (int pass = 0; pass < 2; ++pass) {
        MgrBundle* m = self.get();
        if (!m) co_return;
        if (auto it = m->_Bundles.find(bundle); it != m->_Bundles.end()) {
            // This copy keeps the bundle object alive across the wait below, even if its cache
            // entry is erased meanwhile.
            std::shared_ptr<dt::AssetBundle> b = it->second;
            std::shared_ptr<dt::BundleAsset> a;
            if (background) {
                auto req = b->loadAssetAsync(asset, kind);
                co_await req;
                a = req->asset();  // null when the bundle was unloaded meanwhile
            } else {
                a = b->loadAsset(asset, kind);
            }
            if (a && callback) callback(a);
            // Runs after the callback and also when the asset was not found. The manager is looked
            // up again because the wait or the callback may have ended it.
            if (unloadAfter)
                if (MgrBundle* mm = self.get()) mm->UnloadBundle(bundle, false);
            co_return;
        }
        if (pass == 1) {
            // The fetch failed: said once, to the caller's handler or to the log; no callback.
            auto f = m->failures_.find(bundle);
            // The general text covers a bundle that is absent without a recorded reason, such as
            // one fetched and then unloaded before this pass.
            std::string why = f != m->failures_.end() ? f->second : bundle + " : the bundle could not be loaded";
            if (unreadable)
                unreadable(why);
            else
                dt::Log::error(why);
            co_return;
        }
        // The fetch runs on the manager, so a caller that goes away does not cut it off.
        dt::RoutineHandle h = m->startRoutine(loadBundleRoutine(self, bundle, false));
        // The fetch was started with report off, so its failure comes back through failures_ and
        // is told by pass 1.
        co_await h;
    }
}

void MgrBundle::WriteBundleFile(const std::string& path, std::span<const uint8_t> bytes, int32_t count) {
    std::error_code ec;
    // An existing file wins whatever it contains; new bytes never replace it. If the check itself
    // fails it yields false, and the write below is tried.
    if (std::filesystem::exists(path, ec)) {
        dt::Log::info("file is exists ! path: " + path);
        return;
    }
    // The sign is tested first, because a negative count cast to size_t turns into a huge number.
    // For 10 bytes, counts 0 to 10 pass, 0 giving an empty file, and 11 is refused.
    if (count < 0 || static_cast<size_t>(count) > bytes.size()) {
        dt::Log::error("WriteBundleFile: " + path + ": count " + std::to_string(count) + " is outside the " +
                       std::to_string(bytes.size()) + " bytes given; nothing written");
        return;
    }
    dt::Log::info("create ab file ! path: " + path);
    dt::Log::info("write ab file ! path: " + path);
    std::string err;
    std::string_view data(reinterpret_cast<const char*>(bytes.data()), static_cast<size_t>(count));
    if (!dt::Files::writeAtomic(path, data, &err)) dt::Log::error("WriteBundleFile: " + path + ": " + err);
}
