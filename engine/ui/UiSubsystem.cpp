#include "engine/ui/UiSubsystem.h"

#include <algorithm>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <typeinfo>
#include <unordered_map>

#include "engine/input/Input.h"
#include "engine/object/SceneObject.h"
#include "engine/runtime/Engine.h"
#include "engine/text/Font.h"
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

bool isHandler(const Component& c) {
    return dynamic_cast<const IPointerDownHandler*>(&c) || dynamic_cast<const IPointerUpHandler*>(&c) ||
           dynamic_cast<const IPointerClickHandler*>(&c);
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

// Whether a component is a fitter or a text, remembered per dynamic type: the edit-mode pass
// visits every object of a tree, and two failing casts per component cost more than the layout.
bool mayLayOut(const Component& c) {
    static std::unordered_map<const std::type_info*, bool> known;
    const std::type_info* type = &typeid(c);
    auto it = known.find(type);
    if (it == known.end())
        it = known.emplace(type, dynamic_cast<const ContentSizeFitter*>(&c) || dynamic_cast<const Text*>(&c)).first;
    return it->second;
}

// What a fitter's result depends on, as of its last fit. While all of it stands, fitting again
// would shape the same text to the same preferred size and find the rectangle already at it.
struct FitInputs {
    std::string text;
    const Font* font = nullptr;
    float fontSize = 0, lineSpacing = 0;
    bool richText = false;
    FitMode horizontal = FitMode::Unconstrained, vertical = FitMode::Unconstrained;
    Vec2 padding{0, 0};
    Vec2 rectSize{0, 0};
    bool valid = false;

    bool matches(const ContentSizeFitter& f, const Text& t, Vec2 size) const {
        return valid && horizontal == f.horizontalFit && vertical == f.verticalFit && padding == f.padding &&
               fontSize == t.fontSize &&
               lineSpacing == t.lineSpacing && richText == t.richText && font == t.font.get() && rectSize == size &&
               text == t.text;
    }
    void take(const ContentSizeFitter& f, const Text& t, Vec2 size) {
        text = t.text;
        font = t.font.get();
        fontSize = t.fontSize;
        lineSpacing = t.lineSpacing;
        richText = t.richText;
        horizontal = f.horizontalFit;
        vertical = f.verticalFit;
        padding = f.padding;
        rectSize = size;
        valid = true;
    }
};

struct FitterEntry {
    Ref<ContentSizeFitter> fitter;
    Ref<UiRect> rect;
    Ref<Text> text;
    FitInputs last;
};

// The fitters and texts of one root, in hierarchy order: a root's fitters run before its texts.
struct LayoutGroup {
    std::vector<FitterEntry> fitters;
    std::vector<Ref<Text>> texts;
};

// An object a pointer may hit, with what deciding a hit needs of it taken once: the casts of its
// components are what made every event cost a walk's worth of dynamic casts.
struct HitTarget {
    Ref<SceneObject> object;
    Ref<UiRect> rect;
    // The target whose object is this one's parent (its space is the parent space), or -1.
    int parent = -1;
    Ref<Canvas> rootCanvas;  // set when the object is a root canvas: its space is the canvas's
    Ref<Canvas> canvas;      // the nearest canvas up the hierarchy, whose sort order it draws with
    struct Shape {
        Ref<Graphic> graphic;
        bool image;  // an Image, whose rounded corners shape where it is hit
    };
    std::vector<Shape> graphics;          // live graphics, in component order
    std::vector<Ref<Component>> handlers;  // live pointer handlers

    // A rectangle with graphics is hit where a raycast-target graphic is (inside an image's
    // rounded shape); one without any graphic is hit over its whole rectangle when it has a
    // handler. What can change without a live change (raycastTarget, the corners, a component
    // destroyed on its own) is read now.
    bool hitAt(const UiSpace& space, Vec2 screen) const {
        if (!space.toScreen(space.rect).contains(screen)) return false;
        bool hasGraphic = false;
        for (const Shape& s : graphics) {
            const Graphic* g = s.graphic.get();
            if (!g || !g->isActiveAndEnabled() || !g->raycastTarget) continue;
            hasGraphic = true;
            const auto* img = s.image ? static_cast<const Image*>(g) : nullptr;
            if (!img || img->cornerRadius <= 0) return true;
            const Vec2 local = (screen - space.origin) / glm::max(space.scale, Vec2(1e-6f));
            if (img->containsLocal(local)) return true;
        }
        if (hasGraphic) return false;
        for (const Ref<Component>& h : handlers)
            if (const Component* c = h.get(); c && c->isActiveAndEnabled()) return true;
        return false;
    }
    const Canvas* sortCanvas() const {
        if (const Canvas* c = canvas.get()) return c;
        const UiRect* rt = rect.get();
        return canvas.assigned() && rt ? rt->canvas() : nullptr;  // destroyed since: the next one up
    }
};

// What the UI needs of the live components - the layout components and the objects a pointer can
// hit - taken from the engine's live list and kept for as long as that list stands (it is rebuilt
// only when a component switches on or off or an object moves in a hierarchy). So a steady frame
// neither walks the scenes nor casts a component to find them.
struct UiIndex {
    std::shared_ptr<const std::vector<Ref<Component>>> builtFrom;
    std::vector<LayoutGroup> layout;
    std::vector<HitTarget> targets;
    std::vector<UiSpace> spaces;  // scratch of the hit test, one per target

    void refresh() {
        auto live = Engine::current().liveComponents();
        if (live == builtFrom) return;
        // Fitters keep what they last fitted across rebuilds, or every switch of a component would
        // shape every fitted text again.
        std::unordered_map<std::uint32_t, FitterEntry> kept;
        for (auto& g : layout)
            for (auto& f : g.fitters)
                if (f.fitter.get()) kept.emplace(f.fitter->slot(), std::move(f));
        layout.clear();
        targets.clear();
        const SceneObject* lastObject = nullptr;
        const SceneObject* lastRoot = nullptr;
        std::unordered_map<const SceneObject*, int> targetOf;
        for (const Ref<Component>& r : *live) {
            Component* c = r.get();
            if (!c) continue;
            SceneObject& o = c->object();
            if (&o != lastObject) {
                lastObject = &o;
                if (UiRect* rt = o.getComponent<UiRect>()) {
                    // Parents come before their children in hierarchy order.
                    const auto p = targetOf.find(o.parent());
                    const int parent = p == targetOf.end() ? -1 : p->second;
                    targetOf.emplace(&o, static_cast<int>(targets.size()));
                    HitTarget t{&o, rt, parent, {}, {}, {}, {}};
                    Canvas* own = o.getComponent<Canvas>();
                    if (own && own->isRoot()) t.rootCanvas = own;
                    // The nearest canvas from here up: this object's own, else its parent's.
                    if (own) t.canvas = own;
                    else if (parent >= 0) t.canvas = targets[static_cast<std::size_t>(parent)].canvas;
                    else t.canvas = rt->canvas();
                    for (auto& oc : o.components()) {
                        if (!oc->isActiveAndEnabled()) continue;
                        if (auto* g = dynamic_cast<Graphic*>(oc.get())) t.graphics.push_back({g, dynamic_cast<Image*>(g) != nullptr});
                        else if (isHandler(*oc)) t.handlers.emplace_back(oc.get());
                    }
                    targets.push_back(std::move(t));
                }
            }
            if (!mayLayOut(*c)) continue;
            const SceneObject* root = &o;
            while (root->parent()) root = root->parent();
            if (root != lastRoot || layout.empty()) {
                layout.emplace_back();
                lastRoot = root;
            }
            if (auto* f = dynamic_cast<ContentSizeFitter*>(c)) {
                FitterEntry e;
                if (auto it = kept.find(f->slot()); it != kept.end() && it->second.fitter.get() == f) e = std::move(it->second);
                e.fitter = f;
                e.rect = o.getComponent<UiRect>();
                e.text = o.getComponent<Text>();
                layout.back().fitters.push_back(std::move(e));
            }
            if (auto* t = dynamic_cast<Text*>(c)) layout.back().texts.emplace_back(t);
        }
        builtFrom = std::move(live);
    }
};

UiIndex& uiIndex() {
    static UiIndex index;
    return index;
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
        if (Text* text = t.get(); text && text->enabled() && text->needsLayout()) text->ForceMeshUpdate();
}

}  // namespace

void UiSubsystem::boot(Engine& engine) {
    if (auto* input = engine.subsystem<InputSubsystem>())
        listener_ = input->subscribePointer([this](const PointerEvent& e) { handle(e); });
}

void UiSubsystem::shutdown(Engine&) { listener_.end(); }

std::vector<SceneObject*> UiSubsystem::hitAll(Vec2 screen) {
    struct Hit {
        int sortOrder;
        int order;
        SceneObject* object;
    };
    std::vector<Hit> hits;
    if (!Engine::exists()) return {};
    UiIndex& index = uiIndex();
    index.refresh();
    // Each target's space from its parent's, computed once per event down the hierarchy, instead
    // of every target walking up to its canvas again.
    std::vector<UiSpace>& spaces = index.spaces;
    spaces.resize(index.targets.size());
    int order = 0;
    for (std::size_t i = 0; i < index.targets.size(); ++i) {
        const HitTarget& t = index.targets[i];
        ++order;
        SceneObject* o = t.object.get();
        const UiRect* rt = t.rect.get();
        if (!o || !rt) continue;
        if (const Canvas* root = t.rootCanvas.get()) spaces[i] = root->rootSpace();
        else if (t.parent >= 0 && index.targets[static_cast<std::size_t>(t.parent)].rect.get())
            spaces[i] = rt->spaceIn(spaces[static_cast<std::size_t>(t.parent)]);
        else spaces[i] = rt->space();
        if (!t.hitAt(spaces[i], screen)) continue;
        const Canvas* c = t.sortCanvas();
        hits.push_back({c ? c->sortOrder : 0, order, o});
    }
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
            // The up handlers may have changed what lies under the pointer; a click goes where the
            // release landed as hit before them, so one hit test serves the whole release.
            SceneObject* click = click_.get();
            if (click && handlerOf<IPointerClickHandler>(hit) == click) {
                ++clicks_;
                deliver<IPointerClickHandler>(click, [&](IPointerClickHandler& h) { h.OnPointerClick(data); });
            }
            press_ = nullptr;
            click_ = nullptr;
            return;
        }
        case PointerEvent::Kind::Cancel: {
            ++cancels_;
            SceneObject* press = press_.get();
            data.hit = nullptr;
            data.pressPosition = pressPosition_;
            data.pointerPress = press;
            deliver<IPointerCancelHandler>(press, [&](IPointerCancelHandler& h) { h.OnPointerCancel(data); });
            press_ = nullptr;
            click_ = nullptr;
            return;
        }
    }
}

void UiSubsystem::layoutPass() {
    if (!Engine::exists()) return;
    UiIndex& index = uiIndex();
    index.refresh();
    for (LayoutGroup& g : index.layout) {
        for (FitterEntry& e : g.fitters) {
            ContentSizeFitter* fitter = e.fitter.get();
            if (!fitter) continue;
            const UiRect* rt = e.rect.get();
            const Text* text = e.text.get();
            if (!rt || !text || !fitter->enabled()) {
                fitter->fit();  // finds nothing to do, as it decides for itself
                e.last.valid = false;
                continue;
            }
            if (e.last.matches(*fitter, *text, rt->size())) continue;
            fitter->fit();
            if (UiRect* r = e.rect.get(); r && e.text.get()) e.last.take(*fitter, *e.text.get(), r->size());
        }
        for (auto& t : g.texts)
            if (Text* text = t.get(); text && text->enabled() && text->needsLayout()) text->ForceMeshUpdate();
    }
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
    return {{"pointerDowns", downs_}, {"pointerUps", ups_}, {"clicks", clicks_},
            {"pointerCancels", cancels_}, {"texts", texts}, {"rects", rects}};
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
