#include "engine/ui/UiSubsystem.h"

#include <algorithm>
#include <nlohmann/json.hpp>
#include <typeinfo>
#include <unordered_map>

#include "engine/input/Input.h"
#include "engine/object/SceneObject.h"
#include "engine/runtime/Engine.h"
#include "engine/ui/Text.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/ContentSizeFitter.h"
#include "engine/ui/EditMode.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/UiRect.h"

namespace engine {
namespace {

template <class Visit>
void walkActive(SceneObject& root, Visit& visit) {
    walkTree(root, [](const SceneObject& o) { return o.activeInHierarchy(); }, visit);
}

template <class Visit>
void walkScenes(Visit&& visit) {
    if (!Engine::exists()) return;
    for (Scene* s : Engine::current().loadedScenes())
        for (std::size_t i = 0; i < s->roots().size(); ++i) walkActive(*s->roots()[i], visit);
}

bool isHandler(const Component& c) {
    return dynamic_cast<const IPointerDownHandler*>(&c) || dynamic_cast<const IPointerUpHandler*>(&c) ||
           dynamic_cast<const IPointerClickHandler*>(&c);
}

// A rectangle with graphics is hit where a raycast-target graphic is (inside an image's rounded
// shape); one without any graphic is hit over its whole rectangle when it has a handler.
bool hittableAt(const SceneObject& o, const UiRect& rt, Vec2 screen) {
    const UiSpace space = rt.space();
    const Rect onScreen = space.toScreen(space.rect);
    if (!onScreen.contains(screen)) return false;
    bool hasGraphic = false, handler = false;
    for (auto& c : o.components()) {
        if (!c->isActiveAndEnabled()) continue;
        if (auto* g = dynamic_cast<const Graphic*>(c.get())) {
            if (!g->raycastTarget) continue;
            hasGraphic = true;
            const auto* img = dynamic_cast<const Image*>(g);
            if (!img || img->cornerRadius <= 0) return true;
            const Vec2 local = (screen - space.origin) / glm::max(space.scale, Vec2(1e-6f));
            if (img->containsLocal(local)) return true;
        } else if (isHandler(*c)) {
            handler = true;
        }
    }
    return !hasGraphic && handler;
}

template <class I>
SceneObject* handlerOf(SceneObject* o) {
    for (; o; o = o->parent())
        for (auto& c : o->components())
            if (c->isActiveAndEnabled() && dynamic_cast<I*>(c.get())) return o;
    return nullptr;
}

template <class I, class Call>
void deliver(SceneObject* o, Call call) {
    if (!o) return;
    std::vector<Ref<Component>> targets;
    for (auto& c : o->components())
        if (dynamic_cast<I*>(c.get())) targets.emplace_back(c.get());
    for (auto& r : targets)
        if (Component* c = r.get(); c && c->isActiveAndEnabled()) call(*dynamic_cast<I*>(c));
}

// Whether a component is a fitter or a text, remembered per dynamic type: the pass visits every
// object of every scene each frame, and two failing casts per component of a level full of
// enemies cost more than the layout itself.
bool mayLayOut(const Component& c) {
    static std::unordered_map<const std::type_info*, bool> known;
    const std::type_info* type = &typeid(c);
    auto it = known.find(type);
    if (it == known.end())
        it = known.emplace(type, dynamic_cast<const ContentSizeFitter*>(&c) || dynamic_cast<const Text*>(&c)).first;
    return it->second;
}

void fitAndLayout(SceneObject& root, bool walkInactiveRoot) {
    std::vector<Ref<ContentSizeFitter>> fitters;
    std::vector<Ref<Text>> texts;
    auto collect = [&](SceneObject& o) {
        for (auto& c : o.components()) {
            if (!mayLayOut(*c)) continue;
            if (auto* f = dynamic_cast<ContentSizeFitter*>(c.get())) fitters.emplace_back(f);
            if (auto* t = dynamic_cast<Text*>(c.get())) texts.emplace_back(t);
        }
    };
    if (walkInactiveRoot) {
        walkTree(root, [](const SceneObject& o) { return o.activeSelf(); }, collect);
    } else {
        walkActive(root, collect);
    }
    for (auto& f : fitters)
        if (ContentSizeFitter* fitter = f.get()) fitter->fit();
    for (auto& t : texts)
        if (Text* text = t.get(); text && text->enabled() && text->havePropertiesChanged()) text->ForceMeshUpdate();
}

}  // namespace

void UiSubsystem::boot(Engine& engine) {
    if (auto* input = engine.subsystem<InputSubsystem>())
        listener_ = input->addPointerListener([this](const PointerEvent& e) { handle(e); });
}

void UiSubsystem::shutdown(Engine& engine) {
    if (auto* input = engine.subsystem<InputSubsystem>(); input && listener_) input->removePointerListener(listener_);
    listener_ = 0;
}

std::vector<SceneObject*> UiSubsystem::hitAll(Vec2 screen) {
    struct Hit {
        int sortOrder;
        int order;
        SceneObject* object;
    };
    std::vector<Hit> hits;
    int order = 0;
    walkScenes([&](SceneObject& o) {
        ++order;
        const UiRect* rt = o.getComponent<UiRect>();
        if (!rt || !hittableAt(o, *rt, screen)) return;
        const Canvas* c = rt->canvas();
        hits.push_back({c ? c->sortOrder : 0, order, &o});
    });
    // Later in the hierarchy draws later, so on top; a higher sort order draws above all of a lower one.
    std::sort(hits.begin(), hits.end(), [](const Hit& a, const Hit& b) {
        return a.sortOrder != b.sortOrder ? a.sortOrder > b.sortOrder : a.order > b.order;
    });
    std::vector<SceneObject*> out;
    out.reserve(hits.size());
    for (auto& h : hits) out.push_back(h.object);
    return out;
}

SceneObject* UiSubsystem::hitTest(Vec2 screen) {
    auto all = hitAll(screen);
    return all.empty() ? nullptr : all.front();
}

void UiSubsystem::handle(const PointerEvent& e) {
    PointerEventData data;
    data.position = e.position;
    switch (e.kind) {
        case PointerEvent::Kind::Move: return;
        case PointerEvent::Kind::Down: {
            ++downs_;
            SceneObject* hit = hitTest(e.position);
            SceneObject* down = handlerOf<IPointerDownHandler>(hit);
            SceneObject* click = handlerOf<IPointerClickHandler>(hit);
            SceneObject* press = down ? down : click ? click : handlerOf<IPointerUpHandler>(hit);
            press_ = press;
            click_ = click;
            pressPosition_ = e.position;
            data.hit = hit;
            data.pressPosition = e.position;
            data.pointerPress = press;
            deliver<IPointerDownHandler>(down, [&](IPointerDownHandler& h) { h.OnPointerDown(data); });
            return;
        }
        case PointerEvent::Kind::Up: {
            ++ups_;
            SceneObject* press = press_.get();
            SceneObject* hit = hitTest(e.position);
            data.hit = hit;
            data.pressPosition = pressPosition_;
            data.pointerPress = press;
            deliver<IPointerUpHandler>(press, [&](IPointerUpHandler& h) { h.OnPointerUp(data); });
            SceneObject* click = click_.get();
            if (click && handlerOf<IPointerClickHandler>(hitTest(e.position)) == click) {
                ++clicks_;
                deliver<IPointerClickHandler>(click, [&](IPointerClickHandler& h) { h.OnPointerClick(data); });
            }
            press_ = nullptr;
            click_ = nullptr;
            return;
        }
    }
}

void UiSubsystem::layoutPass() {
    if (!Engine::exists()) return;
    for (Scene* s : Engine::current().loadedScenes())
        for (std::size_t i = 0; i < s->roots().size(); ++i) fitAndLayout(*s->roots()[i], false);
}

void UiSubsystem::lateUpdate(Engine&) { layoutPass(); }

nlohmann::json UiSubsystem::dump() const {
    // Every text and rectangle of the loaded scenes, inactive and hidden ones included: screens live
    // under a root hidden from the hierarchy, which the hierarchy part of the dump leaves out.
    nlohmann::json texts = nlohmann::json::array(), rects = nlohmann::json::array();
    if (Engine::exists()) {
        // Our own stack, as everywhere the whole hierarchy is walked: depth is not bounded by the
        // call stack. Texts and rectangles sit high in small UI trees, so the paths stay short.
        std::vector<std::pair<const SceneObject*, std::string>> stack;
        auto visit = [&](const SceneObject& o, const std::string& path) {
            for (auto& c : o.components()) {
                if (auto* t = dynamic_cast<const Text*>(c.get())) {
                    nlohmann::json entry = {{"path", path}, {"activeInHierarchy", o.activeInHierarchy()}};
                    entry.update(t->dumpState());
                    texts.push_back(std::move(entry));
                }
                if (auto* rt = dynamic_cast<const UiRect*>(c.get())) {
                    const Rect r = rt->screenRect();
                    rects.push_back({{"path", path},
                                     {"activeInHierarchy", o.activeInHierarchy()},
                                     {"screenRect", {r.min.x, r.min.y, r.width(), r.height()}}});
                }
            }
        };
        for (Scene* s : Engine::current().loadedScenes())
            for (auto& r : s->roots()) stack.emplace_back(r.get(), "");
        std::reverse(stack.begin(), stack.end());  // the first root on top
        while (!stack.empty()) {
            auto [o, parent] = std::move(stack.back());
            stack.pop_back();
            const std::string path = parent + "/" + o->name();
            visit(*o, path);
            for (std::size_t i = o->childCount(); i-- > 0;) stack.emplace_back(o->child(i), path);
        }
    }
    return {{"pointerDowns", downs_}, {"pointerUps", ups_}, {"clicks", clicks_}, {"texts", texts}, {"rects", rects}};
}

void runEditModePass(SceneObject& root) {
    std::vector<std::pair<Ref<Component>, EditModeUpdate*>> targets;
    auto collect = [&](SceneObject& o) {
        for (auto& c : o.components())
            if (auto* e = dynamic_cast<EditModeUpdate*>(c.get()); e && c->enabled()) targets.emplace_back(c.get(), e);
    };
    walkTree(root, [](const SceneObject& o) { return o.activeSelf(); }, collect);
    for (auto& [ref, e] : targets)
        if (ref.get()) e->editModeUpdate();
    fitAndLayout(root, true);
}

}  // namespace engine
