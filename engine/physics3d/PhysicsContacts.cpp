#include "engine/physics3d/PhysicsWorld.h"

#include <algorithm>

#include "engine/physics/ContactDelivery.h"
#include "engine/physics3d/Body.h"
#include "engine/physics3d/Collider.h"
#include "engine/physics3d/Physics.h"
#include "engine/runtime/Engine.h"
#include "engine/physics3d/PhysicsBullet.h"

namespace engine {

using namespace physics3d;

// --- contacts ------------------------------------------------------------------------------

bool PhysicsWorld::stale(const Contacts::value_type& kv) const {
    const Collider* a = kv.second.a.get();
    const Collider* b = kv.second.b.get();
    return !a || !b || !registered(*a) || !registered(*b) || keyOf(*a, *b) != kv.first;
}

void PhysicsWorld::settleContacts() {
    if (!contactsStale_ || delivering_) return;
    contactsStale_ = false;
    if (std::erase_if(contacts_, [this](const auto& kv) { return stale(kv); }) > 0) indexed_ = false;
}

bool PhysicsWorld::silent(Collider& a, Collider& b, Component::ContactHook stay) {
    return listeners(slot(a).listening, a.object(), stay) == 0 && listeners(slot(b).listening, b.object(), stay) == 0;
}

PhysicsWorld::PairKey PhysicsWorld::keyOf(const Collider& a, const Collider& b) const {
    const std::uint64_t x = slot(a).order;
    const std::uint64_t y = slot(b).order;
    return x < y ? PairKey{x, y} : PairKey{y, x};
}

// The step's contacts, sorted by pair. A solid pair Bullet tested this step reads its manifold;
// one it left alone (both sides asleep) kept its manifold as it was, and so its contact is the
// last step's, carried over without a look at the manifold or the colliders: at rest, a pile
// costs one look at its list entry. A manifold that went since takes its contact with it.
PhysicsWorld::Contacts PhysicsWorld::gatherContacts(bool& samePairs) {
    // The lists keep their room from step to step (a big scene's list would otherwise be fresh
    // memory, page by page, twice a step).
    settleContacts();
    Contacts& now = fresh_;
    now.clear();
    samePairs = false;
    const bool listenersStood = listenersAt_ == Component::liveChanges();
    listenersAt_ = Component::liveChanges();
    // A step without sweeps (they may add pairs) whose pairs are the last step's: the list is
    // brought up to date where it stands, and the delivery tells each pair's stay from it.
    auto asItStands = [&] {
        samePairs = true;
        released_.clear();
        Contacts all = std::move(contacts_);
        contacts_.clear();
        return all;
    };
    if (!fullGather_ && listenersStood && movers_.empty() && updateIndexed()) return asItStands();
    for (const TriggerPair& t : triggerPairs_) {
        if (!t.touching) continue;
        Collider* ca = colliderOf(t.a);
        Collider* cb = colliderOf(t.b);
        if (!ca || !cb) continue;
        now.emplace_back(keyOf(*ca, *cb), triggerContact(*ca, *cb));
    }
    // In the dispatcher's order: each manifold has its own place in that list.
    const int manifolds = dispatcher_->getNumManifolds();
    byPlace_.assign(static_cast<std::size_t>(manifolds), -1);
    for (std::size_t i = 0; i < tested_.size(); ++i)
        if (const int index = tested_[i].index; index >= 0 && index < manifolds)
            byPlace_[static_cast<std::size_t>(index)] = static_cast<int>(i);
    std::vector<PairKey>& apart = apart_;  // pairs tested this step that do not touch
    apart.clear();
    for (const int i : byPlace_) {
        if (i < 0) continue;
        const Tested& t = tested_[static_cast<std::size_t>(i)];
        // Only solid pairs that pass the pair rules have manifolds (see PairDispatcher).
        Collider* ca = t.a;
        Collider* cb = t.b;
        if (!ca || !cb) continue;
        const PairKey key = keyOf(*ca, *cb);
        if (!t.touching) {
            apart.push_back(key);
            continue;
        }
        Contact c;
        const bool swap = slot(*cb).order < slot(*ca).order;
        c.a = swap ? cb : ca;
        c.b = swap ? ca : cb;
        c.point = t.point;
        c.normal = swap ? -t.normal : t.normal;
        c.flipped = swap;
        c.staySilent = silent(*ca, *cb, Component::CollisionStay);
        c.manifold = t.manifold;
        now.emplace_back(key, c);
    }
    auto byKey = [](const auto& x, const auto& y) { return x.first < y.first; };
    if (!std::is_sorted(now.begin(), now.end(), byKey)) std::sort(now.begin(), now.end(), byKey);
    std::sort(apart.begin(), apart.end());
    std::sort(released_.begin(), released_.end());
    if (!fullGather_ && movers_.empty() && updateInPlace(now, apart, listenersStood)) {
        if (!indexed_) index(contacts_);
        return asItStands();
    }
    // The last step's solid contacts of the pairs left alone, merged in by pair.
    Contacts all = std::move(spare_);
    all.clear();
    all.reserve(now.size() + contacts_.size());
    auto fresh = now.begin();
    for (const auto& [k, c] : contacts_) {
        if (!c.manifold) continue;
        while (fresh != now.end() && fresh->first < k) all.push_back(*fresh++);
        if (fresh != now.end() && fresh->first == k) continue;  // tested, and touching
        if (ended(k, c, apart)) continue;
        all.emplace_back(k, c);
        if (!listenersStood) listenAgain(all.back().second);
    }
    released_.clear();
    all.insert(all.end(), fresh, now.end());
    return all;
}

// The last step's list with this step's tested contacts written over their pairs' entries, as
// long as that is what the merge in gatherContacts would make of it: false as soon as a pair
// starts or ends, or one pair holds several manifolds (the merge keeps one entry for those). What
// it wrote by then is what the merge takes anyway (the fresh contact of a tested pair).
bool PhysicsWorld::updateInPlace(const Contacts& fresh, const std::vector<PairKey>& apart, bool listenersStood) {
    auto f = fresh.begin();
    const PairKey* previous = nullptr;
    for (std::size_t i = 0; i < contacts_.size(); ++i) {
        auto& [k, c] = contacts_[i];
        if (previous && *previous == k) return false;
        previous = &k;
        if (f != fresh.end() && f->first < k) return false;  // a pair that starts
        if (f != fresh.end() && f->first == k) {
            if (std::next(f) != fresh.end() && std::next(f)->first == k) return false;
            // A pair whose manifold was let go and made again within the step: the new one is
            // told its place (see indexed_).
            if (btPersistentManifold* m = f->second.manifold; m != c.manifold) {
                if (m) m->m_companionIdA = static_cast<int>(i);
                if (!c.manifold) --looseEntries_;
                if (!m) ++looseEntries_;
            }
            c = f->second;
            ++f;
            continue;
        }
        // Left alone this step: it stands as it was, unless it ended.
        if (!c.manifold) return false;  // a trigger pair that no longer overlaps
        if (ended(k, c, apart)) return false;
        if (!listenersStood) listenAgain(c);
    }
    return f == fresh.end();
}

// The same as updateInPlace, without building the step's list: each tested manifold finds its
// contact by the place it was told, so that a step looks at neither the colliders nor the pairs
// Bullet left alone. False as soon as a pair starts or ends, or one pair holds several manifolds;
// what it wrote by then is what the merge takes anyway (the fresh contact of a tested pair), and
// the caller goes the long way. Only asked while no one's listeners changed since the last gather: a
// silent contact's stay then stays silent.
bool PhysicsWorld::updateIndexed() {
    if (!indexed_) return false;
    for (const auto& [m, entry] : released_)
        if (holds(entry, m)) return false;  // a contact whose manifold went
    for (const Tested& t : tested_) {
        if (!t.a || !t.b) continue;  // never a contact (see gatherContacts)
        if (t.shared) return false;
        const bool held = holds(t.entry, t.manifold);
        if (held != t.touching) return false;  // a pair that starts or ends
        if (!held) continue;
        Contact& c = contacts_[static_cast<std::size_t>(t.entry)].second;
        c.point = t.point;
        c.normal = c.flipped ? -t.normal : t.normal;
        // A hook found not overridden at its first call stops listening while the live components
        // stand: a contact that was listened to asks again, as a fresh one would.
        if (!c.staySilent) c.staySilent = silent(*t.a, *t.b, Component::CollisionStay);
    }
    // Trigger contacts are few: each touching pair's is made as the gather makes it, and put over
    // its entry, found by pair. Every contact without a manifold must be one of them.
    std::size_t found = 0;
    for (const TriggerPair& t : triggerPairs_) {
        if (!t.touching) continue;
        Collider* ca = colliderOf(t.a);
        Collider* cb = colliderOf(t.b);
        if (!ca || !cb) continue;
        const PairKey key = keyOf(*ca, *cb);
        auto at = std::lower_bound(contacts_.begin(), contacts_.end(), key, [](const auto& e, const PairKey& k) { return e.first < k; });
        if (at == contacts_.end() || at->first != key || at->second.manifold) return false;
        at->second = triggerContact(*ca, *cb);
        ++found;
    }
    return found == looseEntries_;
}

// The contact of a trigger pair whose shapes overlap, as the gather makes it.
PhysicsWorld::Contact PhysicsWorld::triggerContact(Collider& ca, Collider& cb) {
    Contact c;
    const bool swap = slot(cb).order < slot(ca).order;
    c.a = swap ? &cb : &ca;
    c.b = swap ? &ca : &cb;
    c.trigger = true;
    c.staySilent = silent(ca, cb, Component::TriggerStay);
    return c;
}

// Tells every solid contact's manifold its place in the list (see indexed_). Asked before the
// list is delivered, while every manifold in it stands.
void PhysicsWorld::index(Contacts& list) {
    looseEntries_ = 0;
    for (std::size_t i = 0; i < list.size(); ++i) {
        if (btPersistentManifold* m = list[i].second.manifold) m->m_companionIdA = static_cast<int>(i);
        else ++looseEntries_;
    }
    indexed_ = true;
}

// A solid contact of a pair the step left alone ended if the pair was tested apart or its
// manifold went.
bool PhysicsWorld::ended(const PairKey& k, const Contact& c, const std::vector<PairKey>& apart) const {
    return std::binary_search(apart.begin(), apart.end(), k) ||
           std::binary_search(released_.begin(), released_.end(), std::pair<const btPersistentManifold*, int>(c.manifold, 0),
                              [](const auto& x, const auto& y) { return x.first < y.first; });
}

// Who listens to a carried contact's stay may have changed since it was found.
void PhysicsWorld::listenAgain(Contact& c) {
    Collider* a = c.a.get();
    Collider* b = c.b.get();
    c.staySilent = a && b && silent(*a, *b, Component::CollisionStay);
}
void PhysicsWorld::deliver(Contacts now, bool same) {
    using Phase = ContactPhase;
    auto send = [this](Collider& self, Collider& other, Phase phase, const Contact& c, bool selfIsA) {
        if (!registered(self) || !registered(other)) return;
        auto hit = [&] {
            Collision col;
            Body* mine = slot(self).body;
            col.collider = &other;
            col.body = slot(other).body;
            col.gameObject = &other.object();
            col.point = c.point;
            col.normal = selfIsA ? c.normal : -c.normal;
            col.relativeVelocity = (mine ? velocity(mine->id()) : Vec3(0)) - (col.body ? velocity(col.body->id()) : Vec3(0));
            return col;
        };
        static constexpr ContactHooks<Collider, Collision> hooks{
            {&Component::onTriggerEnter, &Component::onTriggerStay, &Component::onTriggerExit},
            {&Component::onCollisionEnter, &Component::onCollisionStay, &Component::onCollisionExit},
            Component::TriggerEnter};
        // A hook may add colliders, and the slots move as they grow: the delivery works on a copy
        // of what is known of the listeners, which goes back to the slot afterwards.
        ContactListeners known = slot(self).listening;
        deliverContact(self.object(), known, phase, c.trigger, other, hit, hooks,
                       [&] { return registered(self) && registered(other); });
        if (ShapeSlot* s = live(self.id()); s && s->owner == &self) s->listening = known;
    };
    auto both = [&](Phase phase, const Contact& c) {
        if (Collider* a = c.a.get(); a)
            if (Collider* b = c.b.get(); b) send(*a, *b, phase, c, true);
        if (Collider* b = c.b.get(); b)
            if (Collider* a = c.a.get(); a) send(*b, *a, phase, c, false);
    };
    // Both lists are sorted by pair: one walk finds what started, continued and ended, and tells
    // it as it goes. Both are this call's own, so what a hook does to the world's list (a collider
    // removed) cannot pull them from under the walk; the pairs of a collider removed meanwhile
    // are dropped from the new list afterwards.
    // When the gather found the same pairs as the last step (`same`), `now` is the world's list
    // itself, brought up to date: every pair in it continues.
    if (!same) index(now);
    Contacts was = std::move(contacts_);
    contacts_.clear();
    ++delivering_;
    auto w = was.begin();
    for (const auto& [k, c] : now) {
        for (; w != was.end() && w->first < k; ++w) both(Phase::Exit, w->second);
        const bool continued = same || (w != was.end() && w->first == k);
        if (!same && continued) ++w;
        if (continued && c.staySilent && listenersAt_ == Component::liveChanges()) continue;
        both(continued ? Phase::Stay : Phase::Enter, c);
    }
    for (; w != was.end(); ++w) both(Phase::Exit, w->second);
    --delivering_;
    contacts_ = std::move(now);
    if (!same) {
        was.clear();
        spare_ = std::move(was);  // its room serves the next step's list
    }
    settleContacts();
}
}  // namespace engine
