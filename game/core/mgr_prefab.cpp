/*
 * Turns template names into objects, sprites or bare templates, and removes objects together with
 * the assets they held. Each loading method asks fromBundle() for the source: the resource branch
 * finishes inside the call, while the bundle branch hands a continuation to fetchFromBundle(),
 * which goes to BundleSource when that is set and otherwise to a routine on this component. Object
 * and sprite requests end in the same helpers on both branches, instantiateAt() and giveSprite().
 * Delayed destruction runs on the tool manager instead, and the number lock is wired up by
 * messages.
 */
#include "game/core/mgr_prefab.h"

#include "engine/core/asset_bundle.h"
#include "engine/core/engine.h"
#include "engine/core/game_object.h"
#include "engine/core/log.h"
#include "engine/core/resources.h"
#include "engine/core/routine.h"
#include "engine/core/scene.h"
#include "engine/core/type_builder.h"
#include "engine/render/texture.h"
#include "engine/ui/widgets.h"
#include "game/core/app.h"
#include "game/core/mgr_bundle.h"
#include "game/core/mgr_resource.h"
#include "game/core/mgr_tool.h"

DT_DEFINE_COMPONENT(MgrPrefab)

namespace {
const char* const kNumLock = "Lock/NumLockView";

dt::GameObject* instantiateAt(const dt::Template& t, dt::GameObject* parent, dt::Vec3 position) {
    dt::GameObject* g = dt::instantiate(t);
    if (!g) return nullptr;
    if (parent) {
        // Parenting comes first, because a local position has its meaning only relative to the
        // parent. The world rotation and scale survive the move; the position is then replaced.
        g->setParent(parent, true);
        g->transform().setLocalPosition(position);
    } else {
        g->transform().setPosition(position);
    }
    return g;
}

// Without a resource manager the path is built here in the same way, prefix plus name, and goes
// straight to the engine. A root outside the prefix table gives null.
std::shared_ptr<const dt::Template> resourceTemplate(const std::string& path, ResourceRoot root) {
    if (MgrResource* res = App::GetMgrResource()) return res->Load<const dt::Template>(path, root);
    auto prefix = ResourcePrefix(root);
    return prefix ? dt::Resources::loadTemplate(*prefix + path) : nullptr;
}

// The "sprite" value of the first sprite renderer described by a template's root object,
// following the root's own "template" base; nullptr when there is no sprite renderer.
const nlohmann::json* spriteRendererValue(const nlohmann::json& object, bool& hasRenderer, int depth = 0) {
    // Static because its address is returned: it stands for a renderer that has no sprite value,
    // and must outlive the call.
    static const nlohmann::json kNull;
    if (auto it = object.find("components"); it != object.end() && it->is_array()) {
        for (auto& c : *it) {
            if (!c.is_object() || c.value("type", "") != "SpriteRenderer") continue;
            hasRenderer = true;
            auto f = c.find("fields");
            if (f != c.end() && f->is_object() && f->contains("sprite")) return &(*f)["sprite"];
            // Only the first sprite renderer counts. If it sets no sprite, the search goes on in
            // the base template, not in a second renderer.
            break;
        }
    }
    // The depth limit ends a chain of bases that leads back to itself. Depths 0 to 7 may each load
    // a base, so at most eight bases are followed.
    if (auto base = object.find("template"); base != object.end() && base->is_string() && depth < 8) {
        if (auto t = dt::Resources::loadTemplate(base->get<std::string>())) {
            bool baseHas = false;
            if (const nlohmann::json* v = spriteRendererValue(t->root, baseHas, depth + 1)) {
                hasRenderer = true;
                return v;
            }
            hasRenderer = hasRenderer || baseHas;
        }
    }
    // The two results differ for the caller: kNull is still passed to the sprite reader, while
    // nullptr makes giveSprite() return without a word.
    return hasRenderer ? &kNull : nullptr;
}

// Finds components by their registered type name: the scene's back-key handler lives in the
// menus and answers "AddView" by message.
std::vector<dt::Component*> componentsOfType(const char* typeName) {
    std::vector<dt::Component*> out;
    // The lookup by name spares this code the header of the component type. An unregistered name
    // gives an empty list.
    const dt::ComponentType* type = dt::ComponentRegistry::find(typeName);
    if (!type) return out;
    for (dt::Scene* s : dt::Engine::current().scenes().scenes())
        for (auto& r : s->roots())
            for (dt::Component* c : r->getComponentsInChildren<dt::Component>())
                if (c->componentType().isA(*type) && c->enabled()) out.push_back(c);
    return out;
}

void giveSprite(const dt::Template& t, const MgrPrefab::SpriteCallback& callback) {
    bool hasRenderer = false;
    const nlohmann::json* value = spriteRendererValue(t.root, hasRenderer);
    if (!value || !callback) return;
    std::shared_ptr<dt::Sprite> sprite;
    dt::LoadContext ctx(t.source);
    std::string err;
    // A value that cannot be read is logged and the callback is not run, so a caller waiting for a
    // sprite hears nothing.
    if (!dt::FieldCodec<std::shared_ptr<dt::Sprite>>::read(*value, sprite, ctx, err)) {
        dt::Log::error("MgrPrefab.LoadSprite: template \"" + t.path + "\": " + t.source + ": sprite: " + err);
        return;
    }
    callback(std::move(sprite));
}
}  // namespace

std::string MgrPrefab::BundleNameOf(const std::string& name) { return dt::AssetBundle::bundleNameFor(name); }

// An explicit source wins over the build setting. Auto without an application object falls to the
// resource folders.
bool MgrPrefab::fromBundle(LoadSource source) const {
    if (source == LoadSource::Bundle) return true;
    if (source == LoadSource::Resources) return false;
    App* app = App::GetInstance();
    return app && app->_AssetType == AssetType::Bundle;
}

void MgrPrefab::fetchFromBundle(const std::string& name, TemplateCallback done) {
    if (BundleSource) {
        // A replaced source takes over the whole request: the fallback to the resource folders
        // further down does not apply to it.
        BundleSource(*this, BundleNameOf(name), name, std::move(done));
        return;
    }
    MgrBundle* bundles = App::GetMgrBundle();
    if (!bundles) {
        dt::Log::warning("MgrPrefab: no asset-bundle manager for \"" + name + "\"; nothing loaded");
        return;
    }
    // The bundle leaves the cache once the template is taken; the template itself is shared.
    // A bundle that cannot be read gives way to the same template of the resource folders.
    auto shared = std::make_shared<TemplateCallback>(std::move(done));
    // Both handlers share one callback through the pointer, since done can be moved away only once
    // and either of them may need it.
    startRoutine(bundles->LoadAssetRoutineB<dt::TemplateAsset>(
        BundleNameOf(name), name,
        [shared](std::shared_ptr<dt::TemplateAsset> a) {
            if (a && a->templ()) (*shared)(a->templ());
        },
        true,
        [shared, name](const std::string& why) {
            // The reason from the bundle is logged as an error only if this fallback finds nothing
            // too; otherwise it is lowered to a warning and the request succeeds.
            auto t = resourceTemplate(name, ResourceRoot::PrefabRoot);
            if (!t) {
                dt::Log::error(why);
                return;
            }
            dt::Log::warning(why + "; the built-in template \"Prefabs/" + name + "\" is used instead");
            (*shared)(t);
        }));
}

void MgrPrefab::CreateFromTemplate(dt::GameObject* parent, const std::string& name, const ObjectCallback& callback,
                                   LoadSource source) {
    CreateFromTemplate(parent, name, dt::Vec3{0, 0, 0}, callback, source);
}

void MgrPrefab::CreateFromTemplate(const std::string& name, dt::Vec3 position, const ObjectCallback& callback,
                                   LoadSource source) {
    // The null parent is deliberate here, so hadParent is false later and a bundle template is not
    // dropped for want of a parent.
    CreateFromTemplate(nullptr, name, position, callback, source);
}

void MgrPrefab::CreateFromTemplate(dt::GameObject* parent, const std::string& name, dt::Vec3 position,
                                   const ObjectCallback& callback, LoadSource source) {
    if (!fromBundle(source)) {
        auto t = resourceTemplate(name, ResourceRoot::PrefabRoot);
        if (!t) {
            dt::Log::warning("MgrPrefab: no template \"Prefabs/" + name + "\"");
            return;
        }
        dt::GameObject* g = instantiateAt(*t, parent, position);
        if (g && callback) callback(g);
        return;
    }
    // The request waits for the bundle; its parent is held by handle only.
    dt::Weak<dt::GameObject> parentHandle(parent);
    // When the template arrives, an empty handle could mean either "no parent given" or "parent
    // destroyed". This flag tells them apart; without it an orphaned child would be created as a
    // root object.
    const bool hadParent = parent != nullptr;
    fetchFromBundle(name, [parentHandle, hadParent, name, position, callback](std::shared_ptr<const dt::Template> t) {
        if (!t) return;
        dt::GameObject* p = parentHandle.get();
        // A parent already marked for destruction can still be reached through its handle, so it
        // is tested separately.
        if (hadParent && (!p || p->destroyPending())) {
            dt::Log::warning("MgrPrefab: template \"" + name + "\" arrived after its parent was destroyed; dropped");
            return;
        }
        dt::GameObject* g = instantiateAt(*t, p, position);
        if (g && callback) callback(g);
    });
}

void MgrPrefab::LoadSprite(const std::string& name, const SpriteCallback& callback, LoadSource source) {
    if (!fromBundle(source)) {
        if (auto t = resourceTemplate(name, ResourceRoot::PrefabRoot)) giveSprite(*t, callback);
        return;
    }
    fetchFromBundle(name, [callback](std::shared_ptr<const dt::Template> t) {
        if (t) giveSprite(*t, callback);
    });
}

void MgrPrefab::LoadObject(const std::string& name, const TemplateCallback& callback, LoadSource source) {
    if (!fromBundle(source)) {
        auto t = resourceTemplate(name, ResourceRoot::PrefabRoot);
        if (callback) callback(std::move(t));
        return;
    }
    fetchFromBundle(name, [callback](std::shared_ptr<const dt::Template> t) {
        if (t && callback) callback(std::move(t));
    });
}

namespace {
// Waits `delay` seconds of game time (none for 0), destroys the object, and once it is really
// gone (deferred destruction happens at the very end of a frame) frees what no one uses any
// more, the assets the object held included.
dt::Routine destroyThenUnload(dt::Weak<dt::GameObject> target, float delay, bool immediate) {
    if (delay != 0) co_await dt::WaitSeconds{delay};
    if (immediate)
        dt::destroyImmediate(target.get());
    else
        dt::destroy(target.get());
    while (target.get()) co_await dt::NextFrame{};
    // Unloading any earlier would find the assets still held by the object's components, and the
    // caches would keep them.
    MgrResource::UnloadUnusedAssets();
}

void startDestroyThenUnload(dt::GameObject* object, float delay, bool immediate) {
    // On the tool manager, so that a scene change cancels a pending one.
    if (MgrTool* tool = App::GetMgrTool()) {
        tool->startRoutine(destroyThenUnload(dt::Weak<dt::GameObject>(object), delay, immediate));
    } else if (delay == 0) {
        // With no tool manager there is nothing to run the routine: an undelayed request only
        // destroys, without unloading, and a delayed one does nothing.
        if (immediate)
            dt::destroyImmediate(object);
        else
            dt::destroy(object);
    }
}
}  // namespace

void MgrPrefab::DestroyAndUnload(dt::GameObject* object, float delay) { startDestroyThenUnload(object, delay, false); }

void MgrPrefab::DestroyImmediateAndUnload(dt::GameObject* object, float delay) {
    startDestroyThenUnload(object, delay, true);
}

dt::GameObject* MgrPrefab::OpenOnce(dt::GameObject* root, const dt::Template& t) {
    if (!root) return nullptr;
    // Open copies are recognised by name alone: a template root named "Shop" matches a child named
    // "Shop(Clone)". A copy that is renamed or moved deeper than a direct child no longer counts
    // as open.
    const std::string name = t.root.value("name", std::string()) + "(Clone)";
    for (size_t i = 0; i < root->transform().childCount(); ++i) {
        dt::GameObject& child = root->transform().child(i)->gameObject();
        if (child.name() == name && !child.destroyPending()) {
            dt::Log::info("\"" + t.path + "\" is open already");
            return nullptr;
        }
    }
    return dt::addChild(root, t);
}

dt::GameObject* MgrPrefab::ShowNumLock(Action pass) { return ShowNumLock(std::move(pass), nullptr); }

dt::GameObject* MgrPrefab::ShowNumLock(Action pass, Action close) {
    // The path already names its folder, so Root adds no prefix. The lock comes from the resource
    // folders whatever the build's asset type is.
    auto t = resourceTemplate(kNumLock, ResourceRoot::Root);
    if (!t) return nullptr;
    std::vector<dt::UIRoot*> roots = dt::UIRoot::list();
    if (roots.empty()) {
        dt::Log::warning("scenes is no UI Root !");
        return nullptr;
    }
    dt::GameObject* root = nullptr;
    for (dt::UIRoot* r : roots)
        if (r->gameObject()->name() == "UI Root") {
            root = r->gameObject();
            break;
        }
    if (!root) {
        dt::Log::warning("sences is UIRoot name is not UI Root !");
        return nullptr;
    }
    dt::GameObject* popup = OpenOnce(root, *t);
    // When a lock is already open, the new pass and close are discarded and the open one keeps its
    // own actions.
    if (!popup) return nullptr;
    popup->sendMessage("SetLockActions", NumLockActions{std::move(pass), std::move(close)});
    for (dt::Component* q : componentsOfType("QuitApp"))
        if (q->gameObject()->scene() == root->scene()) {
            q->gameObject()->sendMessage("AddView", popup);
            break;
        }
    return popup;
}
