/*
 * Builds a level one segment at a time along z. Create() resolves the templates and resets the
 * build state; the caller then repeats GetNextItem() until allObjectsCreated() is true. The slot
 * index selects the start, a middle list or the end, and _instantiate() places the copy, widens
 * the level's bounds and moves the running depth on. That state lives in the asset itself, so
 * Create() must come before each new build. The codec at the end reads and writes the middle lists
 * as JSON.
 */
#include "game/levels/LevelCreator.h"

#include "engine/core/Random.h"
#include "engine/runtime/Engine.h"
#include "game/app/AppLogs.h"
#include "game/app/AppUtils.h"

namespace game {

using engine::SceneObject;
using engine::TemplateRef;

void LevelCreator::Create() {
    (void)StartObject_.get();
    // Both the single template and the list are resolved whatever the random flags say. This
    // happens before the resets below, so an error thrown here leaves the state of the previous
    // build as it was.
    for (const TemplateRef& t : StartObjects_) (void)t.get();
    for (const LevelMidList& list : MiddleLists_)
        for (const TemplateRef& t : list.MiddleObjects_) (void)t.get();
    (void)EndObject_.get();
    for (const TemplateRef& t : EndObjects_) (void)t.get();
    _startZ = StartDistance_;
    _index = 0;
    _placed.clear();
    _bounds = {};
    _hasBounds = false;
    // Slot 0 is the start, the middles follow from 1, and the end takes _endIndex. Middle lists of
    // 3 and 2 slots give 6, so there are seven slots and the build is done when _index reaches 7.
    _endIndex = 1;
    for (const LevelMidList& list : MiddleLists_) _endIndex += list.slotCount();
}

// A null result does not mean the level is finished, since an empty slot gives null too; loop on
// allObjectsCreated() instead. A call past the end slot falls through to _getMiddle(), which logs
// an error.
SceneObject* LevelCreator::GetNextItem() {
    if (_index == 0) return _getStart();
    if (_index == _endIndex) return _getEnd();
    return _getMiddle();
}

SceneObject* LevelCreator::_getStart() {
    return _instantiate(getOrRandom(UseRandomStart, StartObject_, StartObjects_).get());
}

SceneObject* LevelCreator::_getEnd() { return _instantiate(getOrRandom(UseRandomEnd, EndObject_, EndObjects_).get()); }

SceneObject* LevelCreator::_getMiddle() {
    // The offset is the first slot of the list being looked at. With lists of 3 and 2 slots, index
    // 5 skips the first list, finds the second at offset 4 and takes its object 1.
    int offset = 1;
    for (const LevelMidList& list : MiddleLists_) {
        const int count = list.slotCount();
        if (count < 1) continue;
        if (offset <= _index && _index < offset + count) {
            // A random list that counts slots but names no templates falls back to this empty
            // reference instead of indexing an empty vector.
            static const TemplateRef none;
            if (list.UseRandomMiddle) return _instantiate(getOrRandom(true, none, list.MiddleObjects_).get());
            return _instantiate(list.MiddleObjects_[static_cast<std::size_t>(_index - offset)].get());
        }
        offset += count;
    }
    // The index moves on even here, so a caller looping until allObjectsCreated() still comes to
    // an end.
    _index += 1;
    AppLogs::Error("LevelCreator: _getMiddle: Index out of range", true);
    return nullptr;
}

// An empty slot still gets an entry in _placed, the gap and an index step; it only adds no depth
// of its own. A start at 10 with a template 20 deep and a gap of 10 puts the next slot at 40.
SceneObject* LevelCreator::_instantiate(SceneObject* templ) {
    SceneObject* copy = nullptr;
    _placed.emplace_back(templ ? templ->name() : std::string(), _startZ);
    if (templ) {
        // The template keeps its own x and y; only its z gives way to the running depth.
        const engine::Vec3 p = templ->localPosition();
        copy = engine::Engine::current().instantiate(*templ, {p.x, p.y, _startZ}, engine::Quat(1, 0, 0, 0));
        if (copy) {
            const engine::Bounds b = AppUtils::GetBounds(*copy);
            // A box without size is left out, so a copy that draws nothing cannot stretch the
            // level's bounds.
            if (b.size != engine::Vec3(0)) {
                // The first box replaces the default one instead of merging with it, so the
                // default never affects the result.
                if (_hasBounds) _bounds.encapsulate(b);
                else _bounds = b;
                _hasBounds = true;
            }
        }
        // Measured on the template: the copy's own start-up may already have moved or hidden parts.
        _startZ += AppUtils::GetBounds(*templ).size.z;
    }
    _startZ += ObjectsDistance_;
    _index += 1;
    return copy;
}

const TemplateRef& LevelCreator::getOrRandom(bool useRandom, const TemplateRef& defaultObj,
                                            const std::vector<TemplateRef>& list) {
    // The list size is passed as the upper bound, so this relies on range() excluding it.
    if (useRandom && !list.empty()) return list[static_cast<std::size_t>(engine::Random::range(0, static_cast<int>(list.size())))];
    return defaultObj;
}

void LevelCreator::onLoaded() {
    const std::string file =
        engine::Engine::exists() ? engine::Engine::current().assets().displayFile(path()) : path() + ".json";
    for (std::size_t i = 0; i < MiddleLists_.size(); ++i) {
        const LevelMidList& list = MiddleLists_[i];
        // The count matters only for random lists, so a negative one elsewhere passes without a
        // warning. Nothing is corrected here; slotCount() does the treating as 0.
        if (list.UseRandomMiddle && list.MiddleRandomObjectsCount_ < 0)
            AppLogs::Warning(file + ": /fields/_MiddleLists/" + std::to_string(i) +
                                 "/_MiddleRandomObjectsCount: a negative count fills no slot",
                             true);
    }
}

nlohmann::json LevelCreator::dumpState() const {
    nlohmann::json placed = nlohmann::json::array();
    for (const auto& [name, z] : _placed) placed.push_back({{"segment", name.empty() ? nlohmann::json(nullptr) : nlohmann::json(name)}, {"z", z}});
    return {{"LevelNumber", LevelNumber}, {"startZ", _startZ}, {"index", _index}, {"endIndex", _endIndex},
            {"placed", placed}, {"bottom", _hasBounds ? nlohmann::json(_bounds.min().y) : nlohmann::json(nullptr)}};
}

}  // namespace game

namespace engine {

void Codec<game::LevelMidList>::read(game::LevelMidList& v, const Json& j, const LoadContext& c,
                                     const std::string& p) {
    if (!j.is_object()) c.fail(p, "expected a middle list object, got " + describeJson(j));
    // Resetting first gives a key that is left out its default instead of a value from an earlier
    // read.
    v = game::LevelMidList{};
    for (auto& [key, value] : j.items()) {
        const std::string at = p + "/" + key;
        if (key == "UseRandomMiddle") Codec<bool>::read(v.UseRandomMiddle, value, c, at);
        else if (key == "_MiddleRandomObjectsCount") Codec<int>::read(v.MiddleRandomObjectsCount_, value, c, at);
        else if (key == "_MiddleObjects") Codec<std::vector<TemplateRef>>::read(v.MiddleObjects_, value, c, at);
        else c.fail(at, "unknown field \"" + key + "\" of a middle list");
    }
}

// The stored keys put the underscore in front where the members have it behind. read(), write()
// and schema() must change together, because read() and the schema both reject unknown keys.
Json Codec<game::LevelMidList>::write(const game::LevelMidList& v) {
    return {{"UseRandomMiddle", v.UseRandomMiddle},
            {"_MiddleRandomObjectsCount", v.MiddleRandomObjectsCount_},
            {"_MiddleObjects", Codec<std::vector<TemplateRef>>::write(v.MiddleObjects_)}};
}

Json Codec<game::LevelMidList>::schema() {
    return {{"type", "object"},
            {"additionalProperties", false},
            {"properties",
             {{"UseRandomMiddle", Codec<bool>::schema()},
              {"_MiddleRandomObjectsCount", Codec<int>::schema()},
              {"_MiddleObjects", Codec<std::vector<TemplateRef>>::schema()}}}};
}

}  // namespace engine
