// Local paths and the cross-promotion ad cache.
//
// A component on the application object's child "MgrData", reached through App::GetMgrData.
// It keeps a copy of the two ad configurations and of the pictures they name under the data
// folder, so that the ad views can show pictures from disk:
//
//   <data>/AD/AdConfig.json       last server copy of "AdConfig.json", byte for byte
//   <data>/AD/Texture/            pictures of the AD feed (posters, icons, title-button pictures)
//   <data>/AIAD/AdTopConfig.json  last server copy of "AdTopConfig.json"
//   <data>/AIAD/Texture/          icons of the top panel
//
// A refresh (one routine per feed, on this component) compares the server's configuration with
// the cached copy, downloads what is missing on disk or newer on the server, records failed
// downloads in the stored settings and retries them at the next refresh, and ends by storing the
// server's configuration as the new cached copy.
//
// Rules every refresh keeps:
//  - a name from the server becomes a file name only when it is a plain name (LocalTextureName);
//    nothing is ever written outside the two Texture folders;
//  - a picture is stored only when the whole reply arrived with a 2xx status and decodes as a
//    picture of its kind; files are written atomically, so a stopped refresh leaves no
//    half-written file and the previous cache intact;
//  - the cached configuration is replaced only by a copy that parses; a cached copy that no
//    longer parses is replaced by the server's copy;
//  - every request is bounded by a timeout and a reply size cap; a second start of a feed while
//    its refresh runs is ignored.
// Main thread only.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/component.h"
#include "engine/core/fields.h"
#include "engine/core/routine.h"

class MgrData : public dt::Component {
    DT_COMPONENT(MgrData, dt::Component)
public:
    static void describe(dt::TypeBuilder<MgrData>& b);

    enum class AdCacheKind { AD = 0, AIAD = 1 };

    // The cache is enabled (set in the application object's template). When false neither
    // refresh ever runs.
    bool isCachaAD = false;
    // The data folder followed by "/"; set at creation.
    std::string LocalCachaUrl;
    // "file://" + the data folder + "/": where views may address cached files. The cache itself
    // reads its files straight from disk.
    std::string LocalDownloadUrl;
    // Separator of the stored missing lists.
    static constexpr char _Separator = '|';
    // The store region code of the Apple channel, as the platform reports it: "CN" selects the
    // ad host in China, anything else (or nothing) the international one.
    std::string storeRegion;

    // Limits of one request, in seconds and bytes. A stalled server ends in the timeout and the
    // refresh goes on.
    float configTimeout = 20;
    float textureTimeout = 30;
    int configMaxBytes = 1 << 20;
    int textureMaxBytes = 8 << 20;

    // Base addresses of the two feeds for the build's store channel ("https://<host>/ad2/" and
    // ".../adtop/"), or the --ad-server override; empty for an unknown channel.
    std::string GetAdServerUrl() const;
    std::string GetAdTopServerUrl() const;

    // Start the refresh of one feed when the cache is enabled and that feed is not refreshing.
    void StartCacheAd();
    void StartCacheAiAd();
    bool IsCaching(AdCacheKind kind) const;

    // Whether the ad feeds may be asked now. The build that asks for the privacy consent first
    // (HuaWeiFree) holds every ad request, the views' included, until the parent agreed (now or
    // before) on a device that is asked (PrivacyConsent::Required); a device that is not asked
    // waits for nothing. Other builds may ask at once.
    bool RequestsAllowed() const;
    // The consent step has passed (called before it starts the two refreshes).
    void AllowRequests() { requestsAllowed_ = true; }

    // The refresh routines; started by StartCacheAd / StartCacheAiAd on this component.
    dt::Routine CacheAd();
    dt::Routine CacheAiAd();
    // Downloads one picture: serverFolder + name into localFolder/LocalTextureName(name).
    // A success removes the name from the kind's missing list, a failure adds it.
    dt::Routine DownloadAdTexture(AdCacheKind kind, std::string serverFolder, std::string localFolder,
                                  std::string name);

    // The stored lists of names whose last download failed, by exact name.
    void AddMissingTexture(AdCacheKind kind, const std::string& name);
    void RemoveMissingTexture(AdCacheKind kind, const std::string& name);
    std::vector<std::string> GetMissingTextures(AdCacheKind kind) const;

    // The file name a picture name is stored under: the text before "?" for a name that carries
    // "?t=", else the name itself; nullopt unless that is a plain name (letters, digits, '_',
    // '-', '.' and spaces inside, at most 128 characters, not starting with '.', no ".."). Every
    // reader of the Texture folders looks files up by this rule.
    static std::optional<std::string> LocalTextureName(std::string_view name);
    // The server address of picture `name` under `folder` (which ends with "/"), the same for the
    // cache and the views: the name escaped ("app 3.png" -> "app%203.png"), a "?" query kept
    // as a query with its keys and values escaped.
    static std::string TextureAddress(const std::string& folder, const std::string& name);

    // Message from the platform side: only logged.
    void OpenActionConfigurationUrl(const std::string& action);

protected:
    void awake() override;
    void onDestroy() override;

private:
    friend struct MissingBatch;
    // While a refresh runs, its kind's missing list lives in memory: read when the refresh
    // starts, changed there by the downloads, and stored once when the refresh ends or is
    // stopped (or this component goes). Outside a refresh every change is stored at once.
    struct MissingList {
        bool batched = false;
        bool dirty = false;
        std::vector<std::string> names;
    };
    MissingList& missing(AdCacheKind kind) { return missing_[kind == AdCacheKind::AD ? 0 : 1]; }
    void beginMissingBatch(AdCacheKind kind);
    void endMissingBatch(AdCacheKind kind);
    // Forgets the recorded names the server no longer lists; yields now and then, so that a
    // long list never holds up a frame.
    dt::Routine PruneMissing(AdCacheKind kind, std::vector<std::string> listed);
    // What tells the two feeds apart, and the one refresh over it (both in mgr_data.cpp).
    template <class Record> struct Feed;
    template <class Record> dt::Routine CacheFeed(Feed<Record> feed);
    MissingList missing_[2];
    bool requestsAllowed_ = false;
    dt::RoutineHandle adRefresh_;
    dt::RoutineHandle aiAdRefresh_;
};
