#pragma once
#include <cmath>
#include <cstdint>
#include <functional>
#include <limits>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <type_traits>
#include <typeindex>
#include <unordered_map>
#include <variant>
#include <vector>

#include "engine/core/Error.h"
#include "engine/core/Math.h"
#include "engine/data/Asset.h"
#include "engine/data/JsonText.h"
#include "engine/object/Component.h"
#include "engine/object/SceneObject.h"

namespace engine {

using Json = nlohmann::json;

// ---------------------------------------------------------------------------------------------
// Values that callback lists carry: the argument kinds a bindable method may take.
enum class ArgKind { None, Bool, Int, Float, String, Vector, Reference };
const char* argKindName(ArgKind k);
using Value = std::variant<std::monostate, bool, int, float, std::string, Vec3, Ref<Object>>;

// Const and reference are stripped first, so a `const std::string&` parameter counts as String.
// The match is otherwise exact: `double`, enums or a pointer to a class outside Object stop
// compilation. The assertion depends on A so that it fires only when an unsupported type is really
// used.
template <class A>
constexpr ArgKind argKindOf() {
    using D = std::remove_cvref_t<A>;
    if constexpr (std::is_same_v<D, bool>) return ArgKind::Bool;
    else if constexpr (std::is_same_v<D, int>) return ArgKind::Int;
    else if constexpr (std::is_same_v<D, float>) return ArgKind::Float;
    else if constexpr (std::is_same_v<D, std::string>) return ArgKind::String;
    else if constexpr (std::is_same_v<D, Vec3>) return ArgKind::Vector;
    else if constexpr (std::is_pointer_v<D> && std::is_base_of_v<Object, std::remove_pointer_t<D>>) return ArgKind::Reference;
    else static_assert(sizeof(A) == 0, "unsupported argument type for a bindable method");
}

// Packs a call argument for the type-erased path; `fromValue` is its counterpart on the receiving
// side.
template <class A>
Value toValue(const A& a) {
    using D = std::remove_cvref_t<A>;
    // The cast to Object makes a pointer to any derived class land in the one Reference
    // alternative of the variant.
    if constexpr (std::is_pointer_v<D>) return Value(Ref<Object>(static_cast<Object*>(a)));
    else return Value(a);
}

// Unpacks a Value into the parameter type of a bound method. Pointers and floats get some leeway;
// the other types need exactly their own alternative, or `std::get` throws
// `std::bad_variant_access`.
template <class A>
std::remove_cvref_t<A> fromValue(const Value& v) {
    using D = std::remove_cvref_t<A>;
    if constexpr (std::is_pointer_v<D>) {
        auto* r = std::get_if<Ref<Object>>(&v);
        // Null comes out in three cases: the value holds no reference, the reference is empty, or
        // its object is not of class D. A bound method with a pointer parameter must therefore
        // expect null.
        return r ? dynamic_cast<D>(r->get()) : nullptr;
    } else if constexpr (std::is_same_v<D, float>) {
        // A whole number is accepted where a float is wanted, so an int 3 arrives as 3.0f. The
        // reverse does not hold: a float is never cut down to an int.
        if (auto* i = std::get_if<int>(&v)) return static_cast<float>(*i);
        return std::get<float>(v);
    } else {
        return std::get<D>(v);
    }
}

// ---------------------------------------------------------------------------------------------
// Where a value being read comes from, and how its references resolve.
struct LoadContext {
    std::string file;  // as shown in messages: "content/Scenes/Game.json"
    std::function<Asset*(const std::string& path)> asset;
    std::function<SceneObject*(const std::string& path)> templ;
    // Whether a template file exists, without building it. Set, it lets a TemplateRef wait for
    // its first use; unset, template references are built as they are read.
    std::function<bool(const std::string& path)> templateExists;
    // Takes an id, whereas the asset and template resolvers above take paths.
    std::function<SceneObject*(const std::string& id)> object;  // unset in asset files
    // The pointer that the ones given to fail() continue, when they are relative: a deep tree's
    // readers then never copy a long pointer on the way, only when something is wrong.
    std::function<std::string()> prefix;

    // Because this never returns, readers can use a value straight after a failed check would have
    // left. With a prefix of "/objects/4" and a pointer of "/fields/aim", the error names
    // "/objects/4/fields/aim".
    [[noreturn]] void fail(const std::string& pointer, const std::string& message) const {
        throw Error(file, prefix ? prefix() + pointer : pointer, message);
    }
};
std::string describeJson(const Json& j);  // "a number", "the text \"x\"", for messages
// Refuses a record that is not an object or has a key outside `known`: an unknown key is most
// likely a designer's typo, named with its place.
void checkKnownKeys(const Json& j, const LoadContext& c, const std::string& pointer, std::initializer_list<const char*> known);
// The same check in the same pass that finds the known keys' values: found[i] is the value of
// known[i], or null when the record lacks it. A big scene's loader asks each record for every key
// it may have, and one walk over what it has is a fraction of a look-up per key.
template <std::size_t N>
void pickKnownKeys(const Json& j, const LoadContext& c, const std::string& pointer, const char* const (&known)[N],
                   const Json* (&found)[N]) {
    if (!j.is_object()) c.fail(pointer, "expected an object, got " + describeJson(j));
    for (auto& f : found) f = nullptr;
    for (const auto& [k, v] : j.template get_ref<const Json::object_t&>()) {
        std::size_t i = 0;
        while (i < N && k != known[i]) ++i;
        if (i == N) c.fail(pointer + "/" + pointerToken(k), "unknown key \"" + k + "\"");
        found[i] = &v;
    }
}

// Maps originals to copies when a template is cloned; references to anything outside the copied
// tree are left as they are.
struct Remap {
    // Keys are originals and values their copies. Neither side is owned, so both trees must
    // outlive the use of the map.
    std::unordered_map<const Object*, Object*> map;
    Object* apply(Object* o) const {
        auto it = map.find(o);
        return it == map.end() ? o : it->second;
    }
};

// ---------------------------------------------------------------------------------------------
// Types, fields and methods.
struct FieldMeta {
    // Filled through TypeBuilder's metadata calls; the read closures built there do not consult
    // it.
    std::string tooltip, label, box, showIf;
    bool spacer = false;
    std::optional<double> min;
    std::string unit;
};

// One field with its type erased. The closures cast the Object to the class that registered the
// field without checking, so they must only be given objects of that class or one derived from it.
struct FieldInfo {
    std::string key;
    // The stored value's JSON Schema, made when asked: only the tools ask, and making every
    // field's at start-up cost more than reading the content did.
    Json schema() const;
    // A plain function pointer to the codec's `schema`, so declaring a field builds no JSON.
    Json (*baseSchema)() = nullptr;
    // A record of the checks that TypeBuilder has wrapped around `read`. Changing this list alone
    // does not change which values a load accepts.
    std::vector<std::pair<double, bool>> limits;  // enforced minimums, (bound, exclusive), in order
    FieldMeta meta;
    // The last argument is the JSON pointer of the value being read, used for error messages.
    std::function<void(Object&, const Json&, const LoadContext&, const std::string&)> read;
    std::function<Json(const Object&)> write;
    // Plain C++ assignment of the member, so references in the copy still point at the original's
    // targets until `remap` runs.
    std::function<void(const Object&, Object&)> copy;
    // Empty when the field's codec has nothing to remap. Test it before calling, since an empty
    // `std::function` throws.
    std::function<void(Object&, const Remap&)> remap;
};

struct MethodInfo {
    std::string name;
    ArgKind arg = ArgKind::None;
    // Expects a value that fits `arg`; a method without a parameter ignores it.
    std::function<void(Object&, const Value&)> invoke;
};

struct EnumInfo {
    std::string name;
    std::vector<std::pair<std::string, std::int64_t>> members;
    bool flags = false;
    // Compares whole values in registration order, so of two names with the same number the first
    // wins. A combination of flags finds nothing unless it is itself a member: with members 1 and
    // 2, the value 3 gives null. The pointer refers into `members` and lasts only as long as that
    // list is unchanged.
    const std::string* nameOf(std::int64_t v) const {
        for (auto& [n, value] : members)
            if (value == v) return &n;
        return nullptr;
    }
};

class TypeInfo {
public:
    std::string name;
    // Links form a chain towards the root type; `fields` and `methods` hold only what was declared
    // on this level.
    const TypeInfo* base = nullptr;
    bool isAsset = false;
    bool isComponent = false;
    // Also left empty for a concrete type that has no public default constructor, so check it
    // before calling.
    std::function<std::unique_ptr<Object>()> create;  // null for abstract types
    std::vector<FieldInfo> fields;                    // this type's own, in declaration order
    std::vector<MethodInfo> methods;

    const FieldInfo* findField(const std::string& key) const;
    const MethodInfo* findMethod(const std::string& method) const;
    bool isA(const TypeInfo* other) const;
    // Own and inherited fields, base first.
    std::vector<const FieldInfo*> allFields() const;
    std::vector<const MethodInfo*> allMethods() const;
};

// Looks types up by C++ type or by reflected name. Entries must keep their address once handed
// out, because a TypeBuilder holds a reference to its entry and derived types hold `base`
// pointers.
class TypeRegistry {
public:
    static TypeInfo& add(const std::type_info& cpp, const std::string& name);
    // Callers take null to mean an unregistered type: `base()` throws on it, while the reference
    // codec falls back to a general word in its message.
    static const TypeInfo* find(const std::type_info& cpp);
    static const TypeInfo* find(const std::string& name);
    template <class T>
    static const TypeInfo* find() {
        return find(typeid(T));
    }
    static EnumInfo& addEnum(const std::type_info& cpp, const std::string& name);
    static const EnumInfo* findEnum(const std::type_info& cpp);
    static std::vector<const TypeInfo*> all();  // by name
    static std::vector<const EnumInfo*> allEnums();
};

// ---------------------------------------------------------------------------------------------
// Codecs: reading a stored value into a C++ field, writing it back for tools and dumps, and
// fixing its references when a template is copied.
template <class T, class Enable = void>
struct Codec;

// Strict on purpose of type: the numbers 0 and 1 and the text "true" are all rejected.
template <>
struct Codec<bool> {
    static void read(bool& v, const Json& j, const LoadContext& c, const std::string& p) {
        if (!j.is_boolean()) c.fail(p, "expected true or false, got " + describeJson(j));
        v = j.get<bool>();
    }
    static Json write(const bool& v) { return v; }
    static Json schema() { return {{"type", "boolean"}}; }
};

template <>
struct Codec<int> {
    static void read(int& v, const Json& j, const LoadContext& c, const std::string& p) {
        // Goes by how the number is stored, so 2.0 is refused although its value is whole.
        if (!j.is_number_integer()) c.fail(p, "expected a whole number, got " + describeJson(j));
        // Non-negative integers parsed from text are held unsigned, negative ones signed, and each
        // is compared in its own type. Fetching 18446744073709551615 as signed would turn it into
        // -1 and let it through. The limits themselves pass: 2147483647 is accepted and 2147483648
        // is not.
        if (j.is_number_unsigned() ? j.get<std::uint64_t>() > std::uint64_t(std::numeric_limits<int>::max())
                                   : (j.get<std::int64_t>() < std::numeric_limits<int>::min() ||
                                      j.get<std::int64_t>() > std::numeric_limits<int>::max()))
            c.fail(p, "the number " + j.dump() + " does not fit a 32-bit integer");
        v = j.get<int>();
    }
    static Json write(const int& v) { return v; }
    static Json schema() { return {{"type", "integer"}}; }
};

// A JSON number as a float; one beyond the float range is an error rather than an infinity.
float readFloat(const Json& j, const LoadContext& c, const std::string& p);
// Fills `n` consecutive floats from `out`, which must have room for them.
void readFloats(float* out, int n, const Json& j, const LoadContext& c, const std::string& p);

template <>
struct Codec<float> {
    static void read(float& v, const Json& j, const LoadContext& c, const std::string& p) {
        v = readFloat(j, c, p);
    }
    static Json write(const float& v) { return v; }
    static Json schema() { return {{"type", "number"}}; }
};

template <>
struct Codec<std::string> {
    static void read(std::string& v, const Json& j, const LoadContext& c, const std::string& p) {
        if (!j.is_string()) c.fail(p, "expected a text, got " + describeJson(j));
        v = j.get<std::string>();
    }
    static Json write(const std::string& v) { return v; }
    static Json schema() { return {{"type", "string"}}; }
};


template <>
struct Codec<Vec3> {
    // Treats the vector as three floats starting at x, so Vec3 must keep x, y and z adjacent and
    // in this order.
    static void read(Vec3& v, const Json& j, const LoadContext& c, const std::string& p) { readFloats(&v.x, 3, j, c, p); }
    static Json write(const Vec3& v) { return Json::array({v.x, v.y, v.z}); }
    static Json schema() { return {{"type", "array"}, {"items", {{"type", "number"}}}, {"minItems", 3}, {"maxItems", 3}}; }
};

template <>
struct Codec<Vec2> {
    // The same layout rule applies to Vec2, with x and y.
    static void read(Vec2& v, const Json& j, const LoadContext& c, const std::string& p) { readFloats(&v.x, 2, j, c, p); }
    static Json write(const Vec2& v) { return Json::array({v.x, v.y}); }
    static Json schema() { return {{"type", "array"}, {"items", {{"type", "number"}}}, {"minItems", 2}, {"maxItems", 2}}; }
};

template <>
struct Codec<Color> {
    // [r, g, b] or [r, g, b, a], channels from 0 to 1.
    static void read(Color& v, const Json& j, const LoadContext& c, const std::string& p);
    // Four channels are written even when the value was read from three.
    static Json write(const Color& v) { return Json::array({v.r, v.g, v.b, v.a}); }
    static Json schema() { return {{"type", "array"}, {"items", {{"type", "number"}}}, {"minItems", 3}, {"maxItems", 4}}; }
};

// Enumerations: a member's name, or its number; flag sets also take an array of names.
std::int64_t readEnum(const EnumInfo& e, const Json& j, const LoadContext& c, const std::string& p);
Json writeEnum(const EnumInfo& e, std::int64_t v);
Json enumSchema(const EnumInfo& e);
const EnumInfo& requireEnum(const std::type_info& cpp);

// The enum is looked up at each call, not when a field is declared. It may thus be registered
// after the type that uses it, but must be there before the first read, write or schema request.
// Values travel as 64-bit integers so that one reader and one writer serve every enum.
template <class E>
struct Codec<E, std::enable_if_t<std::is_enum_v<E>>> {
    static void read(E& v, const Json& j, const LoadContext& c, const std::string& p) {
        v = static_cast<E>(readEnum(requireEnum(typeid(E)), j, c, p));
    }
    static Json write(const E& v) { return writeEnum(requireEnum(typeid(E)), static_cast<std::int64_t>(v)); }
    static Json schema() { return enumSchema(requireEnum(typeid(E))); }
};

// References. An asset: {"asset": "Events/OnAim"}. A scene object: {"object": "gun"} or a template
// {"template": "Templates/Bullet"}. A component: {"object": "gun", "component": "Gun"}. null: none.
Asset* resolveAssetRef(const Json& j, const LoadContext& c, const std::string& p);
SceneObject* resolveObjectRef(const Json& j, const LoadContext& c, const std::string& p, bool allowTemplate);
Object* resolveTarget(const Json& j, const LoadContext& c, const std::string& p);
// The predicate lets this ordinary function test for a component class that only the calling
// template knows; `wanted` names that class for messages.
Component* resolveComponentRef(const Json& j, const LoadContext& c, const std::string& p,
                               const std::function<bool(Component*)>& fits, const char* wanted);
std::string describeTarget(const Object* o);

// The branch follows from T: scene object, component, or otherwise an asset. A new kind of Object
// that is none of these needs its own branch before the last one, or its references will be
// resolved as assets.
template <class T>
struct Codec<Ref<T>, std::enable_if_t<std::is_base_of_v<Object, T>>> {
    static void read(Ref<T>& v, const Json& j, const LoadContext& c, const std::string& p) {
        // A stored null clears the reference, overriding whatever the constructor had set.
        if (j.is_null()) {
            v = nullptr;
            return;
        }
        if constexpr (std::is_same_v<T, SceneObject>) {
            v = resolveObjectRef(j, c, p, true);
        } else if constexpr (std::is_base_of_v<Component, T>) {
            // The registered name serves only the error message. The dynamic cast decides what
            // fits, so a component of a class derived from T is accepted too.
            auto* tt = TypeRegistry::find(typeid(T));
            v = static_cast<T*>(resolveComponentRef(
                j, c, p, [](Component* k) { return dynamic_cast<T*>(k) != nullptr; },
                tt ? tt->name.c_str() : "component"));
        } else if constexpr (std::is_same_v<T, Asset>) {
            v = resolveAssetRef(j, c, p);
        } else {
            // Resolved as a general asset first and narrowed afterwards, so that a mismatch can
            // report the asset's path and its actual type.
            Asset* a = resolveAssetRef(j, c, p);
            T* t = dynamic_cast<T*>(a);
            if (!t) {
                auto* tt = TypeRegistry::find(typeid(T));
                c.fail(p, "asset \"" + a->path() + "\" is a " + a->typeName() + ", not a " +
                              (tt ? tt->name : std::string("fitting asset")));
            }
            v = t;
        }
    }
    // Gives JSON null for an empty reference, otherwise the text from `describeTarget`.
    static Json write(const Ref<T>& v) {
        T* t = v.get();
        if (!t) return nullptr;
        return describeTarget(t);
    }
    static Json schema() {
        if constexpr (std::is_same_v<T, SceneObject>) return {{"$ref", "#/$defs/objectRef"}};
        else if constexpr (std::is_base_of_v<Component, T>) return {{"$ref", "#/$defs/componentRef"}};
        else return {{"$ref", "#/$defs/assetRef"}};
    }
    // The map works on plain Object pointers, so the result is cast back to T. Empty references
    // are skipped, and targets outside the map are assigned back unchanged.
    static void remap(Ref<T>& v, const Remap& r) {
        if (T* t = v.get()) v = dynamic_cast<T*>(r.apply(t));
    }
};

template <class X>
struct Codec<std::vector<X>> {
    // Elements go into a temporary list that replaces `v` only at the end, so an error halfway
    // leaves the old contents intact. The third element of "/targets" reports its errors at
    // "/targets/2".
    static void read(std::vector<X>& v, const Json& j, const LoadContext& c, const std::string& p) {
        if (!j.is_array()) c.fail(p, "expected a list, got " + describeJson(j));
        std::vector<X> out(j.size());
        for (std::size_t i = 0; i < j.size(); ++i) Codec<X>::read(out[i], j[i], c, p + "/" + std::to_string(i));
        v = std::move(out);
    }
    static Json write(const std::vector<X>& v) {
        Json out = Json::array();
        for (auto& x : v) out.push_back(Codec<X>::write(x));
        return out;
    }
    static Json schema() { return {{"type", "array"}, {"items", Codec<X>::schema()}}; }
    // Exists for every element type, so even a list of numbers gets a `remap` closure in its
    // FieldInfo; for those it does nothing.
    static void remap(std::vector<X>& v, const Remap& r) {
        if constexpr (requires(X& x) { Codec<X>::remap(x, r); })
            for (auto& x : v) Codec<X>::remap(x, r);
    }
};

// ---------------------------------------------------------------------------------------------
// Inspector callback lists: entries {"target": <reference>, "method": "Shoot", "arg": value}.
struct CallbackEntry {
    Ref<Object> target;
    // Not owned. MethodInfo objects sit by value in `TypeInfo::methods`, so registering further
    // methods on that type can move them and leave such a pointer dangling.
    const MethodInfo* method = nullptr;
    bool hasArg = false;  // a static argument given with the entry
    Value arg;
};

// `passed` is the argument of the current call, or null when the list type carries none.
void invokeEntries(const std::vector<CallbackEntry>& entries, const Value* passed);
std::vector<CallbackEntry> readCallbackEntries(const Json& j, const LoadContext& c, const std::string& p,
                                               ArgKind listArg);
CallbackEntry makeCallbackEntry(Object* target, const std::string& method, ArgKind listArg,
                                std::optional<Value> arg);

// A typed shell around untyped entries: the template only converts the argument and supplies its
// kind, while the work is done by ordinary functions shared by all lists.
template <class... A>
class CallbackList {
    static_assert(sizeof...(A) <= 1, "callback lists take no argument or one");

public:
    std::vector<CallbackEntry> entries;

    void invoke(A... a) const {
        if constexpr (sizeof...(A) == 0) {
            invokeEntries(entries, nullptr);
        } else {
            // Folding over the comma expands the pack, which the assertion above limits to one
            // element here. The conversion happens once, and all entries see the same Value.
            Value v = (toValue(a), ...);
            invokeEntries(entries, &v);
        }
    }
    // For lists built in code: binds `method` of `target` by its reflected name.
    void add(Object* target, const std::string& method, std::optional<Value> arg = std::nullopt) {
        entries.push_back(makeCallbackEntry(target, method, listArg(), std::move(arg)));
    }
    bool empty() const { return entries.empty(); }
    std::size_t size() const { return entries.size(); }
    // Worked out at compile time: `CallbackList<>` gives None and `CallbackList<float>` gives
    // Float.
    static constexpr ArgKind listArg() {
        if constexpr (sizeof...(A) == 0) return ArgKind::None;
        else return (argKindOf<A>(), ...);
    }
};

Json writeCallbackEntries(const std::vector<CallbackEntry>& e);
Json callbackSchema(ArgKind listArg);

template <class... A>
struct Codec<CallbackList<A...>> {
    // Replaces the whole list, including entries added in code earlier. Should the reader throw,
    // the assignment never happens and the old entries stay.
    static void read(CallbackList<A...>& v, const Json& j, const LoadContext& c, const std::string& p) {
        v.entries = readCallbackEntries(j, c, p, CallbackList<A...>::listArg());
    }
    static Json write(const CallbackList<A...>& v) { return writeCallbackEntries(v.entries); }
    static Json schema() { return callbackSchema(CallbackList<A...>::listArg()); }
    // Redirects targets inside the copied tree to their copies, so a clone calls its own parts and
    // not the original's. The method pointer stays, as it describes the class and not the object.
    static void remap(CallbackList<A...>& v, const Remap& r) {
        for (auto& e : v.entries)
            if (Object* t = e.target.get()) e.target = r.apply(t);
    }
};

// ---------------------------------------------------------------------------------------------
// Registration: reflect<Gun>("Gun").base<Component>().field("aim", &Gun::aim).tooltip("...")
template <class C>
class TypeBuilder {
public:
    explicit TypeBuilder(TypeInfo& t) : t_(t) {
        t_.isAsset = std::is_base_of_v<Asset, C>;
        t_.isComponent = std::is_base_of_v<Component, C>;
        // The condition is tested at compile time because `new C()` would not even compile for an
        // abstract class.
        if constexpr (!std::is_abstract_v<C> && std::is_default_constructible_v<C>)
            t_.create = [] { return std::unique_ptr<Object>(new C()); };
    }

    template <class B>
    TypeBuilder& base() {
        static_assert(std::is_base_of_v<B, C>);
        // Looked up immediately, which is why registration must run from base to derived.
        t_.base = TypeRegistry::find(typeid(B));
        if (!t_.base) throw Error("type " + t_.name + ": its base must be registered first");
        return *this;
    }

    // B is separate from C because a pointer to an inherited member carries the class that
    // declares it, even when written as `&Gun::aim`.
    template <class B, class M>
    TypeBuilder& field(const std::string& key, M B::*member) {
        static_assert(std::is_base_of_v<B, C>);
        FieldInfo f;
        f.key = key;
        f.baseSchema = &Codec<M>::schema;
        // Only the member pointer is captured; the object comes with each call, so one closure
        // serves every instance.
        f.read = [member](Object& o, const Json& j, const LoadContext& c, const std::string& p) {
            Codec<M>::read(static_cast<C&>(o).*member, j, c, p);
        };
        f.write = [member](const Object& o) { return Codec<M>::write(static_cast<const C&>(o).*member); };
        f.copy = [member](const Object& src, Object& dst) {
            static_cast<C&>(dst).*member = static_cast<const C&>(src).*member;
        };
        // Asks at compile time whether the codec has a `remap`; for plain values such as int or
        // Color the closure stays empty.
        if constexpr (requires(M& m, const Remap& r) { Codec<M>::remap(m, r); })
            f.remap = [member](Object& o, const Remap& r) { Codec<M>::remap(static_cast<C&>(o).*member, r); };
        t_.fields.push_back(std::move(f));
        return *this;
    }

    // Metadata for the designers' tools; each applies to the field declared last.
    TypeBuilder& tooltip(std::string s) { return meta([&](FieldMeta& m) { m.tooltip = std::move(s); }); }
    TypeBuilder& label(std::string s) { return meta([&](FieldMeta& m) { m.label = std::move(s); }); }
    TypeBuilder& box(std::string s) { return meta([&](FieldMeta& m) { m.box = std::move(s); }); }
    TypeBuilder& showIf(std::string s) { return meta([&](FieldMeta& m) { m.showIf = std::move(s); }); }
    TypeBuilder& spacer() { return meta([](FieldMeta& m) { m.spacer = true; }); }
    // Advice for tools only. A minimum that loading must enforce is set with `atLeast` or `above`.
    TypeBuilder& min(double v) { return meta([&](FieldMeta& m) { m.min = v; }); }
    TypeBuilder& unit(std::string s) { return meta([&](FieldMeta& m) { m.unit = std::move(s); }); }
    // Enforced limits on the stored number, or on every number of a stored vector: a value out of
    // range is a load error at its place in the file, not a silent clamp.
    TypeBuilder& above(double bound) { return limit(bound, true); }
    TypeBuilder& atLeast(double bound) { return limit(bound, false); }

    template <class B>
    TypeBuilder& method(const std::string& name, void (B::*fn)()) {
        static_assert(std::is_base_of_v<B, C>);
        t_.methods.push_back({name, ArgKind::None, [fn](Object& o, const Value&) { (static_cast<C&>(o).*fn)(); }});
        return *this;
    }
    // A is deduced from the method's signature and fixes both the advertised kind and the
    // unpacking. The argument is a temporary, so a parameter may be a value or a const reference,
    // but not a mutable reference.
    template <class B, class A>
    TypeBuilder& method(const std::string& name, void (B::*fn)(A)) {
        static_assert(std::is_base_of_v<B, C>);
        t_.methods.push_back({name, argKindOf<A>(), [fn](Object& o, const Value& v) {
                                  (static_cast<C&>(o).*fn)(fromValue<A>(v));
                              }});
        return *this;
    }

private:
    // Wraps the field's current `read` in a check that runs before it, so a rejected value never
    // reaches the object. Limits stack: each call adds a layer, all of them must pass, and the one
    // declared last is tested first.
    TypeBuilder& limit(double bound, bool exclusive) {
        if (t_.fields.empty()) throw Error("type " + t_.name + ": a limit before any field");
        FieldInfo& f = t_.fields.back();
        f.limits.emplace_back(bound, exclusive);
        auto inner = std::move(f.read);
        f.read = [inner, bound, exclusive](Object& o, const Json& j, const LoadContext& c, const std::string& p) {
            auto check = [&](const Json& v, const std::string& at) {
                // Anything but a number is let through here, leaving the codec to report the wrong
                // type in its own words.
                if (!v.is_number()) return;
                const double x = v.get<double>();
                // With a bound of 0, `above` rejects 0 and accepts 0.5, while `atLeast` accepts 0
                // as well.
                if (exclusive ? x > bound : x >= bound) return;
                // A whole bound is printed as an integer, so the message says "must be above 0"
                // and not "above 0.0".
                Json b = bound == std::floor(bound) ? Json(static_cast<std::int64_t>(bound)) : Json(bound);
                c.fail(at, "must be " + std::string(exclusive ? "above " : "at least ") + b.dump() + ", got " + v.dump());
            };
            // Goes one level deep: elements that are arrays themselves count as non-numbers and
            // are not checked. An empty array passes.
            if (j.is_array())
                for (std::size_t i = 0; i < j.size(); ++i) check(j[i], p + "/" + std::to_string(i));
            else
                check(j, p);
            inner(o, j, c, p);
        };
        return *this;
    }
    // Runs the given function at once on the last field, so the callers' lambdas can capture their
    // arguments by reference.
    template <class F>
    TypeBuilder& meta(F&& f) {
        if (t_.fields.empty()) throw Error("type " + t_.name + ": metadata before any field");
        f(t_.fields.back().meta);
        return *this;
    }
    TypeInfo& t_;
};

// The builder writes straight into the registry entry, so each step of the chain takes effect
// immediately and no closing call is needed.
template <class C>
TypeBuilder<C> reflect(const std::string& name) {
    return TypeBuilder<C>(TypeRegistry::add(typeid(C), name));
}

// Registers under the C++ type, the same key the enum codec uses for its lookup. The order of
// `members` is kept.
template <class E>
void reflectEnum(const std::string& name, std::vector<std::pair<std::string, std::int64_t>> members,
                 bool flags = false) {
    auto& e = TypeRegistry::addEnum(typeid(E), name);
    e.members = std::move(members);
    e.flags = flags;
}

// Reads `fields` (a JSON object) into `o` by its reflected type: an unknown key is an error.
void readFields(Object& o, const TypeInfo& type, const Json& fields, const LoadContext& c, const std::string& p);
// Copies stored fields from `src` to `dst` (same type), then remaps references.
void copyFields(const Object& src, Object& dst, const TypeInfo& type);
// Run this once all copies are in the map: an original still missing from it is left in place, and
// the clone would go on pointing into the source tree.
void remapFields(Object& o, const TypeInfo& type, const Remap& r);
Json writeFields(const Object& o, const TypeInfo& type);

}  // namespace engine
