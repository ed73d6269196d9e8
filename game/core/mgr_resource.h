// Loads assets by name from the resource folders.
// A component of the application object (or a child of it), reached through App.
//
// Every load puts the prefix of a ResourceRoot in front of the name and looks the result up
// under Resources/ of the asset roots. Assets are shared through the engine's caches
// (templates, clips, textures and sprites, each held by std::shared_ptr): whoever keeps the
// pointer keeps the asset, and UnloadUnusedAssets() frees every cached asset that only the
// caches still hold. Main thread only.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <variant>

#include "engine/core/component.h"
#include "engine/core/fields.h"

namespace dt {
struct Template;
class AudioClip;
class Texture;
class Sprite;
}  // namespace dt

// The root folder of a resource load: the prefix put in front of the name.
enum class ResourceRoot { Root = 0, JsonRoot = 1, PrefabRoot = 2, AnimationRoot = 3, TextureRoot = 4, AudioRoot = 5 };

// The prefix of a root ("" for Root, "Jsons/" for JsonRoot, ...), or nullopt for a number
// outside the table.
std::optional<std::string> ResourcePrefix(ResourceRoot root);

// A text file of the resource folders (JSON data, animation descriptions).
struct TextAsset {
    std::string path;  // resource path, e.g. "Jsons/levels"
    std::string text;
};

// Whatever a resource path names: nothing, a template, a clip, a texture or a text.
using Asset = std::variant<std::monostate, std::shared_ptr<const dt::Template>, std::shared_ptr<dt::AudioClip>,
                           std::shared_ptr<dt::Texture>, std::shared_ptr<const TextAsset>>;

class MgrResource : public dt::Component {
    DT_COMPONENT(MgrResource, dt::Component)
public:
    static void describe(dt::TypeBuilder<MgrResource>&) {}

    // The asset at prefix + path, or std::monostate when there is none or the root is outside
    // the table. The kind follows the root (Prefabs/: template, Audios/: clip, Textures/:
    // texture, Jsons/ and Animations/: text); under Root the file found decides (a template
    // file, a clip, a picture, else text).
    Asset Load(const std::string& path, ResourceRoot root) const;

    // The same, loaded as one kind of asset: T is const dt::Template, dt::AudioClip,
    // dt::Texture, dt::Sprite or const TextAsset. Null when nothing of that kind is there.
    template <class T> std::shared_ptr<T> Load(const std::string& path, ResourceRoot root) const;

    // The text of "Jsons/" + name, or nullopt when it is missing or empty (logged as
    // "this is jsons is null !").
    std::optional<std::string> LoadJsonText(const std::string& name) const;

    // Frees every cached template, clip, texture and sprite that nothing outside the caches
    // holds. Run at every scene change and after destroying a large object tree.
    static void UnloadUnusedAssets();
};

template <>
std::shared_ptr<const dt::Template> MgrResource::Load<const dt::Template>(const std::string&, ResourceRoot) const;
template <> std::shared_ptr<dt::AudioClip> MgrResource::Load<dt::AudioClip>(const std::string&, ResourceRoot) const;
template <> std::shared_ptr<dt::Texture> MgrResource::Load<dt::Texture>(const std::string&, ResourceRoot) const;
template <> std::shared_ptr<dt::Sprite> MgrResource::Load<dt::Sprite>(const std::string&, ResourceRoot) const;
template <> std::shared_ptr<const TextAsset> MgrResource::Load<const TextAsset>(const std::string&, ResourceRoot) const;
