// Asset bundles: named assets packed into one zip archive, decoded from bytes (a file read or a
// web reply) and unloaded as a whole.
//
// Archive layout: one entry per asset, "<kind>/<asset name>", where kind is one of
//   template/  an object template in the template-file format ({ "object": { ... } })
//   scene/     a scene file ({ "objects": [ ... ] })
//   text/      any text
//   binary/    any bytes (sounds, pictures)
// The asset name is kept as written ("Food/Apple", "e_1"). Bundle files are named after the
// asset they carry: bundleNameFor(asset name) + kExtension.
//
// Ownership: an AssetBundle is shared (std::shared_ptr). Assets loaded from it are shared too and
// outlive the bundle, unless the bundle is unloaded with unloadLoadedObjects, which empties every
// asset loaded from it (they then read as unloaded()). While a bundle is loaded (made and not yet
// unloaded) the scene manager finds the scenes it holds by name before the scene files.
// Main thread only.
#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "engine/core/routine.h"

namespace dt {

struct Template;

enum class AssetKind { Template, Scene, Text, Binary };

// One asset taken out of a bundle.
class BundleAsset {
public:
    virtual ~BundleAsset() = default;
    const std::string& name() const { return name_; }
    AssetKind kind() const { return kind_; }
    // The bundle it came from (for logs).
    const std::string& bundle() const { return bundle_; }
    // True once its bundle was unloaded with its loaded objects: the contents are gone.
    bool unloaded() const { return unloaded_; }
    // Text of text, scene and template assets; the bytes of binary ones. Empty once unloaded.
    const std::string& data() const { return data_; }

protected:
    friend class AssetBundle;
    virtual void release() {
        data_.clear();
        data_.shrink_to_fit();
        unloaded_ = true;
    }
    std::string name_, bundle_, data_;
    AssetKind kind_ = AssetKind::Binary;
    bool unloaded_ = false;
};

// An object template out of a bundle.
class TemplateAsset : public BundleAsset {
public:
    static constexpr AssetKind kKind = AssetKind::Template;
    // The parsed template; null once unloaded.
    const std::shared_ptr<const Template>& templ() const { return templ_; }

protected:
    friend class AssetBundle;
    void release() override {
        templ_.reset();
        BundleAsset::release();
    }
    std::shared_ptr<const Template> templ_;
};

class SceneAsset : public BundleAsset {
public:
    static constexpr AssetKind kKind = AssetKind::Scene;
};
class TextAsset : public BundleAsset {
public:
    static constexpr AssetKind kKind = AssetKind::Text;
};
class BinaryAsset : public BundleAsset {
public:
    static constexpr AssetKind kKind = AssetKind::Binary;
};

// A background load of one asset; done on a later frame than it was started.
class AssetBundleRequest : public AsyncOperation {
public:
    bool isDone() const override;
    // The asset, or null when the bundle has none of that name and kind (valid once done).
    std::shared_ptr<BundleAsset> asset() const;

private:
    friend class AssetBundle;
    std::weak_ptr<class AssetBundle> bundle_;
    std::string name_;
    std::optional<AssetKind> kind_;
    uint64_t startFrame_ = 0;
    mutable bool fetched_ = false;
    mutable std::shared_ptr<BundleAsset> asset_;
};

class AssetBundle : public std::enable_shared_from_this<AssetBundle> {
public:
    static constexpr std::string_view kExtension = ".dtbundle";

    // The bundle file name (without extension) of an asset: the asset name percent-encoded
    // like Web::escape (everything but A-Z a-z 0-9 - . _ ~, upper-case hex digits), with every
    // '%' then removed. "Food/Apple" -> "Food2FApple".
    static std::string bundleNameFor(std::string_view assetName);

    // What one bundle may hold: its entries unpack to at most this many bytes in all (each
    // entry within that), and a bundle file is at most this large. Scenes and templates are
    // tens of KB; a bundle that claims more is refused before anything is unpacked.
    static constexpr size_t kMaxBundleBytes = 64u << 20;

    // Decodes an archive. Null with err set ("<source>: <why>") when the bytes are no bundle.
    static std::shared_ptr<AssetBundle> fromBytes(std::span<const uint8_t> bytes, std::string source,
                                                  std::string* err = nullptr);
    // The bytes of a bundle file. Only a regular file of at most kMaxBundleBytes is read: it is
    // opened without blocking, so a pipe or a device never stalls the game, and checked to be a
    // regular file before a byte of it is read. nullopt with err set ("<source>: <why>").
    static std::optional<std::vector<uint8_t>> readFile(const std::filesystem::path& path, const std::string& source,
                                                        std::string* err = nullptr);

    // Builds the archive bytes of a bundle from (entry name, data) pairs, entry names as in
    // the layout above. nullopt with err set when the archive cannot be made.
    static std::optional<std::vector<uint8_t>> pack(const std::vector<std::pair<std::string, std::string>>& entries,
                                                    std::string* err = nullptr);
    static std::string entryName(AssetKind kind, std::string_view assetName);

    ~AssetBundle();
    AssetBundle(const AssetBundle&) = delete;
    AssetBundle& operator=(const AssetBundle&) = delete;

    const std::string& source() const { return source_; }
    bool loaded() const { return !unloaded_; }
    // (kind, asset name) of every asset held.
    std::vector<std::pair<AssetKind, std::string>> assets() const;
    bool contains(std::string_view name, std::optional<AssetKind> kind = std::nullopt) const;

    // Loads an asset at once. Without a kind, the first asset of that name in the order
    // template, scene, text, binary. Null when there is none (a template that does not parse
    // is logged once and gives null too) or the bundle is unloaded.
    std::shared_ptr<BundleAsset> loadAsset(std::string_view name, std::optional<AssetKind> kind = std::nullopt);
    template <class T> std::shared_ptr<T> loadAsset(std::string_view name) {
        if constexpr (requires { T::kKind; })
            return std::static_pointer_cast<T>(loadAsset(name, T::kKind));
        else
            return loadAsset(name);
    }
    // The same in the background: the request is done on the next frame.
    std::shared_ptr<AssetBundleRequest> loadAssetAsync(std::string_view name,
                                                       std::optional<AssetKind> kind = std::nullopt);

    // Frees the archive. With unloadLoadedObjects, every asset loaded from the bundle is emptied
    // as well; without, they stay as they are with whoever holds them. A second call does
    // nothing.
    void unload(bool unloadLoadedObjects);

    // Bundles made and not yet unloaded (in the order made).
    static size_t loadedCount();
    // The text of a scene held by a loaded bundle (the most recent one first), with the
    // bundle's source, for the scene manager.
    static std::optional<std::pair<std::string, std::string>> findScene(const std::string& name);

private:
    AssetBundle() = default;
    struct Entry {
        AssetKind kind;
        std::string name;
        std::string data;
    };
    const Entry* find(std::string_view name, std::optional<AssetKind> kind) const;

    std::string source_;
    std::vector<Entry> entries_;
    std::vector<std::weak_ptr<BundleAsset>> loadedAssets_;
    bool unloaded_ = false;
};

}  // namespace dt
