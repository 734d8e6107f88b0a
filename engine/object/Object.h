#pragma once
#include <cstdint>
#include <string>
#include <typeinfo>

namespace engine {

class TypeInfo;

// How an object finds its reflected type, from the reflection above it.
struct TypeLookup {
    const TypeInfo* (*find)(const std::type_info& cpp) = nullptr;
    const std::string& (*name)(const TypeInfo& type) = nullptr;
};

// Base of everything the engine hands out references to: scene objects, components and assets.
// Each object owns a slot in one table; a Ref keeps the slot and the slot's generation, so a
// reference to a destroyed object reads as missing instead of pointing at freed memory.
class Object {
public:
    Object();
    virtual ~Object();
    Object(const Object&) = delete;
    Object& operator=(const Object&) = delete;

    std::uint32_t slot() const { return slot_; }
    std::uint32_t generation() const { return generation_; }

    const std::string& name() const { return name_; }
    void setName(std::string name) { name_ = std::move(name); }

    // The reflected type, or null for a class that was never registered.
    const TypeInfo* typeInfo() const { return typeLookup_.find ? typeLookup_.find(typeid(*this)) : nullptr; }
    // The reflected type name, or the C++ name when unregistered.
    std::string typeName() const;

    // Looks a slot up; null when the generation no longer matches. Inline: every Ref read of
    // every frame comes through here.
    static Object* resolve(std::uint32_t slot, std::uint32_t generation) {
        if (slot >= slotCount_) return nullptr;
        const Slot& s = slots_[slot];
        return s.generation == generation ? s.object : nullptr;
    }

    // Reflection lives above objects (engine/data): its registry hands itself in here when it
    // registers its first type, since before then no type has reflected information.
    static void setTypeLookup(TypeLookup lookup) { typeLookup_ = lookup; }

private:
    static inline TypeLookup typeLookup_{};
    struct Slot {
        Object* object = nullptr;
        std::uint32_t generation = 1;
    };
    // The table's storage as of its last growth, read by resolve. Constant-initialised, so it is
    // valid (empty) before any static constructor runs; the table itself is never freed, so a
    // reference read while statics are torn down still finds it.
    static inline const Slot* slots_ = nullptr;
    static inline std::uint32_t slotCount_ = 0;
    struct Table;
    static Table& table();

    friend class Engine;
    // Gives the slot up before the object is freed: references read as missing from now on,
    // while the memory stays until the engine frees a whole frame's destroys at once.
    void retire();

    std::uint32_t slot_ = 0;
    std::uint32_t generation_ = 0;
    std::string name_;
};

// A non-owning, generation-checked reference. Null and stale references both read as missing.
template <class T>
class Ref {
public:
    Ref() = default;
    Ref(std::nullptr_t) {}
    Ref(T* p) {  // NOLINT: a Ref is meant to be taken from a pointer without ceremony
        if (p) {
            slot_ = static_cast<const Object*>(p)->slot();
            generation_ = static_cast<const Object*>(p)->generation();
        }
    }
    template <class U>
        requires std::is_convertible_v<U*, T*>
    Ref(const Ref<U>& other) : Ref(other.get()) {}

    T* get() const {
        if (generation_ == 0) return nullptr;
        return static_cast<T*>(Object::resolve(slot_, generation_));
    }
    T* operator->() const { return get(); }
    T& operator*() const { return *get(); }
    explicit operator bool() const { return get() != nullptr; }
    // True when the reference was set at some point, even if its target is gone since.
    bool assigned() const { return generation_ != 0; }

    friend bool operator==(const Ref& a, const Ref& b) { return a.slot_ == b.slot_ && a.generation_ == b.generation_; }
    friend bool operator==(const Ref& a, const T* b) { return a.get() == b; }

private:
    std::uint32_t slot_ = 0;
    std::uint32_t generation_ = 0;
};

}  // namespace engine
