// Fetches asset bundles from the streaming-assets folder, keeps them in a cache by name and
// hands assets out of them to callbacks.
//
// A component of the application object (or a child of it), reached through App; it lives for
// the whole run. Bundles at a local address (file://, or a plain path) are read from the disk a
// frame after the fetch starts, as a web request would arrive (only a regular file, opened
// without blocking: a pipe or a device in the folder never stalls the game); bundles at a web
// address are fetched with the engine's web request. A cached bundle belongs to the manager
// until it is unloaded; callers receive only assets (shared, see engine/core/asset_bundle.h).
//
// Routine operations return a routine that the caller starts on one of its own components; the
// callback is the only way a result comes back, and it never runs once the caller's component
// is destroyed (the routine goes with it). Main thread only.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <span>
#include <string>

#include "engine/core/asset_bundle.h"
#include "engine/core/component.h"
#include "engine/core/fields.h"
#include "engine/core/routine.h"

class MgrBundle : public dt::Component {
    DT_COMPONENT(MgrBundle, dt::Component)
public:
    static void describe(dt::TypeBuilder<MgrBundle>&) {}

    // Appended to every bundle name to form its file name (scene bundles too).
    static constexpr std::string_view kBundleExtension = dt::AssetBundle::kExtension;
    // The bundle that holds an asset: its name URL-escaped with every '%' removed.
    static std::string BundleNameOf(const std::string& assetName) { return dt::AssetBundle::bundleNameFor(assetName); }

    // The streaming-assets folder: the first assets root that has a "StreamingAssets" folder
    // (the build's generated one normally), unless set for the running game (tests, other
    // layouts; kept in GameState).
    static std::filesystem::path StreamingAssetsPath();
    static void SetStreamingAssetsPath(std::optional<std::filesystem::path> path);
    // "file://" + StreamingAssetsPath() + "/".
    static std::string StreamingAssetsUrl();

    std::map<std::string, std::shared_ptr<dt::AssetBundle>> _Bundles;
    std::string _BasePath;

    bool IsBundleLoaded(const std::string& name) const { return _Bundles.contains(name); }
    // Unloads every cached bundle (with or without the objects loaded from it) and empties the
    // cache. UnloadBundle does the same for one name; an unknown name is no error.
    void UnloadAll(bool unloadLoadedObjects);
    void UnloadBundle(const std::string& name, bool unloadLoadedObjects);

    // Fetches a bundle into the cache unless it is there. A fetch of a name already on its
    // way waits for that one instead of fetching twice. Errors are logged as
    // "<name> : <error>"; nothing is retried.
    dt::Routine LoadBundle(const std::string& name);

    // The file of a bundle address when it is a local one: "file://" + an escaped absolute path,
    // or a plain path (Android's base path); nullopt for a web address.
    static std::optional<std::filesystem::path> LocalFileOf(const std::string& url);
    // Reads and decodes the bundle file at a local address, logging "<name> load over !" once
    // the file is read. Null with `why` set to "<name> : <reason>" when it cannot be read or
    // is no bundle; nothing else is logged.
    static std::shared_ptr<dt::AssetBundle> ReadLocalBundle(const std::string& name, const std::filesystem::path& file,
                                                            const std::string& url, std::string& why);
    // Decodes the bytes of the bundle `name` read or fetched from `source`, logging
    // "<name> load over !" first. Null with `why` set to "<name> : <reason>" when they are no
    // bundle.
    static std::shared_ptr<dt::AssetBundle> DecodeBundle(const std::string& name, std::span<const uint8_t> bytes,
                                                         const std::string& source, std::string& why);

    using AssetCallback = std::function<void(std::shared_ptr<dt::BundleAsset>)>;
    // Told, instead of the log, why a bundle could not be fetched or read ("<name> : <why>"),
    // so that a caller can take the asset from elsewhere.
    using UnreadableCallback = std::function<void(const std::string& why)>;

    // Immediate form: takes the asset of that name (and of T's kind) out of the bundle at once
    // when the bundle is cached (calling back within the starting call), else after a fetch.
    // With unloadAfter the bundle leaves the cache after the asset was taken (its loaded
    // objects stay). No callback when the bundle cannot be fetched or lacks the asset.
    // T: dt::BundleAsset (any kind), dt::TemplateAsset, dt::SceneAsset, dt::TextAsset,
    // dt::BinaryAsset.
    // With an UnreadableCallback, a bundle that cannot be fetched or read is reported to it
    // instead of the log.
    template <class T>
    dt::Routine LoadAssetRoutineB(const std::string& bundle, const std::string& asset,
                                  std::function<void(std::shared_ptr<T>)> callback, bool unloadAfter,
                                  UnreadableCallback unreadable = {}) {
        return assetRoutine(dt::Weak<MgrBundle>(this), bundle, asset, kindOf<T>(), wrap<T>(std::move(callback)),
                            unloadAfter, false, std::move(unreadable));
    }
    // Background form: the same, with the asset loaded by the bundle in the background (it
    // arrives a frame later at the earliest).
    template <class T>
    dt::Routine LoadAssetRoutineA(const std::string& bundle, const std::string& asset,
                                  std::function<void(std::shared_ptr<T>)> callback, bool unloadAfter) {
        return assetRoutine(dt::Weak<MgrBundle>(this), bundle, asset, kindOf<T>(), wrap<T>(std::move(callback)),
                            unloadAfter, true, {});
    }
    dt::Routine LoadAsset(const std::string& bundle, const std::string& asset, AssetCallback callback,
                          bool unloadAfter) {
        return LoadAssetRoutineB<dt::BundleAsset>(bundle, asset, std::move(callback), unloadAfter);
    }
    dt::Routine LoadAssetAsync(const std::string& bundle, const std::string& asset, AssetCallback callback,
                               bool unloadAfter) {
        return LoadAssetRoutineA<dt::BundleAsset>(bundle, asset, std::move(callback), unloadAfter);
    }

    // Writes count bytes of bytes to path unless a file is there already. Atomic: the file
    // appears whole or not at all. A count outside 0..bytes.size() writes nothing and is logged.
    static void WriteBundleFile(const std::string& path, std::span<const uint8_t> bytes, int32_t count);

    // Fetches in progress (for tests: one fetch per name at a time).
    size_t fetchingCount() const { return fetching_.size(); }

protected:
    void awake() override;
    void start() override;

private:
    template <class T> static std::optional<dt::AssetKind> kindOf() {
        if constexpr (requires { T::kKind; })
            return T::kKind;
        else
            return std::nullopt;
    }
    template <class T> static AssetCallback wrap(std::function<void(std::shared_ptr<T>)> cb) {
        if (!cb) return {};
        return
            [cb = std::move(cb)](std::shared_ptr<dt::BundleAsset> a) { cb(std::static_pointer_cast<T>(std::move(a))); };
    }
    static dt::Routine assetRoutine(dt::Weak<MgrBundle> self, std::string bundle, std::string asset,
                                    std::optional<dt::AssetKind> kind, AssetCallback callback, bool unloadAfter,
                                    bool background, UnreadableCallback unreadable);
    // Fetches into the cache; a failure is kept in failures_ and, with `report`, logged.
    static dt::Routine loadBundleRoutine(dt::Weak<MgrBundle> self, std::string name, bool report);
    std::set<std::string> fetching_;               // names being fetched now
    std::map<std::string, std::string> failures_;  // why the last fetch of a name failed
};
