/*
 * Reads asset bundles, zip archives whose entries sit in one folder per asset kind, and writes
 * them with pack. readFile gets the bytes of a regular file, fromBytes checks and unpacks them
 * into memory, and loadAsset then hands out single entries as typed assets, at once or through a
 * request that delivers from a later frame on. A bundle that unpacked enters a shared list of live
 * bundles, which findScene searches and which unload and the destructor take it out of. Failures
 * of reading, unpacking and packing come back as null or nullopt, with a message in err if the
 * caller passed one.
 */
#include "engine/core/asset_bundle.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zip.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <new>

#include "engine/core/engine.h"
#include "engine/core/log.h"
#include "engine/core/resources.h"

namespace dt {
namespace {

// Loaded bundles, for the scene manager's look-up. Entries leave on unload or destruction.
std::vector<AssetBundle*>& liveBundles() {
    // Plain pointers that own nothing: an entry stays valid because unload and the destructor
    // erase it. The order is that of loading, on which findScene relies.
    static std::vector<AssetBundle*> v;
    return v;
}

// Each folder ends in its slash, so the prefix test in fromBytes cannot match a longer folder
// name: "scene/Main" is the scene "Main", while "scenes/Main" is of no known kind. entryName uses
// the same rows the other way round, so a new kind needs a row here and a case in loadAsset.
constexpr std::pair<AssetKind, std::string_view> kKindFolders[] = {
    {AssetKind::Template, "template/"},
    {AssetKind::Scene, "scene/"},
    {AssetKind::Text, "text/"},
    {AssetKind::Binary, "binary/"},
};

// Largest entry a bundle may hold (scenes and templates are a few tens of KB).
constexpr zip_uint64_t kMaxEntryBytes = 64u << 20;

// Without an engine the frame is 0, so a request made then is not done until an engine has counted
// past frame 0.
uint64_t currentFrame() { return Engine::exists() ? Engine::current().timeState().frame : 0; }

// The text belongs to the error, so it is copied before zip_error_fini frees it.
std::string zipMessage(zip_error_t* e) {
    std::string m = zip_error_strerror(e);
    zip_error_fini(e);
    return m;
}

}  // namespace

// Works byte by byte, so a character of several UTF-8 bytes gives two digits for each of them: "my
// level/é" becomes "my20level2FC3A9".
std::string AssetBundle::bundleNameFor(std::string_view assetName) {
    static const char* hex = "0123456789ABCDEF";
    std::string out;
    // unsigned char matters: a byte above 127 could be negative as a plain char, and c >> 4 would
    // then index before hex.
    for (unsigned char c : assetName) {
        bool unreserved = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' ||
                          c == '.' || c == '_' || c == '~';
        if (unreserved) {
            out += static_cast<char>(c);
        } else {
            // "%XX" with the '%' dropped.
            out += hex[c >> 4];
            out += hex[c & 15];
        }
    }
    return out;
}

// A kind without a row gives the bare name, without the folder by which fromBytes tells the kinds
// apart.
std::string AssetBundle::entryName(AssetKind kind, std::string_view assetName) {
    for (auto& [k, folder] : kKindFolders)
        if (k == kind) return std::string(folder) + std::string(assetName);
    return std::string(assetName);
}

// Unpacks the whole bundle or returns null. The zip source reads from bytes in place, so they must
// stay unchanged during the call; afterwards they are no longer needed, since the entries have
// been unpacked into strings.
std::shared_ptr<AssetBundle> AssetBundle::fromBytes(std::span<const uint8_t> bytes, std::string source,
                                                    std::string* err) {
    auto fail = [&](const std::string& why) -> std::shared_ptr<AssetBundle> {
        if (err) *err = source + ": " + why;
        return nullptr;
    };
    if (bytes.empty()) return fail("empty file, not an asset bundle");
    zip_error_t ze;
    zip_error_init(&ze);
    zip_source_t* src = zip_source_buffer_create(bytes.data(), bytes.size(), 0, &ze);
    if (!src) return fail(zipMessage(&ze));
    // ZIP_CHECKCONS asks libzip for its stricter consistency checks, so a malformed archive tends
    // to fail here rather than at one of its entries.
    zip_t* opened = zip_open_from_source(src, ZIP_RDONLY | ZIP_CHECKCONS, &ze);
    if (!opened) {
        // A failed open leaves the source with the caller; after a successful one the archive owns
        // it.
        zip_source_free(src);
        return fail("not an asset bundle (" + zipMessage(&ze) + ")");
    }
    zip_error_fini(&ze);
    // Freed however the reading ends (also by an exception); discarding the archive frees src.
    std::unique_ptr<zip_t, decltype(&zip_discard)> za(opened, zip_discard);

    // First every entry's name, kind and claimed size, so that a bundle claiming more than it
    // may hold is refused before anything is unpacked.
    struct Planned {
        zip_uint64_t index;
        std::string name, assetName;
        AssetKind kind;
        zip_uint64_t size;
    };
    std::vector<Planned> plan;
    zip_uint64_t total = 0;
    const zip_int64_t n = zip_get_num_entries(za.get(), 0);
    for (zip_int64_t i = 0; i < n; ++i) {
        const auto index = static_cast<zip_uint64_t>(i);
        const char* rawName = zip_get_name(za.get(), index, ZIP_FL_ENC_GUESS);
        if (!rawName) return fail("entry " + std::to_string(i) + " has no name");
        std::string name = rawName;
        if (!name.empty() && name.back() == '/') continue;  // a folder entry
        std::optional<AssetKind> kind;
        std::string assetName;
        for (auto& [k, folder] : kKindFolders) {
            if (name.starts_with(folder) && name.size() > folder.size()) {
                kind = k;
                assetName = name.substr(folder.size());
            }
        }
        if (!kind) return fail("entry \"" + name + "\" is of no known kind");
        zip_stat_t st;
        zip_stat_init(&st);
        // The call can succeed without knowing the size, which is why the valid bit is tested as
        // well.
        if (zip_stat_index(za.get(), index, 0, &st) != 0 || !(st.valid & ZIP_STAT_SIZE))
            return fail("entry \"" + name + "\": " + zip_strerror(za.get()));
        // The header's size is a claim: never allocate by it. The reading below checks it.
        if (st.size > kMaxEntryBytes)
            return fail("entry \"" + name + "\": its header claims " + std::to_string(st.size) +
                        " bytes, more than the " + std::to_string(kMaxEntryBytes) + " an entry may hold");
        // The entry limit above bounds each step and the sum is tested after each one, so total
        // passes kMaxBundleBytes by one entry at most before the refusal.
        total += st.size;
        if (total > kMaxBundleBytes)
            return fail("its entries claim more than the " + std::to_string(kMaxBundleBytes) +
                        " bytes a bundle may unpack to (" + std::to_string(total) + " by entry \"" + name + "\")");
        plan.push_back({index, std::move(name), std::move(assetName), *kind, st.size});
    }

    std::shared_ptr<AssetBundle> b(new AssetBundle());
    b->source_ = source;
    // Running out of memory while unpacking is reported like a bad file. An early return or the
    // exception frees the open entry, the archive and the half-filled bundle.
    try {
        for (Planned& e : plan) {
            // Read in bounded chunks to the end of the entry, where the library checks the size
            // and checksum it was given.
            std::unique_ptr<zip_file_t, decltype(&zip_fclose)> f(zip_fopen_index(za.get(), e.index, 0), zip_fclose);
            if (!f) return fail("entry \"" + e.name + "\": " + zip_strerror(za.get()));
            std::string data;
            char chunk[64 * 1024];
            for (;;) {
                const zip_int64_t got = zip_fread(f.get(), chunk, sizeof chunk);
                if (got < 0) return fail("entry \"" + e.name + "\": " + zip_file_strerror(f.get()));
                if (got == 0) break;
                // Tested before the append, so data never grows past the size that passed the
                // limits above, whatever the compressed stream yields.
                if (data.size() + static_cast<size_t>(got) > e.size)
                    return fail("entry \"" + e.name + "\": holds more than the " + std::to_string(e.size) +
                                " bytes its header claims");
                data.append(chunk, static_cast<size_t>(got));
            }
            if (data.size() != e.size)
                return fail("entry \"" + e.name + "\": holds " + std::to_string(data.size()) + " of the " +
                            std::to_string(e.size) + " bytes its header claims");
            b->entries_.push_back({e.kind, std::move(e.assetName), std::move(data)});
        }
    } catch (const std::bad_alloc&) {
        return fail("not enough memory to unpack it");
    }
    // Listed once complete, so a bundle that failed halfway never shows up in findScene or
    // loadedCount.
    liveBundles().push_back(b.get());
    return b;
}

std::optional<std::vector<uint8_t>> AssetBundle::readFile(const std::filesystem::path& path, const std::string& source,
                                                          std::string* err) {
    auto fail = [&](const std::string& why) -> std::optional<std::vector<uint8_t>> {
        if (err) *err = source + ": " + why;
        return std::nullopt;
    };
    // O_NONBLOCK: opening a pipe without a writer (or a device) returns at once instead of
    // waiting; fstat then says what was opened, and only a regular file is read.
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return fail(std::string("cannot open it: ") + std::strerror(errno));
    // Closes the descriptor on each return below, and also if allocating the buffer throws.
    struct Closer {
        int fd;
        ~Closer() { ::close(fd); }
    } closer{fd};
    struct stat st {};
    if (::fstat(fd, &st) != 0) return fail(std::string("cannot read it: ") + std::strerror(errno));
    if (!S_ISREG(st.st_mode)) {
        const char* what = S_ISDIR(st.st_mode)                          ? "a folder"
                           : S_ISFIFO(st.st_mode)                       ? "a pipe"
                           : S_ISCHR(st.st_mode) || S_ISBLK(st.st_mode) ? "a device"
                                                                        : "not a regular file";
        return fail(std::string(what) + ", not an asset bundle file");
    }
    // Tested before the buffer is allocated, as its size comes straight from the file.
    if (static_cast<uint64_t>(st.st_size) > kMaxBundleBytes)
        return fail("the file holds " + std::to_string(st.st_size) + " bytes, more than the " +
                    std::to_string(kMaxBundleBytes) + " a bundle may");
    // An empty file gives an empty vector here, not an error; fromBytes is what refuses it.
    std::vector<uint8_t> bytes(static_cast<size_t>(st.st_size));
    size_t have = 0;
    // read may deliver less than asked for, so it goes on from have. The size was taken once by
    // fstat: what is appended to the file meanwhile is not read.
    while (have < bytes.size()) {
        const ssize_t got = ::read(fd, bytes.data() + have, bytes.size() - have);
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) return fail(std::string("cannot read it: ") + std::strerror(errno));
        if (got == 0) break;  // cut short while being read: the archive check says what is missing
        have += static_cast<size_t>(got);
    }
    bytes.resize(have);
    return bytes;
}

// Builds the archive in memory: zip_close writes it into src, which is then read back. Names go in
// as they are, so they need their folder prefix already (see entryName). With ZIP_FL_OVERWRITE a
// repeated name keeps the data given last.
std::optional<std::vector<uint8_t>> AssetBundle::pack(const std::vector<std::pair<std::string, std::string>>& entries,
                                                      std::string* err) {
    auto fail = [&](const std::string& why) -> std::optional<std::vector<uint8_t>> {
        if (err) *err = why;
        return std::nullopt;
    };
    zip_error_t ze;
    zip_error_init(&ze);
    zip_source_t* src = zip_source_buffer_create(nullptr, 0, 0, &ze);
    if (!src) return fail(zipMessage(&ze));
    zip_t* za = zip_open_from_source(src, ZIP_TRUNCATE, &ze);
    if (!za) {
        zip_source_free(src);
        return fail(zipMessage(&ze));
    }
    // This second reference is ours. The archive gives up its own in zip_close or zip_discard, so
    // each exit from here on has to free src as well.
    zip_source_keep(src);  // read the archive back after zip_close
    zip_error_fini(&ze);
    for (auto& [name, data] : entries) {
        // Copied by libzip (freep 0 means the buffer must outlive zip_close: it does).
        zip_source_t* s = zip_source_buffer(za, data.data(), data.size(), 0);
        zip_int64_t index = s ? zip_file_add(za, name.c_str(), s, ZIP_FL_ENC_UTF_8 | ZIP_FL_OVERWRITE) : -1;
        // A fixed entry time, so the same assets always pack to the same bytes.
        if (index >= 0) zip_file_set_mtime(za, static_cast<zip_uint64_t>(index), 315532800, 0);
        if (index < 0) {
            std::string why = "entry \"" + name + "\": " + zip_strerror(za);
            // libzip takes over s only when zip_file_add succeeds.
            if (s) zip_source_free(s);
            zip_discard(za);
            zip_source_free(src);
            return fail(why);
        }
    }
    // The archive is written here, not while entries are added. If that fails it stays open and
    // has to be discarded.
    if (zip_close(za) != 0) {
        std::string why = zip_strerror(za);
        zip_discard(za);
        zip_source_free(src);
        return fail(why);
    }
    std::vector<uint8_t> out;
    if (zip_source_open(src) == 0) {
        zip_source_seek(src, 0, SEEK_END);
        zip_int64_t size = zip_source_tell(src);
        zip_source_seek(src, 0, SEEK_SET);
        if (size > 0) {
            out.resize(static_cast<size_t>(size));
            // A short read empties out, so the failures in this block all end at the one test
            // below.
            if (zip_source_read(src, out.data(), out.size()) != size) out.clear();
        }
        zip_source_close(src);
    }
    zip_source_free(src);
    if (out.empty()) return fail("the archive could not be read back");
    return out;
}

// Erasing finds nothing after unload, or for a bundle that fromBytes gave up before listing it.
AssetBundle::~AssetBundle() { std::erase(liveBundles(), this); }

std::vector<std::pair<AssetKind, std::string>> AssetBundle::assets() const {
    std::vector<std::pair<AssetKind, std::string>> v;
    for (auto& e : entries_) v.emplace_back(e.kind, e.name);
    return v;
}

// One name may exist under several kinds. Without a kind the lowest AssetKind value wins, so the
// order of the enumerators decides; within a kind the strict < keeps the first entry. The result
// points into entries_ and is dead once unload clears them.
const AssetBundle::Entry* AssetBundle::find(std::string_view name, std::optional<AssetKind> kind) const {
    const Entry* best = nullptr;
    for (auto& e : entries_) {
        if (e.name != name || (kind && e.kind != *kind)) continue;
        if (!best || static_cast<int>(e.kind) < static_cast<int>(best->kind)) best = &e;
    }
    return best;
}

bool AssetBundle::contains(std::string_view name, std::optional<AssetKind> kind) const {
    return find(name, kind) != nullptr;
}

// Each call makes a new asset object, so two loads of one name do not share one. Null after
// unload, for an unknown name and for a template whose text is unusable.
std::shared_ptr<BundleAsset> AssetBundle::loadAsset(std::string_view name, std::optional<AssetKind> kind) {
    if (unloaded_) return nullptr;
    const Entry* e = find(name, kind);
    if (!e) return nullptr;
    std::shared_ptr<BundleAsset> a;
    switch (e->kind) {
        case AssetKind::Template: {
            auto t = std::make_shared<TemplateAsset>();
            t->templ_ = Resources::templateFromText(e->name, e->data, source_);  // logs a bad one
            if (!t->templ_) return nullptr;
            a = t;
            break;
        }
        case AssetKind::Scene: a = std::make_shared<SceneAsset>(); break;
        case AssetKind::Text: a = std::make_shared<TextAsset>(); break;
        case AssetKind::Binary: a = std::make_shared<BinaryAsset>(); break;
    }
    a->name_ = e->name;
    a->bundle_ = source_;
    a->kind_ = e->kind;
    a->data_ = e->data;
    // Dropping expired entries before each addition keeps repeated loading from growing the list.
    // It holds weak pointers, so the bundle does not keep its assets alive.
    std::erase_if(loadedAssets_, [](const std::weak_ptr<BundleAsset>& w) { return w.expired(); });
    loadedAssets_.push_back(a);
    return a;
}

// Nothing is looked up yet, so an unknown name shows only as a null asset() later. The request
// holds the bundle weakly and gets null if it is gone by then.
std::shared_ptr<AssetBundleRequest> AssetBundle::loadAssetAsync(std::string_view name, std::optional<AssetKind> kind) {
    auto r = std::make_shared<AssetBundleRequest>();
    r->bundle_ = weak_from_this();
    r->name_ = std::string(name);
    r->kind_ = kind;
    r->startFrame_ = currentFrame();
    return r;
}

// A request made in frame 10 is done from frame 11 on.
bool AssetBundleRequest::isDone() const { return currentFrame() > startFrame_; }

// The load itself happens here, in the first call after the request is done. Its result is kept,
// null included, so later calls return the same object and do not try again.
std::shared_ptr<BundleAsset> AssetBundleRequest::asset() const {
    if (!isDone()) return nullptr;
    if (!fetched_) {
        fetched_ = true;
        if (auto b = bundle_.lock()) asset_ = b->loadAsset(name_, kind_);
    }
    return asset_;
}

// A second call does nothing, whatever its argument: after unload(false), unload(true) releases no
// assets.
void AssetBundle::unload(bool unloadLoadedObjects) {
    if (unloaded_) return;
    unloaded_ = true;
    entries_.clear();
    // clear() alone would keep the vector's capacity.
    entries_.shrink_to_fit();
    std::erase(liveBundles(), this);
    if (unloadLoadedObjects)
        for (auto& w : loadedAssets_)
            if (auto a = w.lock()) a->release();
    loadedAssets_.clear();
}

size_t AssetBundle::loadedCount() { return liveBundles().size(); }

// Searches from the newest bundle back: if two hold a scene "Main", the one loaded last wins. The
// strings returned are copies and outlive the bundle.
std::optional<std::pair<std::string, std::string>> AssetBundle::findScene(const std::string& name) {
    auto& v = liveBundles();
    for (auto it = v.rbegin(); it != v.rend(); ++it)
        if (const Entry* e = (*it)->find(name, AssetKind::Scene)) return std::make_pair(e->data, (*it)->source_);
    return std::nullopt;
}

}  // namespace dt
