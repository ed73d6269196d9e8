/*
 * Turns JSON descriptions of scenes and templates into trees of GameObjects, and dumps the loaded
 * scenes as JSON. checkNesting walks a raw document, Builder expands templates and makes objects
 * that stay inactive, LoadContext::resolve runs the fixups collected on the way, and
 * SceneBuilder::activate puts the results into a scene before it activates them. The LoadContext
 * carries the declared ids and the fixups through a load. Errors travel up as false or null with a
 * message that names the key; a value out of range can cost just its own top-level object instead
 * of the load.
 */
#include "engine/core/loader.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <optional>
#include <set>
#include <sstream>

#include "engine/core/engine.h"
#include "engine/core/fields.h"
#include "engine/core/game_object.h"
#include "engine/core/layers.h"
#include "engine/core/log.h"
#include "engine/core/resources.h"
#include "engine/core/scene.h"

namespace dt {

namespace detail {

// Writes as many values as j holds, so a caller that accepts fewer than maxN sets the defaults in
// out beforehand: [2, 3] read as 2 to 3 numbers leaves out[2] as it was. out needs room for maxN
// floats and may be partly overwritten after a failure.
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

// "#FF8000" gives the bytes 255, 128, 0 and so the color 1, about 0.502, 0 with alpha 1. out is
// written on success only.
bool parseHexColor(const std::string& s, Color& out) {
    if (s.size() != 7 && s.size() != 9) return false;
    if (s[0] != '#') return false;
    unsigned v[4] = {0, 0, 0, 255};
    // (7 - 1) / 2 = 3 pairs of digits, or (9 - 1) / 2 = 4 with alpha; without the fourth, v[3]
    // keeps its 255.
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

// Checks the shape alone: whether the id exists is left to the caller, and further members beside
// "ref" are accepted.
bool refId(const json& j, std::string& id, std::string& err) {
    if (!j.is_object() || !j.contains("ref") || !j["ref"].is_string()) {
        err = "expected a reference {\"ref\": \"<id>\"}";
        return false;
    }
    id = j["ref"].get<std::string>();
    return true;
}

// Goes up from the object and puts each parent in front, as in "Level/Enemies/Bat". Names need not
// be unique, so two objects can share a path.
std::string objectPath(const GameObject* o) {
    std::string p = o->name();
    for (const GameObject* g = o->parent(); g; g = g->parent()) p = g->name() + "/" + p;
    return p;
}

}  // namespace detail

// Runs after the objects are built, so a reference may point to something declared later in the
// document. It stops at the first failure with the list uncleared; the callers here give up the
// load then.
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

// Takes back what the context gained since m. An id is erased from both maps because declared_
// does not tell objects from components. The fixups have to go because the object they were
// recorded for is already freed when resolve runs. ids adds those of the description that the
// builder had not reached when it failed.
void LoadContext::leaveOut(Mark m, const std::vector<std::string>& ids) {
    for (size_t i = m.ids; i < declared_.size(); ++i) {
        objects_.erase(declared_[i]);
        components_.erase(declared_[i]);
        leftOut_.insert(declared_[i]);
    }
    declared_.resize(m.ids);
    fixups_.erase(fixups_.begin() + static_cast<std::ptrdiff_t>(m.fixups), fixups_.end());
    // An id an earlier object declared stays that object's.
    for (const std::string& id : ids)
        if (!hasId(id)) leftOut_.insert(id);
}

// Walks depth first with a stack of iterators. The document itself is level one, and a container
// that would be level kMaxNesting + 1 is refused; plain values do not count as a level.
bool SceneBuilder::checkNesting(const json& doc, std::string& err) {
    // Without recursion: the point is to refuse what would overflow the stack of the recursive
    // code after this (copies, the builder). The key named is the file's top-level entry.
    struct Frame {
        const json* j;
        json::const_iterator it;
        size_t index = 0;
    };
    std::vector<Frame> stack;
    std::string top, topName;
    if (doc.is_structured()) stack.push_back({&doc, doc.cbegin()});
    while (!stack.empty()) {
        Frame& f = stack.back();
        if (f.it == f.j->cend()) {
            stack.pop_back();
            continue;
        }
        const json& child = *f.it;
        // "objects[3]" for a scene, "object" for a template.
        const std::string seg = f.j->is_object() ? f.it.key() : "[" + std::to_string(f.index) + "]";
        // Keeps the entry for the message: in {"objects": [a, b]} it is "objects" at first and
        // "objects[1]" from b on. Deeper levels leave it alone.
        if (stack.size() == 1) topName = top = seg;
        if (stack.size() == 2 && f.j->is_array()) top = topName + seg;
        // Has to come before the push below: push_back may move the frames and leave f dangling,
        // and the frame must stand at its next child when the walk returns to it.
        ++f.it;
        ++f.index;
        if (!child.is_structured()) continue;
        if (stack.size() >= kMaxNesting) {
            err = top + ": nested more than " + std::to_string(kMaxNesting) + " levels deep";
            return false;
        }
        stack.push_back({&child, child.cbegin()});
    }
    return true;
}

// Builds one object; GameObject's constructor is private, so this lives in SceneBuilder's file
// through a friend-accessible factory.
class SceneBuilderAccess {
public:
    // The object stays marked as loading and inactive until place runs finishLoading and
    // refreshActive on it.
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
    // Does not register the component with the engine. finishLoading does that for the whole tree
    // once the load has succeeded, so a failed load leaves no pointer to a freed component there.
    static void addComponent(GameObject& g, std::unique_ptr<Component> c, bool enabled) {
        c->owner_ = &g;
        c->enabled_ = enabled;
        g.components_.push_back(std::move(c));
        ++GameObject::componentSetVersion_;
    }
    // Registers an object's components before those of its children, in the order they were added.
    // For what Builder made, the recursion is at most kMaxObjectDepth calls deep.
    static void finishLoading(GameObject& g, Scene* s) {
        g.loading_ = false;
        g.scene_ = s;
        for (auto& c : g.components_) Engine::current().registerComponent(c.get());
        for (auto& ch : g.children_) finishLoading(*ch, s);
    }
    // With a parent, the object joins the parent's scene and s is not used. raw is taken first
    // because g is moved away; it stays valid, as only the ownership moves.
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

// A key outside these sets fails the load, so a misspelt one is not silently ignored. "comment" is
// accepted and never read. A new member needs its name here as well as the code in
// Builder::object.
const std::set<std::string> kObjectKeys = {"name",     "id",    "tag",        "layer",    "active",   "position",
                                           "rotation", "scale", "components", "children", "template", "comment"};
const std::set<std::string> kComponentKeys = {"type", "id", "enabled", "fields", "comment"};
// A template's own base ("template" on its root), its base's base, and so on.
constexpr int kMaxTemplateDepth = 16;
// Objects inside objects, counting children and the children templates bring.
constexpr int kMaxObjectDepth = 64;

// A key path shortened for a log line: deep nesting makes one of hundreds of characters.
std::string shortKey(const std::string& key) {
    // Up to 105 characters stay as they are; a longer key becomes 40 + 3 + 60 = 103, which keeps
    // the entry at its start and the member at its end.
    constexpr size_t kHead = 40, kTail = 60;
    if (key.size() <= kHead + kTail + 5) return key;
    return key.substr(0, kHead) + "..." + key.substr(key.size() - kTail);
}

// Uses the stream's six significant digits: 1000000 reads 1e+06, where std::to_string would give
// 1000000.000000.
std::string numberText(double d) {
    std::ostringstream s;
    s << d;
    return s.str();
}

// The first number in j (at any depth) beyond [-max, max] (or not finite), if any.
std::optional<double> numberBeyond(const json& j, double max) {
    // is_number_integer is true for unsigned numbers too.
    if (j.is_number_float() || j.is_number_integer()) {
        const double d = j.get<double>();
        // Written as a negated <= so that NaN, for which the comparison is false, counts as
        // beyond.
        if (!(std::fabs(d) <= max)) return d;
        return std::nullopt;
    }
    if (j.is_structured())
        for (const json& e : j)
            if (auto d = numberBeyond(e, max)) return d;
    return std::nullopt;
}

// A template whose contents are being built, for the cycle check.
struct OpenTemplate {
    std::string path, source;
};

// One Builder serves a whole build call. After fail() the functions return at once, up through the
// recursion, so err keeps the message of the first failure. templateUses runs on from one
// top-level entry to the next, which keeps the id prefixes of any two template uses apart.
struct Builder {
    LoadContext& ctx;
    std::string err;
    int templateUses = 0;
    bool refused = false;                 // err is a value out of range: only its object goes
    std::vector<OpenTemplate> enclosing;  // templates whose contents are being built, outermost first

    bool fail(const std::string& key, const std::string& why) {
        err = shortKey(key) + ": " + why;
        return false;
    }
    // A value beyond what the engine (or a library behind it) can hold.
    bool checkRange(const json& v, const std::string& key, double max) {
        // Holds even a caller without a limit of its own to the largest float: readTransform
        // passes HUGE_VAL for rotations, which becomes about 3.4e38, so 1e39 is refused before it
        // is converted to float.
        const double limit = std::min(max, static_cast<double>(std::numeric_limits<float>::max()));
        if (auto d = numberBeyond(v, limit)) {
            // Set nowhere else. By it build tells a value out of range, which may cost one entry,
            // from a malformed description, which fails the load.
            refused = true;
            return fail(key, numberText(*d) + " is beyond ±" + numberText(limit) + ", the most this value may be");
        }
        return true;
    }

    // Collects the ids declared in a description and its children.
    static void collectIds(const json& j, std::set<std::string>& ids) {
        // Looks just where ids are declared, so an "id" inside a component's fields is not
        // collected. Members of the wrong kind are passed over without a message; object() reports
        // them when it builds the description.
        if (!j.is_object()) return;
        if (j.contains("id") && j["id"].is_string()) ids.insert(j["id"].get<std::string>());
        if (j.contains("components") && j["components"].is_array())
            for (auto& c : j["components"])
                if (c.is_object() && c.contains("id") && c["id"].is_string()) ids.insert(c["id"].get<std::string>());
        if (j.contains("children") && j["children"].is_array())
            for (auto& ch : j["children"]) collectIds(ch, ids);
    }
    // Keeps two uses of one template apart: in the third use "gun" becomes "#3/gun", in
    // declarations and references alike. Strings that are not in ids stay, so a reference to
    // something outside the template keeps its target. The walk covers the fields too, since
    // references sit there at any depth.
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

    // Changes references alone; the root's own "id" is overwritten when expandTemplate copies the
    // members of the use.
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

    // A template (path) used where `chain` (the templates of this use so far) and `enclosing`
    // are being built closes a cycle; the message names the way round and the file that closes it.
    bool cycleAt(const std::string& key, const std::string& path, const std::vector<OpenTemplate>& chain) {
        // Say template a has a child that uses b, and b a child that uses a. When that inner child
        // is expanded, a and b are open, a is found first, and the message reads "a > b > a" with
        // the source of b, whose child closes the circle.
        std::vector<const OpenTemplate*> open;
        for (auto& o : enclosing) open.push_back(&o);
        for (auto& o : chain) open.push_back(&o);
        auto first = std::find_if(open.begin(), open.end(), [&](const OpenTemplate* o) { return o->path == path; });
        if (first == open.end()) return false;
        std::string way;
        for (auto it = first; it != open.end(); ++it) way += (*it)->path + " > ";
        fail(key + ".template",
             "template \"" + path + "\" holds itself (" + way + path + ", in " + open.back()->source + ")");
        return true;
    }

    // Expands a use of a template into `out`. `chain` receives the templates it took, the used
    // one first, then its bases; `fromTemplate` how many of out's children came from them (the
    // use's own follow).
    bool expandTemplate(const json& inst, const std::string& key, json& out, std::vector<OpenTemplate>& chain,
                        size_t& fromTemplate) {
        // chain grows by one for each base: sixteen templates pass and the seventeenth is refused,
        // which also bounds this recursion.
        if (static_cast<int>(chain.size()) >= kMaxTemplateDepth)
            return fail(key, "templates based on templates more than " + std::to_string(kMaxTemplateDepth) + " deep");
        if (!inst["template"].is_string()) return fail(key + ".template", "expected a template path string");
        std::string path = inst["template"].get<std::string>();
        if (cycleAt(key, path, chain)) return false;
        auto t = Resources::loadTemplate(path);
        if (!t) return fail(key + ".template", "no usable template \"" + path + "\"");
        // Added before the base is expanded, so that a base leading back to path is found by
        // cycleAt.
        chain.push_back({path, t->source});
        // A copy, because everything below rewrites it while t->root has to stay as it was loaded.
        json base = t->root;
        if (base.contains("template")) {
            json inner;
            size_t ignored = 0;
            // The base is expanded completely first, so its ids come back with a prefix and get
            // another one here: "gun" from the base is "#1/gun" and then "#2/#1/gun".
            if (!expandTemplate(base, key + "<" + path + ">", inner, chain, ignored)) return false;
            base = std::move(inner);
        }
        // Counted before the children of the use are appended behind these; object() tells the two
        // groups apart by index and relies on that order.
        fromTemplate = base.contains("children") && base["children"].is_array() ? base["children"].size() : 0;
        std::set<std::string> ids;
        collectIds(base, ids);
        // Done before the members of the use are merged in, so the ids that the use brings keep
        // their names.
        renameIds(base, ids, "#" + std::to_string(++templateUses) + "/");
        // An id given at the use replaces the template root's own: references inside the
        // template to its root follow it.
        if (inst.contains("id") && inst["id"].is_string() && base.contains("id") && base["id"].is_string())
            replaceRefs(base, base["id"].get<std::string>(), inst["id"].get<std::string>());
        // The use wins over the template: a plain member such as "position" replaces the
        // template's as a whole, children are appended, and components are merged by type.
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
                        // Passed on as it is, for object() to refuse with the key of the
                        // component.
                        base["components"].push_back(c);
                        continue;
                    }
                    // The first component of that type is taken, even one appended earlier in this
                    // loop, so two entries of a new type in one use end up merged into one
                    // component.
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
                        // Fields merge one by one: {"speed": 2, "hp": 10} in the template and
                        // {"speed": 5} in the use give speed 5 and hp 10. Other members, such as
                        // "enabled", replace the template's, and so does "fields" when the
                        // template has none.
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
        // A check only: the caller declares the id once it has the object or component to go with
        // it.
        if (out && ctx.hasId(*out)) return fail(key + ".id", "id \"" + *out + "\" used twice");
        return true;
    }

    bool readTransform(const json& j, const std::string& key, Transform& t) {
        float f[3] = {0, 0, 0};
        std::string why;
        // The ranges are tested before the shapes, so an array that is wrong in both ways counts
        // as out of range and may cost just its top-level object.
        if (j.contains("position") && !checkRange(j["position"], key + ".position", kMaxCoordinate)) return false;
        if (j.contains("scale") && !checkRange(j["scale"], key + ".scale", kMaxScale)) return false;
        if (j.contains("rotation") && !checkRange(j["rotation"], key + ".rotation", HUGE_VAL)) return false;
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
                // The three reads share f, so the defaults are set again: a scale of two numbers
                // gets z = 1, where a position of two gets z = 0.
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

// Builds an object and, by recursion, its children, or returns null with err set. Nothing is
// registered with the engine yet, so freeing the half-built tree is enough on that side; the ids
// and fixups it left in ctx are for build to take back with leaveOut. The top-level object has
// depth 0, so depths 0 to 63 pass.
std::unique_ptr<GameObject> Builder::object(const json& jin, const std::string& key, int depth) {
    if (!jin.is_object()) {
        fail(key, "expected an object description");
        return nullptr;
    }
    if (depth >= kMaxObjectDepth) {
        fail(key, "objects nested more than " + std::to_string(kMaxObjectDepth) + " deep");
        return nullptr;
    }
    json expanded;
    const json* jp = &jin;
    std::vector<OpenTemplate> chain;  // the templates this object is made of
    size_t fromTemplate = 0;
    if (jin.contains("template")) {
        if (!expandTemplate(jin, key, expanded, chain, fromTemplate)) return nullptr;
        jp = &expanded;
    }
    const json& j = *jp;
    // Runs on the expanded description, so an unknown key that came from a template is refused
    // too.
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
        // Stays -1 for a value that is neither a string nor an integer, so that true, an unknown
        // name and 32 all end in the one message below.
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
    // Declared before the components and children are read, so that one of them with the same id
    // fails in readId.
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
            // A registered type that cannot be created gets the same message as an unknown one.
            if (!type || !type->creatable()) {
                fail(ckey + ".type", "unknown component type \"" + typeName + "\"");
                return nullptr;
            }
            std::unique_ptr<Component> comp = type->create();
            Component* raw = comp.get();
            std::optional<bool> enabled;
            if (!readFlag(c, ckey, "enabled", enabled)) return nullptr;
            // The object takes the component before its fields are read, so a failure below frees
            // it with the object. raw stays valid, since the component itself does not move.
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
                    if (!checkRange(*it, fkey, f->maxMagnitude)) return nullptr;
                    std::string why;
                    // read gets no key of its own, so the context carries the current one and it
                    // is set anew for each field.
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
            // The children the templates brought are built inside them: a use of one of them
            // there is a cycle. The use's own children are not.
            const bool inside = i < fromTemplate;
            // If template a brings one child and the use of a adds another, fromTemplate is 1: the
            // first is built with a in enclosing, the second without. The second may therefore use
            // a again, which is no cycle.
            if (inside) enclosing.insert(enclosing.end(), chain.begin(), chain.end());
            auto child = object(ch[i], key + ".children[" + std::to_string(i) + "]", depth + 1);
            // Undone before the test for null, so a failed child leaves enclosing as it was; build
            // goes on with the same Builder after leaving an entry out.
            if (inside) enclosing.resize(enclosing.size() - chain.size());
            if (!child) return nullptr;
            SceneBuilderAccess::addChild(*g, std::move(child));
        }
    }
    return g;
}

// t counts as open from the start, so a use of its own path among its bases or children is a
// cycle. There is no leaving out here: a value out of range fails the whole template. When resolve
// fails, err already holds its message and the object is freed on return.
std::unique_ptr<GameObject> SceneBuilder::buildTemplate(const Template& t, LoadContext& ctx, std::string& err) {
    Builder b{ctx, {}, 0, false, {{t.path, t.source}}};
    auto g = b.object(t.root, "object", 0);
    if (g && !ctx.resolve(err)) return nullptr;
    if (!g) err = b.err;
    return g;
}

// Apart from entries left out, the load succeeds as a whole or not at all: objects gather in built
// and move to out after resolve, so a failure leaves out as it was. With a null leftOut, a value
// out of range fails the load like any other error.
bool SceneBuilder::build(const json& objects, LoadContext& ctx, std::vector<std::unique_ptr<GameObject>>& out,
                         std::string& err, std::vector<std::string>* leftOut) {
    Builder b{ctx, {}, 0, false, {}};
    if (!objects.is_array()) {
        err = "objects: expected an array";
        return false;
    }
    std::vector<std::unique_ptr<GameObject>> built;
    for (size_t i = 0; i < objects.size(); ++i) {
        const std::string key = "objects[" + std::to_string(i) + "]";
        const LoadContext::Mark mark = ctx.mark();
        // Without this reset, one entry left out would make a later malformed entry pass for out
        // of range as well.
        b.refused = false;
        auto g = b.object(objects[i], key, 0);
        if (!g && b.refused && leftOut) {
            // Only this entry goes (freed here, never awake); nothing refers to it any more.
            std::set<std::string> ids;
            // Taken from the description because object() stopped midway: ids behind the failure
            // were never declared, yet other entries may refer to them.
            Builder::collectIds(objects[i], ids);
            ctx.leaveOut(mark, std::vector<std::string>(ids.begin(), ids.end()));
            leftOut->push_back(b.err + "; " + key + " is left out");
            continue;
        }
        if (!g) {
            err = b.err;
            return false;  // built objects are freed here; none was awake
        }
        built.push_back(std::move(g));
    }
    // Once, after the last entry, so entries can refer to each other in both directions.
    if (!ctx.resolve(err)) return false;
    for (auto& g : built) out.push_back(std::move(g));
    return true;
}

// Takes over the objects. With a null parent they become roots of scene, otherwise children of
// parent. placed, if given, receives plain pointers in the order of objects; they do not tell
// whether an object outlived the activation.
void SceneBuilder::activate(std::vector<std::unique_ptr<GameObject>> objects, Scene& scene, GameObject* parent,
                            std::vector<GameObject*>* placed) {
    std::vector<Weak<GameObject>> roots;
    for (auto& g : objects) {
        roots.emplace_back(g.get());
        std::vector<GameObject*> one;
        SceneBuilderAccess::place(std::move(g), scene, parent, placed);
    }
    // A second pass, so that all the objects are placed and registered before the first is
    // activated. One that is destroyed in the meantime has a null Weak and is skipped.
    for (auto& w : roots)
        if (GameObject* g = w.get()) SceneBuilderAccess::activate(*g);
}

// --- dumps ------------------------------------------------------------------------------------

namespace {
// Not an input for build: "path" and "activeInHierarchy" are not among kObjectKeys. Of the
// rotation only the z angle is written, and the scale is the local one.
json dumpObject(const GameObject& g) {
    json o;
    o["path"] = detail::objectPath(&g);
    o["name"] = g.name();
    o["tag"] = g.tag();
    const std::string& ln = Layers::name(g.layer());
    // A layer without a name, 3 by default, is written as its number. Builder::object accepts both
    // forms.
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
        // Starts as an object, so that a component without fields gives {} instead of null.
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

// Goes by roots and children without testing whether they are active, so inactive objects are
// listed too. A scene without roots gets an empty "objects" array.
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
