/*
 * Reads, resolves and writes template references. Reading checks that the template exists and
 * keeps its path with the function that builds it; the first get() runs that function and caches
 * the tree. Other forms are resolved while reading, so they arrive already built.
 */
#include "engine/data/TemplateRef.h"

namespace engine {

SceneObject* TemplateRef::get() const {
    if (SceneObject* t = built_.get()) return t;
    if (path_.empty() || !build_) return nullptr;
    SceneObject* t = build_(path_);
    if (!t) throw Error(file_, place_, "no template \"" + path_ + "\"");
    built_ = t;
    return t;
}

void Codec<TemplateRef>::read(TemplateRef& v, const Json& j, const LoadContext& c, const std::string& p) {
    // Clears any earlier path, builder and tree, so null leaves the reference unset.
    v = TemplateRef{};
    if (j.is_null()) return;
    // Anything but a template path reads, and fails, as a plain object reference does.
    if (!c.templateExists || !j.is_object() || !j.contains("template") || !j["template"].is_string()) {
        v.built_ = resolveObjectRef(j, c, p, true);
        v.set_ = true;
        if (j.is_object() && j.contains("template")) v.path_ = j["template"].get<std::string>();
        return;
    }
    const std::string path = j["template"].get<std::string>();
    if (!c.templ || !c.templateExists(path)) c.fail(p, "no template \"" + path + "\"");
    v.path_ = path;
    v.file_ = c.file;
    // The full place is worked out now because get() may run long after this load context is gone.
    v.place_ = c.prefix ? c.prefix() + p : p;
    v.build_ = c.templ;
    v.set_ = true;
}

Json Codec<TemplateRef>::write(const TemplateRef& v) {
    // The path comes first so that building the tree does not change what is written.
    if (!v.path().empty()) return {{"template", v.path()}};
    if (SceneObject* t = v.built_.get()) return describeTarget(t);
    return nullptr;
}

}  // namespace engine
