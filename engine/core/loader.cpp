#include "engine/core/loader.h"

#include <optional>
#include <set>

#include "engine/core/engine.h"
#include "engine/core/fields.h"
#include "engine/core/game_object.h"
#include "engine/core/layers.h"
#include "engine/core/log.h"
#include "engine/core/resources.h"
#include "engine/core/scene.h"

namespace dt {

namespace detail {

bool readFloats(const json& j, float* out, int minN, int maxN, std::string& err) {
    if (!j.is_array() || static_cast<int>(j.size()) < minN || static_cast<int>(j.size()) > maxN) {
        err = minN == maxN
                  ? "expected an array of " + std::to_string(minN) + " numbers"
                  : "expected an array of " + std::to_string(minN) + " to " + std::to_string(maxN) + " numbers";
        return false;
    }
    for (size_t i = 0; i < j.size(); ++i) {
        if (!j[i].is_number()) {
            err = "expected numbers in the array";
            return false;
        }
        out[i] = j[i].get<float>();
    }
    return true;
}

bool parseHexColor(const std::string& s, Color& out) {
    if (s.size() != 7 && s.size() != 9) return false;
    if (s[0] != '#') return false;
    unsigned v[4] = {0, 0, 0, 255};
    for (size_t i = 0; i < (s.size() - 1) / 2; ++i) {
        unsigned x = 0;
        for (int k = 0; k < 2; ++k) {
            char c = s[1 + i * 2 + k];
            x <<= 4;
            if (c >= '0' && c <= '9')
                x |= c - '0';
            else if (c >= 'a' && c <= 'f')
                x |= c - 'a' + 10;
            else if (c >= 'A' && c <= 'F')
                x |= c - 'A' + 10;
            else
                return false;
        }
        v[i] = x;
    }
    auto unit = [](unsigned byte) { return static_cast<float>(byte) / 255.0f; };
    out = {unit(v[0]), unit(v[1]), unit(v[2]), unit(v[3])};
    return true;
}

bool refId(const json& j, std::string& id, std::string& err) {
    if (!j.is_object() || !j.contains("ref") || !j["ref"].is_string()) {
        err = "expected a reference {\"ref\": \"<id>\"}";
        return false;
    }
    id = j["ref"].get<std::string>();
    return true;
}

std::string objectPath(const GameObject* o) {
    std::string p = o->name();
    for (const GameObject* g = o->parent(); g; g = g->parent()) p = g->name() + "/" + p;
    return p;
}

}  // namespace detail

bool LoadContext::resolve(std::string& err) {
    for (auto& [key, f] : fixups_) {
        std::string why;
        if (!f(*this, why)) {
            err = key + ": " + why;
            return false;
        }
    }
    fixups_.clear();
    return true;
}

// Builds one object; GameObject's constructor is private, so this lives in SceneBuilder's file
// through a friend-accessible factory.
class SceneBuilderAccess {
public:
    static std::unique_ptr<GameObject> make(const std::string& name) {
        std::unique_ptr<GameObject> g(new GameObject(name));
        g->loading_ = true;
        g->activeCached_ = false;
        return g;
    }
    static void addChild(GameObject& parent, std::unique_ptr<GameObject> child) {
        child->parent_ = &parent;
        parent.children_.push_back(std::move(child));
    }
    static void addComponent(GameObject& g, std::unique_ptr<Component> c, bool enabled) {
        c->owner_ = &g;
        c->enabled_ = enabled;
        g.components_.push_back(std::move(c));
        ++GameObject::componentSetVersion_;
    }
    static void finishLoading(GameObject& g, Scene* s) {
        g.loading_ = false;
        g.scene_ = s;
        for (auto& c : g.components_) Engine::current().registerComponent(c.get());
        for (auto& ch : g.children_) finishLoading(*ch, s);
    }
    static void place(std::unique_ptr<GameObject> g, Scene& s, GameObject* parent, std::vector<GameObject*>* placed) {
        GameObject* raw = g.get();
        if (parent) {
            raw->parent_ = parent;
            parent->children_.push_back(std::move(g));
            finishLoading(*raw, parent->scene_);
        } else {
            s.roots_.push_back(std::move(g));
            finishLoading(*raw, &s);
        }
        raw->refreshActive();
        if (placed) placed->push_back(raw);
    }
    static void activate(GameObject& g) { g.activateTree(); }
    static void setActiveSelf(GameObject& g, bool on) { g.activeSelf_ = on; }  // while loading: inactive anyway
};

namespace {

const std::set<std::string> kObjectKeys = {"name",     "id",    "tag",        "layer",    "active",   "position",
                                           "rotation", "scale", "components", "children", "template", "comment"};
const std::set<std::string> kComponentKeys = {"type", "id", "enabled", "fields", "comment"};
constexpr int kMaxTemplateDepth = 16;

struct Builder {
    LoadContext& ctx;
    std::string err;
    int templateUses = 0;

    bool fail(const std::string& key, const std::string& why) {
        err = key + ": " + why;
        return false;
    }

    // Collects the ids declared in a description and its children.
    static void collectIds(const json& j, std::set<std::string>& ids) {
        if (!j.is_object()) return;
        if (j.contains("id") && j["id"].is_string()) ids.insert(j["id"].get<std::string>());
        if (j.contains("components") && j["components"].is_array())
            for (auto& c : j["components"])
                if (c.is_object() && c.contains("id") && c["id"].is_string()) ids.insert(c["id"].get<std::string>());
        if (j.contains("children") && j["children"].is_array())
            for (auto& ch : j["children"]) collectIds(ch, ids);
    }
    static void renameIds(json& j, const std::set<std::string>& ids, const std::string& prefix) {
        if (j.is_object()) {
            for (auto it = j.begin(); it != j.end(); ++it) {
                if ((it.key() == "id" || it.key() == "ref") && it->is_string() && ids.count(it->get<std::string>()))
                    *it = prefix + it->get<std::string>();
                else
                    renameIds(*it, ids, prefix);
            }
        } else if (j.is_array()) {
            for (auto& e : j) renameIds(e, ids, prefix);
        }
    }

    static void replaceRefs(json& j, const std::string& from, const std::string& to) {
        if (j.is_object()) {
            for (auto it = j.begin(); it != j.end(); ++it) {
                if (it.key() == "ref" && it->is_string() && it->get<std::string>() == from)
                    *it = to;
                else
                    replaceRefs(*it, from, to);
            }
        } else if (j.is_array()) {
            for (auto& e : j) replaceRefs(e, from, to);
        }
    }

    bool expandTemplate(const json& inst, const std::string& key, json& out, int depth) {
        if (depth > kMaxTemplateDepth) return fail(key, "templates nested too deeply (a template that uses itself?)");
        if (!inst["template"].is_string()) return fail(key + ".template", "expected a template path string");
        std::string path = inst["template"].get<std::string>();
        auto t = Resources::loadTemplate(path);
        if (!t) return fail(key + ".template", "no usable template \"" + path + "\"");
        json base = t->root;
        if (base.contains("template")) {
            json inner;
            if (!expandTemplate(base, key + "<" + path + ">", inner, depth + 1)) return false;
            base = std::move(inner);
        }
        std::set<std::string> ids;
        collectIds(base, ids);
        renameIds(base, ids, "#" + std::to_string(++templateUses) + "/");
        // An id given at the use replaces the template root's own: references inside the
        // template to its root follow it.
        if (inst.contains("id") && inst["id"].is_string() && base.contains("id") && base["id"].is_string())
            replaceRefs(base, base["id"].get<std::string>(), inst["id"].get<std::string>());
        for (auto it = inst.begin(); it != inst.end(); ++it) {
            const std::string& k = it.key();
            if (k == "template") continue;
            if (k == "children") {
                if (!it->is_array()) return fail(key + ".children", "expected an array");
                for (auto& ch : *it) base["children"].push_back(ch);
            } else if (k == "components") {
                if (!it->is_array()) return fail(key + ".components", "expected an array");
                for (auto& c : *it) {
                    if (!c.is_object() || !c.contains("type")) {
                        base["components"].push_back(c);
                        continue;
                    }
                    json* target = nullptr;
                    if (base.contains("components"))
                        for (auto& bc : base["components"])
                            if (bc.is_object() && bc.value("type", "") == c["type"]) {
                                target = &bc;
                                break;
                            }
                    if (!target) {
                        base["components"].push_back(c);
                        continue;
                    }
                    for (auto f = c.begin(); f != c.end(); ++f) {
                        if (f.key() == "fields" && f->is_object() && (*target)["fields"].is_object())
                            for (auto ff = f->begin(); ff != f->end(); ++ff) (*target)["fields"][ff.key()] = *ff;
                        else
                            (*target)[f.key()] = *f;
                    }
                }
            } else {
                base[k] = *it;
            }
        }
        out = std::move(base);
        return true;
    }

    // The optional members of an object or component description: `out` is set when j has the
    // member and left alone when it has not; false (failed) when the member is of another kind.
    bool readString(const json& j, const std::string& key, const char* member, std::optional<std::string>& out) {
        if (!j.contains(member)) return true;
        if (!j[member].is_string()) return fail(key + "." + member, "expected a string");
        out = j[member].get<std::string>();
        return true;
    }
    bool readFlag(const json& j, const std::string& key, const char* member, std::optional<bool>& out) {
        if (!j.contains(member)) return true;
        if (!j[member].is_boolean()) return fail(key + "." + member, "expected true or false");
        out = j[member].get<bool>();
        return true;
    }
    // "id": a string that no object or component of this load declared before.
    bool readId(const json& j, const std::string& key, std::optional<std::string>& out) {
        if (!readString(j, key, "id", out)) return false;
        if (out && ctx.hasId(*out)) return fail(key + ".id", "id \"" + *out + "\" used twice");
        return true;
    }

    bool readTransform(const json& j, const std::string& key, Transform& t) {
        float f[3] = {0, 0, 0};
        std::string why;
        if (j.contains("position")) {
            if (!detail::readFloats(j["position"], f, 2, 3, why)) return fail(key + ".position", why);
            t.setLocalPosition({f[0], f[1], f[2]});
        }
        if (j.contains("rotation")) {
            const json& r = j["rotation"];
            if (r.is_number()) {
                t.setLocalEulerAngles({0, 0, r.get<float>()});
            } else {
                f[0] = f[1] = f[2] = 0;
                if (!detail::readFloats(r, f, 3, 3, why))
                    return fail(key + ".rotation", "expected a z angle or [x, y, z]");
                t.setLocalEulerAngles({f[0], f[1], f[2]});
            }
        }
        if (j.contains("scale")) {
            const json& s = j["scale"];
            if (s.is_number()) {
                float v = s.get<float>();
                t.setLocalScale({v, v, 1});
            } else {
                f[0] = f[1] = 0;
                f[2] = 1;
                if (!detail::readFloats(s, f, 2, 3, why)) return fail(key + ".scale", why);
                t.setLocalScale({f[0], f[1], f[2]});
            }
        }
        return true;
    }

    std::unique_ptr<GameObject> object(const json& jin, const std::string& key, int depth);
};

}  // namespace

std::unique_ptr<GameObject> Builder::object(const json& jin, const std::string& key, int depth) {
    if (!jin.is_object()) {
        fail(key, "expected an object description");
        return nullptr;
    }
    json expanded;
    const json* jp = &jin;
    if (jin.contains("template")) {
        if (!expandTemplate(jin, key, expanded, depth)) return nullptr;
        jp = &expanded;
    }
    const json& j = *jp;
    for (auto it = j.begin(); it != j.end(); ++it)
        if (!kObjectKeys.count(it.key())) {
            fail(key + "." + it.key(), "unknown key");
            return nullptr;
        }
    std::optional<std::string> name, tag, id;
    if (!readString(j, key, "name", name)) return nullptr;
    auto g = SceneBuilderAccess::make(name.value_or("GameObject"));
    if (!readString(j, key, "tag", tag)) return nullptr;
    if (tag) g->setTag(*tag);
    if (j.contains("layer")) {
        const json& l = j["layer"];
        int layer = -1;
        if (l.is_string())
            layer = Layers::index(l.get<std::string>());
        else if (l.is_number_integer())
            layer = l.get<int>();
        if (layer < 0 || layer > 31) {
            fail(key + ".layer", "unknown layer " + l.dump());
            return nullptr;
        }
        g->setLayer(layer);
    }
    std::optional<bool> active;
    if (!readFlag(j, key, "active", active)) return nullptr;
    if (active) SceneBuilderAccess::setActiveSelf(*g, *active);
    if (!readTransform(j, key, g->transform())) return nullptr;
    if (!readId(j, key, id)) return nullptr;
    if (id) ctx.declareObject(*id, g.get());
    if (j.contains("components")) {
        const json& cs = j["components"];
        if (!cs.is_array()) {
            fail(key + ".components", "expected an array");
            return nullptr;
        }
        for (size_t i = 0; i < cs.size(); ++i) {
            std::string ckey = key + ".components[" + std::to_string(i) + "]";
            const json& c = cs[i];
            if (!c.is_object() || !c.contains("type") || !c["type"].is_string()) {
                fail(ckey, "expected {\"type\": \"<component type>\", ...}");
                return nullptr;
            }
            for (auto it = c.begin(); it != c.end(); ++it)
                if (!kComponentKeys.count(it.key())) {
                    fail(ckey + "." + it.key(), "unknown key");
                    return nullptr;
                }
            std::string typeName = c["type"].get<std::string>();
            const ComponentType* type = ComponentRegistry::find(typeName);
            if (!type || !type->creatable()) {
                fail(ckey + ".type", "unknown component type \"" + typeName + "\"");
                return nullptr;
            }
            std::unique_ptr<Component> comp = type->create();
            Component* raw = comp.get();
            std::optional<bool> enabled;
            if (!readFlag(c, ckey, "enabled", enabled)) return nullptr;
            SceneBuilderAccess::addComponent(*g, std::move(comp), enabled.value_or(true));
            std::optional<std::string> cid;
            if (!readId(c, ckey, cid)) return nullptr;
            if (cid) ctx.declareComponent(*cid, raw);
            if (c.contains("fields")) {
                const json& fs = c["fields"];
                if (!fs.is_object()) {
                    fail(ckey + ".fields", "expected an object");
                    return nullptr;
                }
                for (auto it = fs.begin(); it != fs.end(); ++it) {
                    std::string fkey = ckey + ".fields." + it.key();
                    const FieldInfo* f = type->findField(it.key());
                    if (!f) {
                        fail(fkey, "no field of that name on " + typeName);
                        return nullptr;
                    }
                    std::string why;
                    ctx.keyPath = fkey;
                    if (!f->read(*raw, *it, ctx, why)) {
                        fail(fkey, why);
                        return nullptr;
                    }
                }
            }
        }
    }
    if (j.contains("children")) {
        const json& ch = j["children"];
        if (!ch.is_array()) {
            fail(key + ".children", "expected an array");
            return nullptr;
        }
        for (size_t i = 0; i < ch.size(); ++i) {
            auto child = object(ch[i], key + ".children[" + std::to_string(i) + "]", depth);
            if (!child) return nullptr;
            SceneBuilderAccess::addChild(*g, std::move(child));
        }
    }
    return g;
}

bool SceneBuilder::build(const json& objects, LoadContext& ctx, std::vector<std::unique_ptr<GameObject>>& out,
                         std::string& err) {
    Builder b{ctx, {}};
    if (!objects.is_array()) {
        err = "objects: expected an array";
        return false;
    }
    std::vector<std::unique_ptr<GameObject>> built;
    for (size_t i = 0; i < objects.size(); ++i) {
        auto g = b.object(objects[i], "objects[" + std::to_string(i) + "]", 0);
        if (!g) {
            err = b.err;
            return false;  // built objects are freed here; none was awake
        }
        built.push_back(std::move(g));
    }
    if (!ctx.resolve(err)) return false;
    for (auto& g : built) out.push_back(std::move(g));
    return true;
}

void SceneBuilder::activate(std::vector<std::unique_ptr<GameObject>> objects, Scene& scene, GameObject* parent,
                            std::vector<GameObject*>* placed) {
    std::vector<Weak<GameObject>> roots;
    for (auto& g : objects) {
        roots.emplace_back(g.get());
        std::vector<GameObject*> one;
        SceneBuilderAccess::place(std::move(g), scene, parent, placed);
    }
    for (auto& w : roots)
        if (GameObject* g = w.get()) SceneBuilderAccess::activate(*g);
}

// --- dumps ------------------------------------------------------------------------------------

namespace {
json dumpObject(const GameObject& g) {
    json o;
    o["path"] = detail::objectPath(&g);
    o["name"] = g.name();
    o["tag"] = g.tag();
    const std::string& ln = Layers::name(g.layer());
    o["layer"] = ln.empty() ? json(g.layer()) : json(ln);
    o["active"] = g.activeSelf();
    o["activeInHierarchy"] = g.activeInHierarchy();
    Vec3 p = g.transform().position();
    o["position"] = json::array({p.x, p.y, p.z});
    o["rotation"] = g.transform().eulerAngles().z;
    Vec3 s = g.transform().localScale();
    o["scale"] = json::array({s.x, s.y, s.z});
    json comps = json::array();
    for (auto& c : g.components()) {
        json cj;
        cj["type"] = c->componentType().name();
        cj["enabled"] = c->enabled();
        json fields = json::object();
        for (const FieldInfo* f : c->componentType().allFields()) {
            json v;
            f->write(*c, v);
            fields[f->name] = v;
        }
        cj["fields"] = fields;
        comps.push_back(cj);
    }
    o["components"] = comps;
    json kids = json::array();
    for (auto& ch : g.children()) kids.push_back(dumpObject(*ch));
    o["children"] = kids;
    return o;
}
}  // namespace

json dumpScenes() {
    json out;
    out["scenes"] = json::array();
    for (Scene* s : Engine::current().scenes().scenes()) {
        json sj;
        sj["name"] = s->name();
        sj["objects"] = json::array();
        for (auto& r : s->roots()) sj["objects"].push_back(dumpObject(*r));
        out["scenes"].push_back(sj);
    }
    return out;
}

}  // namespace dt
