/*
 * Maps a root folder and a name to an engine asset. fullPath() joins the two through
 * ResourcePrefix(), each typed Load passes the result to one engine loader, and the untyped Load
 * picks among the typed ones by root or, under Root, by the file it finds. The manager stores no
 * assets itself, so their lifetime rests with the shared pointers and the engine caches.
 */
#include "game/core/mgr_resource.h"

#include "engine/audio/audio.h"
#include "engine/core/files.h"
#include "engine/core/log.h"
#include "engine/core/resources.h"
#include "engine/core/type_builder.h"
#include "engine/render/texture.h"

DT_DEFINE_COMPONENT(MgrResource)

std::optional<std::string> ResourcePrefix(ResourceRoot root) {
    switch (root) {
        // An empty prefix is a valid answer, so callers must test the optional itself and not the
        // string.
        case ResourceRoot::Root: return std::string();
        case ResourceRoot::JsonRoot: return std::string("Jsons/");
        case ResourceRoot::PrefabRoot: return std::string("Prefabs/");
        case ResourceRoot::AnimationRoot: return std::string("Animations/");
        case ResourceRoot::TextureRoot: return std::string("Textures/");
        case ResourceRoot::AudioRoot: return std::string("Audios/");
    }
    return std::nullopt;
}

namespace {
const std::vector<std::string> kClipExts = {".wav", ".ogg"};
const std::vector<std::string> kPictureExts = {".png", ".jpg", ".jpeg", ".svg"};

std::optional<std::string> fullPath(const std::string& path, ResourceRoot root) {
    auto prefix = ResourcePrefix(root);
    if (!prefix) return std::nullopt;
    // The slash comes from the prefix: TextureRoot with "ui/box" gives "Textures/ui/box".
    return *prefix + path;
}

// True when the JSON file at this resource path is an object template ({"object": {...}}).
bool isTemplateFile(const std::string& full) {
    auto file = dt::Resources::findResource(full, {".json"});
    if (!file) return false;
    auto text = dt::Files::readText(*file);
    if (!text) return false;
    // With exceptions switched off, malformed JSON gives a discarded value, for which is_object()
    // is false. Such a file then counts as no template instead of throwing.
    auto doc = nlohmann::json::parse(*text, nullptr, false);
    return doc.is_object() && doc.contains("object");
}
}  // namespace

template <>
std::shared_ptr<const dt::Template> MgrResource::Load<const dt::Template>(const std::string& path,
                                                                          ResourceRoot root) const {
    auto full = fullPath(path, root);
    return full ? dt::Resources::loadTemplate(*full) : nullptr;
}

template <>
std::shared_ptr<dt::AudioClip> MgrResource::Load<dt::AudioClip>(const std::string& path, ResourceRoot root) const {
    auto full = fullPath(path, root);
    return full ? dt::AudioClips::load(*full) : nullptr;
}

template <>
std::shared_ptr<dt::Texture> MgrResource::Load<dt::Texture>(const std::string& path, ResourceRoot root) const {
    auto full = fullPath(path, root);
    return full ? dt::Textures::load(*full) : nullptr;
}

template <>
std::shared_ptr<dt::Sprite> MgrResource::Load<dt::Sprite>(const std::string& path, ResourceRoot root) const {
    auto full = fullPath(path, root);
    return full ? dt::Sprites::load(*full) : nullptr;
}

template <>
std::shared_ptr<const TextAsset> MgrResource::Load<const TextAsset>(const std::string& path, ResourceRoot root) const {
    auto full = fullPath(path, root);
    if (!full) return nullptr;
    auto text = dt::Resources::loadText(*full);
    if (!text) return nullptr;
    // The stored path includes the prefix. Each call builds a new TextAsset, so two loads of one
    // name do not share a pointer.
    return std::make_shared<const TextAsset>(TextAsset{*full, std::move(*text)});
}

Asset MgrResource::Load(const std::string& path, ResourceRoot root) const {
    auto full = fullPath(path, root);
    if (!full) return {};
    // Turns a null pointer into std::monostate. Otherwise the variant would hold a null of some
    // kind and look like a found asset.
    auto some = [](auto p) -> Asset {
        if (p) return p;
        return {};
    };
    switch (root) {
        case ResourceRoot::PrefabRoot: return some(Load<const dt::Template>(path, root));
        case ResourceRoot::AudioRoot: return some(Load<dt::AudioClip>(path, root));
        case ResourceRoot::TextureRoot: return some(Load<dt::Texture>(path, root));
        case ResourceRoot::JsonRoot:
        case ResourceRoot::AnimationRoot: return some(Load<const TextAsset>(path, root));
        case ResourceRoot::Root: break;
    }
    // Templates are tested first because they are JSON files too and would otherwise load as text.
    // Clips come before pictures, so a name with both an .ogg and a .png gives the clip.
    if (isTemplateFile(*full)) return some(Load<const dt::Template>(path, root));
    if (dt::Resources::findResource(*full, kClipExts)) return some(Load<dt::AudioClip>(path, root));
    if (dt::Resources::findResource(*full, kPictureExts)) return some(Load<dt::Texture>(path, root));
    return some(Load<const TextAsset>(path, root));
}

std::optional<std::string> MgrResource::LoadJsonText(const std::string& name) const {
    auto text = Load<const TextAsset>(name, ResourceRoot::JsonRoot);
    // The text is not parsed here: malformed JSON is returned as it stands.
    if (!text || text->text.empty()) {
        dt::Log::warning("this is jsons is null !");
        return std::nullopt;
    }
    return text->text;
}

void MgrResource::UnloadUnusedAssets() {
    // Each cache frees only what its shared pointers say nobody else holds: live sources,
    // renderers and callers keep theirs.
    dt::Resources::unloadUnused();
    dt::AudioClips::unloadUnused();
    dt::Textures::unloadUnused();
}
