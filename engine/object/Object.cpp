#include "engine/object/Object.h"

#include <cxxabi.h>

#include <cstdlib>
#include <memory>
#include <typeinfo>
#include <vector>

namespace engine {

struct Object::Table {
    std::vector<Slot> slots{Slot{}};  // slot 0 is never used, so a zero Ref is always null
    std::vector<std::uint32_t> free;
};

Object::Table& Object::table() {
    static Table* t = new Table;  // never freed: see slots_
    return *t;
}

Object::Object() {
    auto& t = table();
    if (!t.free.empty()) {
        slot_ = t.free.back();
        t.free.pop_back();
    } else {
        slot_ = static_cast<std::uint32_t>(t.slots.size());
        t.slots.push_back(Slot{});
        slots_ = t.slots.data();
        slotCount_ = static_cast<std::uint32_t>(t.slots.size());
    }
    t.slots[slot_].object = this;
    generation_ = t.slots[slot_].generation;
}

Object::~Object() { retire(); }

void Object::retire() {
    if (slot_ == 0) return;  // slot 0 is never handed out: given up already
    auto& t = table();
    auto& s = t.slots[slot_];
    s.object = nullptr;
    if (++s.generation == 0) s.generation = 1;  // generation 0 marks an unset Ref
    t.free.push_back(slot_);
    slot_ = 0;
}

std::string Object::typeName() const {
    if (auto* t = typeInfo()) return typeLookup_.name(*t);
    int status = 0;
    std::unique_ptr<char, void (*)(void*)> d(abi::__cxa_demangle(typeid(*this).name(), nullptr, nullptr, &status),
                                             std::free);
    return status == 0 && d ? d.get() : typeid(*this).name();
}

}  // namespace engine
