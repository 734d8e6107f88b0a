/*
 * Holds the run-time descriptions of C++ types and enumerations, and uses them to turn JSON into
 * fields, references and callback lists and back. Types are registered first; readFields then
 * finds a description for each key and lets that field's own reader store the value, and callbacks
 * find their methods by name in the same descriptions. Readers get a LoadContext, which resolves
 * paths and ids, and a JSON pointer that grows with each step down, so that an error names the
 * exact spot. Many of them end in a call to its fail and rely on that call not returning.
 */
#include "engine/data/Reflection.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <typeindex>
#include <unordered_map>

#include "engine/data/JsonText.h"

namespace engine {
namespace {
// Owns the descriptions through unique_ptr, so a TypeInfo or EnumInfo keeps its address when a
// hash map grows and callers may hold plain pointers to it.
struct Registry {
    // Hashed: an object asks for its type at every load and copy, and an ordered map of type_index
    // compares mangled names a dozen times a look-up.
    std::unordered_map<std::type_index, std::unique_ptr<TypeInfo>> types;
    // Points into `types` and owns nothing. Being ordered, it gives TypeRegistry::all its sorting
    // by name.
    std::map<std::string, TypeInfo*> byName;
    std::unordered_map<std::type_index, std::unique_ptr<EnumInfo>> enums;
};
// Built on the first call, so a registration that runs before main would still find it ready.
Registry& registry() {
    static Registry r;
    return r;
}

// Expects `j` to be an object already, which its callers check first; checkKnownKeys makes that
// check itself. It stops at the first key outside the list.
void onlyKeys(const Json& j, std::initializer_list<const char*> allowed, const LoadContext& c, const std::string& p) {
    for (auto& [k, v] : j.items()) {
        bool ok = false;
        for (const char* a : allowed) ok |= k == a;
        if (!ok) c.fail(p + "/" + pointerToken(k), "unknown key \"" + k + "\"");
    }
}

// The alternative held by the result follows `kind`, not the JSON: a 3 read for a Float method is
// stored as a float. ArgKind::None gives the empty value.
Value readValue(ArgKind kind, const Json& j, const LoadContext& c, const std::string& p) {
    switch (kind) {
        case ArgKind::Bool: {
            bool b;
            Codec<bool>::read(b, j, c, p);
            return b;
        }
        case ArgKind::Int: {
            int i;
            Codec<int>::read(i, j, c, p);
            return i;
        }
        case ArgKind::Float: {
            float f;
            Codec<float>::read(f, j, c, p);
            return f;
        }
        case ArgKind::String: {
            std::string s;
            Codec<std::string>::read(s, j, c, p);
            return s;
        }
        case ArgKind::Vector: {
            Vec3 v;
            Codec<Vec3>::read(v, j, c, p);
            return v;
        }
        case ArgKind::Reference:
            // Null is a valid "no object" for an argument, but resolveTarget refuses it, so it has
            // to be handled before that call.
            if (j.is_null()) return Ref<Object>();
            return Ref<Object>(resolveTarget(j, c, p));
        case ArgKind::None: break;
    }
    return std::monostate{};
}

// A list that passes whole numbers may feed a method taking a float, but not the other way round,
// since a fraction would be lost.
bool argFits(ArgKind list, ArgKind method) { return list == method || (list == ArgKind::Int && method == ArgKind::Float); }
}  // namespace

// The words carry their own article because they are put before "argument", as in "needs a number
// argument" or "taking no argument".
const char* argKindName(ArgKind k) {
    switch (k) {
        case ArgKind::None: return "no";
        case ArgKind::Bool: return "a true/false";
        case ArgKind::Int: return "a whole-number";
        case ArgKind::Float: return "a number";
        case ArgKind::String: return "a text";
        case ArgKind::Vector: return "a vector";
        case ArgKind::Reference: return "an object";
    }
    return "?";
}

void checkKnownKeys(const Json& j, const LoadContext& c, const std::string& pointer, std::initializer_list<const char*> known) {
    if (!j.is_object()) c.fail(pointer, "expected an object, got " + describeJson(j));
    for (auto& [k, _] : j.items()) {
        bool found = false;
        for (const char* key : known) found = found || k == key;
        if (!found) c.fail(pointer + "/" + pointerToken(k), "unknown key \"" + k + "\"");
    }
}

// Text and numbers are quoted as they stand, but lists and objects are only named, so a large
// value cannot flood the error message.
std::string describeJson(const Json& j) {
    switch (j.type()) {
        case Json::value_t::null: return "null";
        case Json::value_t::boolean: return j.get<bool>() ? "true" : "false";
        case Json::value_t::string: return "the text " + j.dump();
        case Json::value_t::array: return "a list";
        case Json::value_t::object: return "an object";
        case Json::value_t::number_integer:
        case Json::value_t::number_unsigned:
        case Json::value_t::number_float: return "the number " + j.dump();
        default: return "a value of another kind";
    }
}

// --- types ----------------------------------------------------------------------------------

Json FieldInfo::schema() const {
    Json s = baseSchema ? baseSchema() : Json::object();
    // For a list the bound belongs to its elements, so it goes under "items" when the base schema
    // has that key. A bound of 0 marked exclusive becomes "exclusiveMinimum": 0, otherwise
    // "minimum": 0.
    for (const auto& [bound, exclusive] : limits) {
        Json& numbers = s.contains("items") ? s["items"] : s;
        numbers[exclusive ? "exclusiveMinimum" : "minimum"] = bound;
    }
    return s;
}

// Searches from this type up through its bases, so a field of a derived type hides one with the
// same key further up.
const FieldInfo* TypeInfo::findField(const std::string& key) const {
    for (const TypeInfo* t = this; t; t = t->base)
        for (auto& f : t->fields)
            if (f.key == key) return &f;
    return nullptr;
}

// Nearest type first, as in findField. The pointer leads into the type's own list, so it is good
// only until that type is registered again.
const MethodInfo* TypeInfo::findMethod(const std::string& method) const {
    for (const TypeInfo* t = this; t; t = t->base)
        for (auto& m : t->methods)
            if (m.name == method) return &m;
    return nullptr;
}

// A type counts as being itself. Descriptions are compared by address, which works because each
// C++ type has a single TypeInfo; a null `other` gives false.
bool TypeInfo::isA(const TypeInfo* other) const {
    for (const TypeInfo* t = this; t; t = t->base)
        if (t == other) return true;
    return false;
}

// Collects the chain from derived to base and walks it backwards, so base fields come first. A key
// declared at two levels appears twice, the derived one later, which writeFields depends on.
std::vector<const FieldInfo*> TypeInfo::allFields() const {
    std::vector<const TypeInfo*> chain;
    for (const TypeInfo* t = this; t; t = t->base) chain.push_back(t);
    std::vector<const FieldInfo*> out;
    for (auto it = chain.rbegin(); it != chain.rend(); ++it)
        for (auto& f : (*it)->fields) out.push_back(&f);
    return out;
}

// Goes from derived to base and skips names already taken, so the entry listed for a name is the
// one findMethod would return.
std::vector<const MethodInfo*> TypeInfo::allMethods() const {
    std::vector<const MethodInfo*> out;
    for (const TypeInfo* t = this; t; t = t->base)
        for (auto& m : t->methods)
            if (std::none_of(out.begin(), out.end(), [&](auto* o) { return o->name == m.name; })) out.push_back(&m);
    return out;
}

TypeInfo& TypeRegistry::add(const std::type_info& cpp, const std::string& name) {
    auto& r = registry();
    // Gives Object its way from a C++ type to the description and from there to the name. Each
    // registration sets the same two functions again.
    Object::setTypeLookup({[](const std::type_info& t) { return find(t); },
                           [](const TypeInfo& t) -> const std::string& { return t.name; }});
    auto byName = r.byName.find(name);
    auto existing = r.types.find(std::type_index(cpp));
    // The same C++ type may come back under its name, but a second type may not claim it. This is
    // checked before a slot is made, so a refused registration adds no entry.
    if (byName != r.byName.end() && (existing == r.types.end() || existing->second.get() != byName->second))
        throw Error("two types are registered as \"" + name + "\"");
    auto& slot = r.types[std::type_index(cpp)];
    // An existing TypeInfo is overwritten in place, not replaced, so pointers to it, such as the
    // `base` of a derived type, stay valid. Its former fields and methods are gone, and pointers
    // to those must not be kept.
    if (!slot) slot = std::make_unique<TypeInfo>();
    // Registering again (every boot of a test does) starts the type afresh.
    *slot = TypeInfo{};
    slot->name = name;
    r.byName[name] = slot.get();
    return *slot;
}

// Looks for exactly this C++ type: an unregistered class gives null even if its base class is
// registered.
const TypeInfo* TypeRegistry::find(const std::type_info& cpp) {
    auto& r = registry();
    auto it = r.types.find(std::type_index(cpp));
    return it == r.types.end() ? nullptr : it->second.get();
}

const TypeInfo* TypeRegistry::find(const std::string& name) {
    auto& r = registry();
    auto it = r.byName.find(name);
    return it == r.byName.end() ? nullptr : it->second;
}

EnumInfo& TypeRegistry::addEnum(const std::type_info& cpp, const std::string& name) {
    auto& slot = registry().enums[std::type_index(cpp)];
    // Reused in place like a type's slot, so an EnumInfo reference obtained earlier sees the new
    // members.
    if (!slot) slot = std::make_unique<EnumInfo>();
    *slot = EnumInfo{};
    slot->name = name;
    return *slot;
}

const EnumInfo* TypeRegistry::findEnum(const std::type_info& cpp) {
    auto& r = registry();
    auto it = r.enums.find(std::type_index(cpp));
    return it == r.enums.end() ? nullptr : it->second.get();
}

std::vector<const TypeInfo*> TypeRegistry::all() {
    std::vector<const TypeInfo*> out;
    for (auto& [n, t] : registry().byName) out.push_back(t);
    return out;
}

std::vector<const EnumInfo*> TypeRegistry::allEnums() {
    std::vector<const EnumInfo*> out;
    for (auto& [k, e] : registry().enums) out.push_back(e.get());
    // The hash map has no useful order, so sorting by name keeps the list the same from run to
    // run.
    std::sort(out.begin(), out.end(), [](auto* a, auto* b) { return a->name < b->name; });
    return out;
}

// For callers that cannot go on without the description: a missing registration throws here
// instead of handing back null.
const EnumInfo& requireEnum(const std::type_info& cpp) {
    if (auto* e = TypeRegistry::findEnum(cpp)) return *e;
    throw Error(std::string("enumeration ") + cpp.name() + " is not registered");
}

// --- values ---------------------------------------------------------------------------------

namespace {
// Why `j` cannot be a float, or empty when it can.
std::string floatProblem(const Json& j) {
    if (!j.is_number()) return "expected a number, got " + describeJson(j);
    // Compared as a double, before narrowing, because converting an out-of-range double to float
    // is undefined. 1e39 is refused, since a float ends near 3.4e38; a tiny 1e-60 passes and
    // becomes 0.
    if (std::abs(j.get<double>()) > static_cast<double>(std::numeric_limits<float>::max()))
        return "the number " + j.dump() + " is too large for a 32-bit float";
    return {};
}
}  // namespace

float readFloat(const Json& j, const LoadContext& c, const std::string& p) {
    if (std::string problem = floatProblem(j); !problem.empty()) c.fail(p, problem);
    return j.get<float>();
}

// `out` must have room for `n` floats. A bad element is reported under its own index, such as "/2"
// for the third, and the elements before it have been written by then.
void readFloats(float* out, int n, const Json& j, const LoadContext& c, const std::string& p) {
    if (!j.is_array() || static_cast<int>(j.size()) != n)
        c.fail(p, "expected a list of " + std::to_string(n) + " numbers, got " + describeJson(j));
    for (int i = 0; i < n; ++i) {
        if (std::string problem = floatProblem(j[i]); !problem.empty()) c.fail(p + "/" + std::to_string(i), problem);
        out[i] = j[i].get<float>();
    }
}

void Codec<Color>::read(Color& v, const Json& j, const LoadContext& c, const std::string& p) {
    if (!j.is_array() || j.size() < 3 || j.size() > 4)
        c.fail(p, "expected a colour [r, g, b] or [r, g, b, a], got " + describeJson(j));
    // Starts with all ones so that a missing alpha means opaque: [0.5, 0, 0] gives 0.5, 0, 0, 1.
    // Only as many entries as the list has are overwritten.
    float ch[4] = {1, 1, 1, 1};
    readFloats(ch, static_cast<int>(j.size()), j, c, p);
    v = {ch[0], ch[1], ch[2], ch[3]};
}

std::int64_t readEnum(const EnumInfo& e, const Json& j, const LoadContext& c, const std::string& p) {
    // Shared by the single name and the list of names; `at` is the place to blame, which for a
    // list is the element. The error spells out the valid names.
    auto byName = [&](const Json& n, const std::string& at) -> std::int64_t {
        const std::string s = n.get<std::string>();
        for (auto& [name, value] : e.members)
            if (name == s) return value;
        std::string names;
        for (auto& [name, value] : e.members) names += (names.empty() ? "" : ", ") + name;
        c.fail(at, "\"" + s + "\" is not a member of " + e.name + " (" + names + ")");
    };
    if (j.is_string()) return byName(j, p);
    if (j.is_number_integer()) {
        const std::int64_t v = j.get<std::int64_t>();
        if (e.flags) {
            // Flags may be any combination of known bits, named or not. With members 1, 2 and 4
            // the mask is 7: 5 and 0 are accepted, while 8 leaves a bit outside the mask and is
            // refused.
            std::int64_t all = 0;
            for (auto& m : e.members) all |= m.second;
            if ((v & ~all) != 0) c.fail(p, std::to_string(v) + " has bits that no member of " + e.name + " has");
            return v;
        }
        // Without flags the number must be exactly the value of some member.
        if (!e.nameOf(v)) c.fail(p, std::to_string(v) + " is not a value of " + e.name);
        return v;
    }
    if (j.is_array() && e.flags) {
        // Names are joined with OR, so order and repeats do not matter and an empty list gives 0.
        // Members worth 1 and 4 give 5.
        std::int64_t v = 0;
        for (std::size_t i = 0; i < j.size(); ++i) {
            if (!j[i].is_string()) c.fail(p + "/" + std::to_string(i), "expected a member name of " + e.name);
            v |= byName(j[i], p + "/" + std::to_string(i));
        }
        return v;
    }
    c.fail(p, "expected a member of " + e.name + ", got " + describeJson(j));
}

Json writeEnum(const EnumInfo& e, std::int64_t v) {
    // A flag combination that has no name of its own is written as a number, a form readEnum also
    // takes.
    if (auto* n = e.nameOf(v)) return *n;
    return v;
}

Json enumSchema(const EnumInfo& e) {
    Json names = Json::array();
    for (auto& m : e.members) names.push_back(m.first);
    // Looser than readEnum: the schema admits any integer, while the reader also checks that the
    // value or its bits belong to the enumeration.
    Json s = {{"oneOf", Json::array({{{"enum", names}}, {{"type", "integer"}}})}, {"title", e.name}};
    if (e.flags) s["oneOf"].push_back({{"type", "array"}, {"items", {{"enum", names}}}});
    return s;
}

// --- references -----------------------------------------------------------------------------

Asset* resolveAssetRef(const Json& j, const LoadContext& c, const std::string& p) {
    if (!j.is_object() || !j.contains("asset") || !j["asset"].is_string())
        c.fail(p, "expected an asset reference {\"asset\": \"Folder/Name\"}, got " + describeJson(j));
    onlyKeys(j, {"asset"}, c, p);
    const std::string path = j["asset"].get<std::string>();
    // A context without an asset resolver ends in the same error as an unknown path.
    Asset* a = c.asset ? c.asset(path) : nullptr;
    if (!a) c.fail(p, "no asset \"" + path + "\"");
    return a;
}

SceneObject* resolveObjectRef(const Json& j, const LoadContext& c, const std::string& p, bool allowTemplate) {
    // When templates are allowed, "template" is looked at before "object". Other keys are not
    // checked here, because resolveComponentRef passes its whole value, "component" included,
    // after checking the keys itself.
    if (j.is_object() && j.contains("template") && allowTemplate) {
        if (!j["template"].is_string()) c.fail(p + "/template", "expected a template path");
        const std::string path = j["template"].get<std::string>();
        SceneObject* t = c.templ ? c.templ(path) : nullptr;
        if (!t) c.fail(p, "no template \"" + path + "\"");
        return t;
    }
    if (!j.is_object() || !j.contains("object") || !j["object"].is_string())
        c.fail(p, std::string("expected an object reference {\"object\": \"id\"}") +
                      (allowTemplate ? " or {\"template\": \"Folder/Name\"}" : "") + ", got " + describeJson(j));
    // An unset object resolver means there is no scene around the data being read, so the message
    // says so instead of blaming the id.
    if (!c.object) c.fail(p, "an asset cannot refer to scene objects");
    const std::string id = j["object"].get<std::string>();
    SceneObject* o = c.object(id);
    if (!o) c.fail(p, "no object \"" + id + "\"");
    return o;
}

Component* resolveComponentRef(const Json& j, const LoadContext& c, const std::string& p,
                               const std::function<bool(Component*)>& fits, const char* wanted) {
    if (!j.is_object()) c.fail(p, "expected a component reference {\"object\": \"id\", \"component\": \"Type\"}");
    onlyKeys(j, {"object", "template", "component"}, c, p);
    // Read in place: the object part needs no copy, which a deeply nested value would make costly.
    SceneObject* o = resolveObjectRef(j, c, p, true);
    if (j.contains("component")) {
        if (!j["component"].is_string()) c.fail(p + "/component", "expected a component type name");
        const std::string name = j["component"].get<std::string>();
        const TypeInfo* want = TypeRegistry::find(name);
        if (!want) c.fail(p + "/component", "unknown type \"" + name + "\"");
        // A component of a derived type also answers to the name asked for. The first match in the
        // object's component order wins, so with two of the same type the second cannot be reached
        // this way.
        for (auto& k : o->components())
            if (const TypeInfo* t = k->typeInfo(); t && t->isA(want) && fits(k.get())) return k.get();
        c.fail(p, "object \"" + o->name() + "\" has no " + name + (fits ? std::string(" usable as ") + wanted : ""));
    }
    // With no type named, the caller's test alone decides, and again the first component to pass
    // is taken.
    for (auto& k : o->components())
        if (fits(k.get())) return k.get();
    c.fail(p, "object \"" + o->name() + "\" has no " + wanted);
}

Object* resolveTarget(const Json& j, const LoadContext& c, const std::string& p) {
    // The keys present choose the kind of target: "asset" first, then "object", narrowed to one of
    // its components if "component" is there too. A template alone is not a target.
    if (j.is_object() && j.contains("asset")) return resolveAssetRef(j, c, p);
    if (j.is_object() && j.contains("object")) {
        if (j.contains("component"))
            return resolveComponentRef(j, c, p, [](Component*) { return true; }, "component");
        onlyKeys(j, {"object"}, c, p);
        return resolveObjectRef(j, c, p, false);
    }
    c.fail(p, "expected a target {\"asset\": ...}, {\"object\": ...} or {\"object\": ..., \"component\": ...}, got " +
                  describeJson(j));
}

std::string describeTarget(const Object* o) {
    // A null `o` fails each cast and ends as "none". A component shows its object's path and its
    // type joined by a colon, with "?" for the path when it has no object.
    if (auto* so = dynamic_cast<const SceneObject*>(o)) return so->path();
    if (auto* k = dynamic_cast<const Component*>(o))
        return (k->objectPtr() ? k->objectPtr()->path() : std::string("?")) + ":" + k->typeName();
    if (auto* a = dynamic_cast<const Asset*>(o)) return "asset:" + a->path();
    return o ? o->typeName() : "none";
}

// --- callback lists -------------------------------------------------------------------------

std::vector<CallbackEntry> readCallbackEntries(const Json& j, const LoadContext& c, const std::string& p,
                                               ArgKind listArg) {
    // Null stands for an empty list.
    if (j.is_null()) return {};
    if (!j.is_array()) c.fail(p, "expected a list of callbacks, got " + describeJson(j));
    std::vector<CallbackEntry> out;
    for (std::size_t i = 0; i < j.size(); ++i) {
        const Json& e = j[i];
        const std::string ep = p + "/" + std::to_string(i);
        if (!e.is_object()) c.fail(ep, "expected {\"target\": ..., \"method\": ...}, got " + describeJson(e));
        onlyKeys(e, {"target", "method", "arg"}, c, ep);
        if (!e.contains("target")) c.fail(ep, "missing \"target\"");
        if (!e.contains("method") || !e["method"].is_string()) c.fail(ep + "/method", "missing method name");
        // The target must be resolved before the method, because the method is looked up in the
        // target's own type.
        Object* target = resolveTarget(e["target"], c, ep + "/target");
        const TypeInfo* t = target->typeInfo();
        const std::string name = e["method"].get<std::string>();
        const MethodInfo* m = t ? t->findMethod(name) : nullptr;
        if (!m) c.fail(ep + "/method", "no method \"" + name + "\" on " + target->typeName());
        // The entry points at the MethodInfo inside the registered type, so registering that type
        // again leaves the entry unusable.
        CallbackEntry entry{Ref<Object>(target), m, false, {}};
        if (e.contains("arg")) {
            // An argument for a method that takes none is refused, even a null one. The opposite
            // is fine: such a method may sit in a list that passes a value, and invokeEntries
            // drops the value.
            if (m->arg == ArgKind::None) c.fail(ep + "/arg", "method \"" + name + "\" takes no argument");
            entry.arg = readValue(m->arg, e["arg"], c, ep + "/arg");
            entry.hasArg = true;
        } else if (m->arg != ArgKind::None && !argFits(listArg, m->arg)) {
            c.fail(ep, "method \"" + name + "\" needs " + argKindName(m->arg) + " argument; give it with \"arg\"");
        }
        out.push_back(std::move(entry));
    }
    return out;
}

CallbackEntry makeCallbackEntry(Object* target, const std::string& method, ArgKind listArg, std::optional<Value> arg) {
    if (!target) throw Error("callback to \"" + method + "\" has no target");
    const TypeInfo* t = target->typeInfo();
    const MethodInfo* m = t ? t->findMethod(method) : nullptr;
    if (!m) throw Error("no method \"" + method + "\" on " + target->typeName());
    // The same rule as for entries read from JSON. A float method in a list passing whole numbers
    // needs no argument of its own, but in a list passing nothing it does. The kind held by `arg`
    // is not compared with the method's, so the caller must supply a fitting one.
    if (!arg && m->arg != ArgKind::None && !argFits(listArg, m->arg))
        throw Error("method \"" + method + "\" needs " + argKindName(m->arg) + " argument");
    CallbackEntry e{Ref<Object>(target), m, arg.has_value(), arg.value_or(Value{})};
    return e;
}

void invokeEntries(const std::vector<CallbackEntry>& entries, const Value* passed) {
    static const Value none{};
    // By index over the list as it is now: an entry's call may not add to this list, but it
    // may destroy the target of a later entry, which is then skipped.
    for (std::size_t i = 0; i < entries.size(); ++i) {
        // Held by reference across the call, which is another reason the list must not change
        // while it runs.
        const CallbackEntry& e = entries[i];
        Object* target = e.target.get();
        if (!target || !e.method) continue;
        // An entry's own argument wins over the one passed by the caller; with neither, the method
        // receives the empty value.
        if (e.method->arg == ArgKind::None) e.method->invoke(*target, none);
        else e.method->invoke(*target, e.hasArg ? e.arg : (passed ? *passed : none));
    }
}

Json writeCallbackEntries(const std::vector<CallbackEntry>& entries) {
    Json out = Json::array();
    for (auto& e : entries) {
        // Targets are written as describeTarget's text and fixed arguments are left out, so
        // readCallbackEntries does not accept this output.
        Json j = {{"target", e.target ? Json(describeTarget(e.target.get())) : Json(nullptr)},
                  {"method", e.method ? e.method->name : ""}};
        out.push_back(j);
    }
    return out;
}

Json callbackSchema(ArgKind listArg) {
    // The items refer to "#/$defs/callback", so the schema document this is placed in has to
    // define that entry.
    return {{"type", "array"},
            {"description", std::string("callback list taking ") + argKindName(listArg) + " argument"},
            {"items", {{"$ref", "#/$defs/callback"}}}};
}

// --- fields ---------------------------------------------------------------------------------

void readFields(Object& o, const TypeInfo& type, const Json& fields, const LoadContext& c, const std::string& p) {
    // Null means no fields are given. Fields that the JSON does not mention keep the value the
    // object already had.
    if (fields.is_null()) return;
    if (!fields.is_object()) c.fail(p, "expected an object of fields, got " + describeJson(fields));
    // One pointer buffer for every field: most fields' pointers are too long for a string's own
    // room, and a scene reads hundreds of thousands of them.
    std::string fp = p;
    for (const auto& [key, value] : fields.get_ref<const Json::object_t&>()) {
        // Cuts the buffer back to the parent's pointer before each key: with "/fields" as `p`,
        // "/fields/speed" shrinks to "/fields" and then grows to "/fields/name".
        fp.resize(p.size());
        fp += '/';
        fp += pointerToken(key);
        const FieldInfo* f = type.findField(key);
        if (!f) c.fail(fp, "unknown field \"" + key + "\" for " + type.name);
        f->read(o, value, c, fp);
    }
}

// Both objects must be of `type` or derived from it, since the copy functions are chosen from
// `type` alone.
void copyFields(const Object& src, Object& dst, const TypeInfo& type) {
    for (auto* f : type.allFields()) f->copy(src, dst);
}

void remapFields(Object& o, const TypeInfo& type, const Remap& r) {
    for (auto* f : type.allFields())
        if (f->remap) f->remap(o, r);
}

Json writeFields(const Object& o, const TypeInfo& type) {
    Json out = Json::object();
    // Base fields come first, so when a key exists at two levels the derived value overwrites the
    // base one, matching the field findField would pick on reading.
    for (auto* f : type.allFields()) out[f->key] = f->write(o);
    return out;
}

}  // namespace engine
