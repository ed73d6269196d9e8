// Builds objects from templates by name, destroys with clean-up, opens the number lock.
// A component of the application object (or a child of it), reached through App.
//
// Templates come from the resource folders ("Prefabs/<name>") or from asset bundles, by the
// caller's LoadSource or, for Auto, by the build's App._AssetType. With the resource folders
// every callback runs before the call returns; with bundles the call returns at once and the
// callback runs when the template has arrived (possibly on a later frame, or never when the
// bundle lacks it). A bundle that cannot be read (missing, damaged, no regular file) gives way
// to the same template of the resource folders, with one log line naming the bundle. A request keeps its parent by
// handle: a template that arrives after its parent was destroyed (the scene was left) creates nothing. Main thread
// only.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "engine/core/component.h"
#include "engine/core/fields.h"
#include "engine/core/math.h"

namespace dt {
struct Template;
class Sprite;
class GameObject;
}  // namespace dt

// Where MgrPrefab takes a template from.
enum class LoadSource { Auto = 0, Resources = 1, Bundle = 2 };

// The actions a number-lock popup runs: pass after a right answer, close when dismissed (either
// may be empty). Handed to the popup by the message "SetLockActions".
struct NumLockActions {
    std::function<void()> pass;
    std::function<void()> close;
};

class MgrPrefab : public dt::Component {
    DT_COMPONENT(MgrPrefab, dt::Component)
public:
    using ObjectCallback = std::function<void(dt::GameObject*)>;
    using SpriteCallback = std::function<void(std::shared_ptr<dt::Sprite>)>;
    using TemplateCallback = std::function<void(std::shared_ptr<const dt::Template>)>;
    using Action = std::function<void()>;

    static void describe(dt::TypeBuilder<MgrPrefab>&) {}

    // Creates an object from the template `name`. With a parent it becomes the parent's child
    // (keeping its world pose at that moment) at local `position`; without one it is a root of
    // the active scene at world `position`. The callback (may be empty) receives the object.
    // A missing template creates nothing and calls nothing.
    void CreateFromTemplate(dt::GameObject* parent, const std::string& name, const ObjectCallback& callback,
                            LoadSource source = LoadSource::Auto);
    void CreateFromTemplate(dt::GameObject* parent, const std::string& name, dt::Vec3 position,
                            const ObjectCallback& callback, LoadSource source = LoadSource::Auto);
    void CreateFromTemplate(const std::string& name, dt::Vec3 position, const ObjectCallback& callback,
                            LoadSource source = LoadSource::Auto);

    // The sprite of the template's sprite renderer, read from the template itself: no object is
    // made, so no creation step of the template runs. Nothing is called when the template has
    // no sprite renderer.
    void LoadSprite(const std::string& name, const SpriteCallback& callback, LoadSource source = LoadSource::Auto);
    // The template itself (null when missing with the resource folders; never called when a
    // bundle lacks it).
    void LoadObject(const std::string& name, const TemplateCallback& callback, LoadSource source = LoadSource::Auto);

    // A pop-up made from template `t` as a child of `root` (the UI toolkit's add-child), unless
    // one made from it is already open there: then nothing is made and null returned, so a
    // second request (a repeated tap, the submit key on the button that opened it) never stacks
    // a second page, view or lock on the first. One that is being destroyed does not count.
    static dt::GameObject* OpenOnce(dt::GameObject* root, const dt::Template& t);

    // Destroys the object (at the end of the frame), then frees the assets no longer in use once
    // the destruction has taken effect. A delay above 0 waits that many seconds of game time
    // first; a scene change before then cancels everything.
    void DestroyAndUnload(dt::GameObject* object, float delay);
    // The same with immediate destruction.
    void DestroyImmediateAndUnload(dt::GameObject* object, float delay);

    // Opens the number lock "Lock/NumLockView" under the first UI root named "UI Root" (the UI
    // toolkit's add-child), hands it the actions (message "SetLockActions" with NumLockActions)
    // and registers it with the back-key handler of that root's scene (message "AddView" with the
    // popup, to the first QuitApp found). The popup, or null: logged when the scenes have no UI
    // root or none of that name, silent when the template is missing.
    dt::GameObject* ShowNumLock(Action pass);
    dt::GameObject* ShowNumLock(Action pass, Action close);

    // The asset bundle that holds the asset `name`: the name URL-escaped, every '%' removed.
    static std::string BundleNameOf(const std::string& name);

    // Fetches the template `asset` of `bundle` and hands it to `done`, now or on a later frame;
    // `done` is never called when the bundle or the asset is missing. Tests may replace it;
    // by default the asset-bundle manager serves it.
    using BundleTemplateSource = std::function<void(MgrPrefab& self, const std::string& bundle,
                                                    const std::string& asset, TemplateCallback done)>;
    BundleTemplateSource BundleSource;

private:
    bool fromBundle(LoadSource source) const;
    void fetchFromBundle(const std::string& name, TemplateCallback done);
};
