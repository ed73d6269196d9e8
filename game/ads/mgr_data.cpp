#include "game/ads/mgr_data.h"

#include <algorithm>
#include <filesystem>
#include <memory>
#include <span>
#include <sstream>
#include <string_view>
#include <unordered_map>
#include <unordered_set>

#include "engine/core/files.h"
#include "engine/core/log.h"
#include "engine/core/prefs.h"
#include "engine/core/time.h"
#include "engine/core/type_builder.h"
#include "engine/net/web.h"
#include "engine/render/texture.h"
#include "game/ads/ad_config.h"
#include "game/ads/ad_picture.h"
#include "game/core/app.h"
#include "game/core/mgr_language.h"
#include "game/core/privacy_consent.h"

DT_DEFINE_COMPONENT(MgrData)

namespace fs = std::filesystem;

namespace {

constexpr size_t kMaxNameLength = 128;
// Pictures go before anything else waiting for a free transfer slot (views load posters too).
constexpr int kTexturePriority = 10;

const char* missingKey(MgrData::AdCacheKind kind) {
    return kind == MgrData::AdCacheKind::AD ? "ADMissingTexturePathCollection" : "AIADMissingTexturePathCollection";
}

// The names of a stored missing list, by exact name, empty parts dropped.
std::vector<std::string> splitNames(const std::string& value) {
    std::vector<std::string> names;
    std::string part;
    for (char c : value) {
        if (c == MgrData::_Separator) {
            if (!part.empty()) names.push_back(std::move(part));
            part.clear();
        } else {
            part += c;
        }
    }
    if (!part.empty()) names.push_back(std::move(part));
    return names;
}

std::string joinNames(const std::vector<std::string>& names) {
    std::string value;
    for (const auto& n : names) value += n + MgrData::_Separator;
    return value;
}

std::string secondsText(double s) {
    std::ostringstream out;
    out << s;
    return out.str();
}

bool isChinese() {
    MgrLanguage* lang = App::GetMgrLanguage();
    return lang && lang->CurrentLanguage() == MgrLanguage::LanguageType::Chinese;
}

// Whether a picture name is on disk in `folder` under its local name.
bool textureExists(const std::string& folder, const std::string& name) {
    auto local = MgrData::LocalTextureName(name);
    if (!local) return false;
    std::error_code ec;
    return fs::is_regular_file(fs::path(folder) / *local, ec);
}

// The address of a picture: the local name escaped, and a "?" query kept as a query with its
// keys and values escaped.
std::string textureAddress(const std::string& folder, const std::string& local, const std::string& name) {
    std::string url = folder + dt::Web::escape(local);
    const size_t q = name.find('?');
    if (q == std::string::npos) return url;
    url += '?';
    std::string piece;
    for (char c : name.substr(q + 1)) {
        if (c == '=' || c == '&') {
            url += dt::Web::escape(piece);
            url += c;
            piece.clear();
        } else {
            piece += c;
        }
    }
    return url + dt::Web::escape(piece);
}

// The picture names a configuration can ask for, for pruning the missing list.
std::vector<std::string> listedNames(const AdMessage& m) {
    std::vector<std::string> out;
    for (const auto& e : m.ADItemMessages) {
        out.push_back(e.TitleButtonTexNameEn + ".png");
        out.push_back(e.TitleButtonTexNameCn + ".png");
        out.push_back(e.IconAdTexName + ".png");
        out.push_back(e.BigAdTexName + ".jpg");
    }
    return out;
}

std::vector<std::string> listedNames(const AiAdMessage& m) {
    std::vector<std::string> out;
    for (const auto& u : m.ADUnitMessages) out.push_back(u.iconName + ".png");
    return out;
}

const std::vector<int32_t>& channelList(const AdUnitMessage& u, ExportType channel, bool fixed) {
    switch (channel) {
        case ExportType::GoogleFree:
        case ExportType::GooglePaid: return fixed ? u.GoogleFixedAdList : u.GoogleSmartAdList;
        case ExportType::AmazonFree:
        case ExportType::AmazonPaid: return fixed ? u.AmazonFixedAdList : u.AmazonSmartAdList;
        case ExportType::HuaWeiFree:
        case ExportType::HuaWeiPaid: return fixed ? u.HuaWeiFixedAdList : u.HuaWeiSmartAdList;
        case ExportType::ApplePay: break;
    }
    return fixed ? u.AppleFixedAdList : u.AppleSmartAdList;
}

// The names one refresh downloads, in order, each once: the same picture twice in one refresh
// would only be fetched again.
struct DownloadList {
    std::vector<std::string> names;
    std::unordered_set<std::string> seen;
    void add(const std::string& name) {
        if (seen.insert(name).second) names.push_back(name);
    }
};

// Starts the request of a configuration file (null without a web module).
std::shared_ptr<dt::WebRequest> sendConfigRequest(const MgrData& d, const std::string& url, dt::Object* owner) {
    dt::WebRequestDef def;
    def.url = url;
    def.totalTimeout = d.configTimeout;
    def.connectTimeout = std::min(10.0f, d.configTimeout);
    def.maxReplyBytes = static_cast<size_t>(std::max(1, d.configMaxBytes));
    dt::Web* web = dt::Web::instance();
    return web ? web->send(std::move(def), dt::Weak<dt::Object>(owner)) : nullptr;
}

// Reads the cached copy of a configuration from disk. A copy that is missing or unreadable is
// absent; one that no longer parses is replaced, in this refresh, by the server's record (so
// the refresh compares the server's copy with itself, as on a first start), and the server's
// bytes overwrite it at the end.
template <class Record> std::optional<Record> readCached(const std::string& path, const Record& server) {
    auto text = dt::Files::readText(path);
    if (!text) {
        dt::Log::warning("MgrData: cannot read the cached copy " + path + "; it counts as absent");
        return std::nullopt;
    }
    if (auto local = Record::parse(*text, path)) return local;  // a copy that fails logs its own line
    return server;
}

bool writeConfig(const std::string& path, const std::string& bytes) {
    std::string err;
    if (dt::Files::writeAtomic(path, bytes, &err)) return true;
    dt::Log::error("MgrData: cannot store " + path + ": " + err);
    return false;
}

void ensureFolder(const std::string& folder) {
    std::error_code ec;
    fs::create_directories(folder, ec);
    if (ec || !fs::is_directory(folder, ec))
        dt::Log::error("MgrData: cannot create the folder " + folder + ": " +
                       (ec ? ec.message() : std::string("a file is in the way")));
}

bool folderMissing(const std::string& folder) {
    std::error_code ec;
    return !fs::is_directory(folder, ec);
}

// Why downloaded bytes are not a whole picture of the kind the requested name ends in that
// decodes, or empty when they are. (A picture that does not decode also gets the decoder's own
// line naming `source`.)
std::string pictureFault(std::span<const uint8_t> b, const std::string& name, const std::string& source) {
    if (b.empty()) return "an empty reply";
    std::string fault = ads::WholePictureFault(b, name);
    if (fault.empty() && !dt::Texture::fromBytes(b.data(), b.size(), source)) fault = "a picture that does not decode";
    return fault;
}

}  // namespace

void MgrData::describe(dt::TypeBuilder<MgrData>& b) {
    b.field("isCachaAD", &MgrData::isCachaAD)
        .field("storeRegion", &MgrData::storeRegion)
        .field("configTimeout", &MgrData::configTimeout)
        .field("textureTimeout", &MgrData::textureTimeout)
        .field("configMaxBytes", &MgrData::configMaxBytes)
        .field("textureMaxBytes", &MgrData::textureMaxBytes)
        .message("OpenActionConfigurationUrl", &MgrData::OpenActionConfigurationUrl);
}

void MgrData::awake() {
    const std::string data = dt::Files::dataDir().string();
    LocalCachaUrl = data + "/";
    LocalDownloadUrl = "file://" + data + "/";
}

namespace {
std::string adBase(const MgrData& d, const char* path) {
    App* app = App::GetInstance();
    if (!app) return "";
    const ExportType channel = app->_ExportType;
    const auto& over = App::Overrides().adServer;
    std::string host;
    switch (channel) {
        case ExportType::GoogleFree:
        case ExportType::GooglePaid: host = app->_AdHostGoogle; break;
        case ExportType::AmazonFree:
        case ExportType::AmazonPaid: host = app->_AdHostAmazon; break;
        case ExportType::HuaWeiFree:
        case ExportType::HuaWeiPaid: host = app->_AdHostHuaWei; break;
        case ExportType::ApplePay: host = d.storeRegion == "CN" ? app->_AdHostAppleChina : app->_AdHostApple; break;
        default: return "";  // an unknown channel has no ad host
    }
    if (over && !over->empty()) {
        std::string base = *over;
        while (!base.empty() && base.back() == '/') base.pop_back();
        return base + "/" + path;
    }
    if (host.empty()) return "";
    return "https://" + host + "/" + path;
}
}  // namespace

std::string MgrData::GetAdServerUrl() const { return adBase(*this, "ad2/"); }
std::string MgrData::GetAdTopServerUrl() const { return adBase(*this, "adtop/"); }

void MgrData::StartCacheAd() {
    if (!isCachaAD) return;
    if (adRefresh_.running()) {
        dt::Log::info("MgrData: the AD refresh is already running; this start is ignored");
        return;
    }
    adRefresh_ = startRoutine(CacheAd());
}

void MgrData::StartCacheAiAd() {
    if (!isCachaAD) return;
    if (aiAdRefresh_.running()) {
        dt::Log::info("MgrData: the AIAD refresh is already running; this start is ignored");
        return;
    }
    aiAdRefresh_ = startRoutine(CacheAiAd());
}

bool MgrData::RequestsAllowed() const {
    App* app = App::GetInstance();
    if (!app || app->_ExportType != ExportType::HuaWeiFree) return true;
    return requestsAllowed_ || PrivacyConsent::Has() || !PrivacyConsent::Required();
}

bool MgrData::IsCaching(AdCacheKind kind) const {
    return (kind == AdCacheKind::AD ? adRefresh_ : aiAdRefresh_).running();
}

std::optional<std::string> MgrData::LocalTextureName(std::string_view name) {
    std::string_view local = name;
    if (name.find("?t=") != std::string_view::npos) local = name.substr(0, name.find('?'));
    if (local.empty() || local.size() > kMaxNameLength || local.front() == '.') return std::nullopt;
    if (local.find("..") != std::string_view::npos) return std::nullopt;
    // A space is kept inside a name (stems like "app 3" are common), never at either end.
    if (local.front() == ' ' || local.back() == ' ') return std::nullopt;
    for (char c : local) {
        const bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' ||
                           c == '-' || c == '.' || c == ' ';
        if (!plain) return std::nullopt;
    }
    return std::string(local);
}

std::string MgrData::TextureAddress(const std::string& folder, const std::string& name) {
    const auto local = LocalTextureName(name);
    return textureAddress(folder, local ? *local : name.substr(0, name.find('?')), name);
}

void MgrData::AddMissingTexture(AdCacheKind kind, const std::string& name) {
    if (name.empty() || name.find(_Separator) != std::string::npos) {
        dt::Log::warning("MgrData: the name \"" + name + "\" cannot be kept in the missing list");
        return;
    }
    MissingList& list = missing(kind);
    std::vector<std::string> stored;
    std::vector<std::string>& names =
        list.batched ? list.names : (stored = splitNames(dt::Prefs::getString(missingKey(kind))));
    if (std::find(names.begin(), names.end(), name) != names.end()) return;
    names.push_back(name);
    const std::string value = joinNames(names);
    dt::Log::info(value);
    if (list.batched)
        list.dirty = true;
    else
        dt::Prefs::setString(missingKey(kind), value);
}

void MgrData::RemoveMissingTexture(AdCacheKind kind, const std::string& name) {
    MissingList& list = missing(kind);
    std::vector<std::string> stored;
    std::vector<std::string>& names =
        list.batched ? list.names : (stored = splitNames(dt::Prefs::getString(missingKey(kind))));
    auto it = std::remove(names.begin(), names.end(), name);
    if (it == names.end()) return;  // not recorded: nothing to store
    names.erase(it, names.end());
    if (list.batched)
        list.dirty = true;
    else
        dt::Prefs::setString(missingKey(kind), joinNames(names));
}

std::vector<std::string> MgrData::GetMissingTextures(AdCacheKind kind) const {
    const MissingList& list = missing_[kind == AdCacheKind::AD ? 0 : 1];
    auto names = list.batched ? list.names : splitNames(dt::Prefs::getString(missingKey(kind)));
    for (size_t i = 0; i < names.size(); ++i) dt::Log::info(std::to_string(i) + " " + names[i]);
    return names;
}

void MgrData::beginMissingBatch(AdCacheKind kind) {
    MissingList& list = missing(kind);
    list.names = splitNames(dt::Prefs::getString(missingKey(kind)));
    list.batched = true;
    list.dirty = false;
}

void MgrData::endMissingBatch(AdCacheKind kind) {
    MissingList& list = missing(kind);
    if (!list.batched) return;
    if (list.dirty) dt::Prefs::setString(missingKey(kind), joinNames(list.names));
    list = {};
}

void MgrData::onDestroy() {
    endMissingBatch(AdCacheKind::AD);
    endMissingBatch(AdCacheKind::AIAD);
}

// Ends a refresh's missing-list batch however the refresh ends: at its last step, or when its
// routine is dropped (the component or its object going, the game stopping).
struct MissingBatch {
    dt::Weak<MgrData> data;
    MgrData::AdCacheKind kind;
    MissingBatch(MgrData* d, MgrData::AdCacheKind k) : data(d), kind(k) { d->beginMissingBatch(k); }
    MissingBatch(const MissingBatch&) = delete;
    MissingBatch& operator=(const MissingBatch&) = delete;
    ~MissingBatch() {
        if (MgrData* d = data.get()) d->endMissingBatch(kind);
    }
};

dt::Routine MgrData::PruneMissing(AdCacheKind kind, std::vector<std::string> listed) {
    // Names looked at between two yields: a few milliseconds of work at most.
    constexpr size_t kPerFrame = 500;
    const std::unordered_set<std::string> known(listed.begin(), listed.end());
    MissingList& list = missing(kind);
    std::vector<std::string> kept;
    size_t dropped = 0, looked = 0;
    for (const std::string& name : list.names) {
        if (known.count(name))
            kept.push_back(name);
        else
            ++dropped;
        if (++looked % kPerFrame == 0) co_await dt::NextFrame{};
    }
    if (dropped == 0) co_return;
    dt::Log::info("MgrData: " + std::to_string(dropped) +
                  " recorded names are no longer listed by the server; they leave the missing list");
    missing(kind).names = std::move(kept);
    missing(kind).dirty = true;
}

void MgrData::OpenActionConfigurationUrl(const std::string& action) {
    dt::Log::info("====OpenActionConfigurationUrl:" + action);
}

dt::Routine MgrData::DownloadAdTexture(AdCacheKind kind, std::string serverFolder, std::string localFolder,
                                       std::string name) {
    // A name whose stem is empty (".png") names no picture.
    if (name.substr(0, name.find('.')).empty()) co_return;
    const auto local = LocalTextureName(name);
    if (!local) {
        dt::Log::warning("MgrData: refused the picture name \"" + name + "\" from " + serverFolder +
                         ": not a plain file name");
        co_return;
    }
    dt::Web* web = dt::Web::instance();
    if (!web) co_return;
    dt::WebRequestDef def;
    def.url = TextureAddress(serverFolder, name);
    def.priority = kTexturePriority;
    def.totalTimeout = textureTimeout;
    def.connectTimeout = std::min(10.0f, textureTimeout);
    def.maxReplyBytes = static_cast<size_t>(std::max(1, textureMaxBytes));
    auto req = web->send(std::move(def), dt::Weak<dt::Object>(this));
    co_await req;

    std::string error = req->error();
    if (error.empty()) {
        error = pictureFault(req->bytes(), name, serverFolder + name);
        if (error.empty()) {
            std::string err;
            const std::string& body = req->text();
            if (!dt::Files::writeAtomic(fs::path(localFolder) / *local, std::string_view(body), &err)) error = err;
        }
    }
    if (error.empty()) {
        RemoveMissingTexture(kind, name);
        dt::Log::info("缓存路径：" + localFolder + "/" + name);
    } else {
        AddMissingTexture(kind, name);
        dt::Log::warning(error + ":" + serverFolder + name);
    }
}

// What tells the two feeds apart; the refresh itself (CacheFeed) is the same for both. The
// texts are the stored file names and the log lines as peers and tests know them.
template <class Record> struct MgrData::Feed {
    AdCacheKind kind;
    // The cache folder under the data folder, and the tag of the log lines: "AD", "AIAD".
    const char* name;
    // The configuration's file name, on the server under the feed's base address and in the
    // cache folder.
    const char* configFile;
    std::string (MgrData::*serverUrl)() const;
    const char* startLine;
    const char* doneLine;  // followed by the seconds taken
    // Logged before the missing Texture folder is made, and before the server's copy becomes
    // the first cached copy.
    std::string (*noFolderLine)(const std::string& folder);
    std::string (*noCachedCopyLine)(const std::string& path);
    // The seconds of the done line count from the configuration's reply, or from the start of
    // the new downloads (after the retried ones).
    bool timedFromReply;
    // The picture names the configuration can ask for (for pruning the missing list).
    std::vector<std::string> (*listed)(const Record& server);
    // The pictures to fetch anew, given the server's configuration, the cached one (absent when
    // there was none to read) and the local Texture folder.
    DownloadList (*plan)(const Record& server, const std::optional<Record>& local, const std::string& folder);
    const char* countLine;  // followed by the number of pictures planned
    bool logProgress;       // "i/count" before each planned download
};

namespace {

// The AD feed: an entry's pictures are fetched again when no cached entry of its app has its
// version (or a newer one); otherwise only those missing on disk.
DownloadList planAd(const AdMessage& server, const std::optional<AdMessage>& local, const std::string& F) {
    DownloadList downloads;
    if (!local) return downloads;
    dt::Log::info(" AD Local config");
    const bool chinese = isChinese();
    std::unordered_map<int32_t, std::vector<int32_t>> localVersions;  // by app id, in file order
    for (const AdItemMessage& l : local->ADItemMessages) localVersions[l.AppID].push_back(l.Version);
    for (const AdItemMessage& e : server.ADItemMessages) {
        const std::string& titleStem = chinese ? e.TitleButtonTexNameCn : e.TitleButtonTexNameEn;
        const std::string T = titleStem + ".png";
        const std::string I = e.IconAdTexName + ".png";
        const std::string P = e.BigAdTexName + ".jpg";
        bool found = false;
        if (auto it = localVersions.find(e.AppID); it != localVersions.end()) {
            for (int32_t version : it->second) {
                dt::Log::info("server/local " + std::to_string(e.Version) + " : " + std::to_string(version));
                if (version >= e.Version) {
                    found = true;
                    break;
                }
            }
        }
        if (found) {
            if (!titleStem.empty() && e.RandomAdPoster && !textureExists(F, T)) {
                dt::Log::info("[补充下载]_btnTexName : " + F + "/" + T);
                downloads.add(T);
            }
            if (!e.IconAdTexName.empty() && e.RandomAd && !textureExists(F, I)) {
                dt::Log::info("[补充下载]_iconTexName : " + F + "/" + I);
                downloads.add(I);
            }
            if (!e.BigAdTexName.empty() && e.RandomAdPoster && !textureExists(F, P)) {
                dt::Log::info("[补充下载]_bigAdTexName : " + F + "/" + P);
                downloads.add(P);
            }
        } else {
            dt::Log::info("[覆盖下载]" + T + "|" + I + "|" + P);
            if (e.RandomAd) downloads.add(I);
            if (e.RandomAdPoster) {
                downloads.add(T);
                downloads.add(P);
            }
        }
    }
    return downloads;
}

// The AIAD feed: the icons of the entries that this app's own entry lists for the build's
// channel, each fetched unless a cached entry of that app has its version and the icon is on disk.
DownloadList planAiAd(const AiAdMessage& server, const std::optional<AiAdMessage>& local, const std::string& F) {
    DownloadList downloads;
    App* app = App::GetInstance();
    const AdUnitMessage* own = nullptr;
    if (app) {
        for (const AdUnitMessage& u : server.ADUnitMessages)
            if (u.AppID == app->_AppID) {
                own = &u;
                break;
            }
    }
    if (!own) return downloads;
    const std::vector<int32_t>& ids = channelList(*own, app->_ExportType, server.Type != 0);
    // Entries by id, looked up once per distinct id: a list that repeats an id would only
    // repeat the same pictures.
    std::unordered_map<int32_t, std::vector<const AdUnitMessage*>> serverById;
    for (const AdUnitMessage& u : server.ADUnitMessages) serverById[u.AppID].push_back(&u);
    std::unordered_map<int32_t, const AdUnitMessage*> firstLocal;
    if (local)
        for (const AdUnitMessage& u : local->ADUnitMessages) firstLocal.emplace(u.AppID, &u);
    std::unordered_set<int32_t> seen;
    std::vector<const AdUnitMessage*> serverUnits;
    for (int32_t id : ids) {
        if (!seen.insert(id).second) continue;
        if (auto it = serverById.find(id); it != serverById.end())
            serverUnits.insert(serverUnits.end(), it->second.begin(), it->second.end());
        dt::Log::info(local ? "AIAD 本地文件存在，需要对比版本号！" : "AIAD 本地文件不存在，需要重新加载！");
    }
    dt::Log::info("_unitList : " + std::to_string(serverUnits.size()));
    for (const AdUnitMessage* u : serverUnits) {
        const std::string N = u->iconName + ".png";
        auto match = firstLocal.find(u->AppID);
        if (match != firstLocal.end()) {
            const bool exists = textureExists(F, N);
            dt::Log::info("该路径：" + F + "/" + N + "  是否存在：" + (exists ? "True" : "False"));
            if (match->second->Version >= u->Version && exists) continue;
        }
        dt::Log::info("AIAD覆盖/新增下载" + N);
        downloads.add(N);
    }
    return downloads;
}

}  // namespace

dt::Routine MgrData::CacheAd() {
    return CacheFeed(Feed<AdMessage>{
        .kind = AdCacheKind::AD,
        .name = "AD",
        .configFile = "AdConfig.json",
        .serverUrl = &MgrData::GetAdServerUrl,
        .startLine = "-------------------------------------------LoadAdTextureComplete:开始缓存",
        .doneLine = "-------------------------------------------LoadAdTextureComplete耗时:",
        .noFolderLine = [](const std::string&) { return std::string("AD/Texture文件夹不存在，需要创建新的文件夹"); },
        .noCachedCopyLine = [](const std::string&) { return std::string("AD/AdConfig 不存在，需要创建新的文件"); },
        .timedFromReply = false,
        .listed = &listedNames,
        .plan = &planAd,
        .countLine = "需要下载的文件数量：",
        .logProgress = true,
    });
}

dt::Routine MgrData::CacheAiAd() {
    return CacheFeed(Feed<AiAdMessage>{
        .kind = AdCacheKind::AIAD,
        .name = "AIAD",
        .configFile = "AdTopConfig.json",
        .serverUrl = &MgrData::GetAdTopServerUrl,
        .startLine = "---------------------------------------------------LoadAiAdTextureComplete:开始缓存",
        .doneLine = "---------------------------------------------------LoadAiAdTextureComplete耗时:",
        .noFolderLine = [](const std::string& folder) { return "不存在AIAD/Texture文件夹，路径：" + folder; },
        .noCachedCopyLine = [](const std::string& path) { return "不存在AIAD/AdTopConfig.json文件，路径：" + path; },
        .timedFromReply = true,
        .listed = &listedNames,
        .plan = &planAiAd,
        .countLine = "AIAD Download count : ",
        .logProgress = false,
    });
}

template <class Record> dt::Routine MgrData::CacheFeed(Feed<Record> feed) {
    if (!dt::Web::reachable()) co_return;
    const std::string tag = feed.name;
    dt::Log::info(feed.startLine);
    const std::string S = (this->*feed.serverUrl)();
    const std::string saveFolder = dt::Files::dataDir().string();
    dt::Log::info(tag + "服务器地址：" + S);
    dt::Log::info(tag + "保存路径地址：" + saveFolder);
    dt::Log::info(tag + "加载本地路径地址：" + LocalCachaUrl);
    if (S.empty()) {
        dt::Log::warning("MgrData: no ad server for this store channel; the " + tag + " cache is not refreshed");
        co_return;
    }
    if (!dt::Web::instance()) {
        dt::Log::info("MgrData: no web module; the " + tag + " cache cannot refresh");
        co_return;
    }
    co_await dt::WaitSeconds{0.1f};

    const std::string configUrl = S + feed.configFile;
    std::optional<Record> server;
    std::string serverBytes;
    double began = 0;
    {
        auto req = sendConfigRequest(*this, configUrl, this);
        if (!req) co_return;
        co_await req;
        if (feed.timedFromReply) began = dt::Time::realtimeSinceStartup();
        if (req->ok()) {
            server = Record::parse(req->text(), configUrl);
            if (server) serverBytes = req->text();
        } else {
            dt::Log::warning("MgrData: " + configUrl + ": " + req->error());
        }
    }
    if (!server) co_return;

    const std::string F = LocalCachaUrl + tag + "/Texture";
    if (folderMissing(F)) {
        dt::Log::info(feed.noFolderLine(F));
        ensureFolder(F);
    }
    const std::string cachedPath = LocalCachaUrl + tag + "/" + feed.configFile;
    if (std::error_code ec; !fs::exists(cachedPath, ec)) {
        dt::Log::info(feed.noCachedCopyLine(cachedPath));
        writeConfig(cachedPath, serverBytes);
    }
    const std::optional<Record> local = readCached(cachedPath, *server);

    // Names the server no longer lists are forgotten; the rest are tried first.
    const std::string serverFolder = S + "Texture/";
    MissingBatch batch(this, feed.kind);
    co_await PruneMissing(feed.kind, feed.listed(*server));
    for (const std::string& name : GetMissingTextures(feed.kind)) {
        co_await DownloadAdTexture(feed.kind, serverFolder, F, name);
    }

    if (!feed.timedFromReply) began = dt::Time::realtimeSinceStartup();
    const DownloadList downloads = feed.plan(*server, local, F);
    const size_t count = downloads.names.size();
    dt::Log::info(feed.countLine + std::to_string(count));
    for (size_t i = 0; i < count; ++i) {
        if (feed.logProgress) dt::Log::info(std::to_string(i) + "/" + std::to_string(count));
        co_await DownloadAdTexture(feed.kind, serverFolder, F, downloads.names[i]);
    }
    dt::Log::info(feed.doneLine + secondsText(dt::Time::realtimeSinceStartup() - began));
    writeConfig(cachedPath, serverBytes);
}
