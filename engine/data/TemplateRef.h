#pragma once
#include <cstddef>
#include <functional>
#include <string>

#include "engine/data/Reflection.h"

namespace engine {

// A template reference, {"template": "Folder/Name"}, whose tree is built the first time it is
// asked for rather than when the file naming it is read. The levels name a dozen segment
// templates between them and a run plays one level or a few, so building them all while the
// level list loads would be most of start-up. A path to no file still fails when the reference is
// read; a fault inside the template is the same error, naming the template's file and the place
// in it, raised by the first get() instead of the load.
//
// A database told to build templates as they are read (the content check) resolves the reference
// on the spot, so that a level leaning on a bad template is reported as it always was.
class TemplateRef {
public:
    TemplateRef() = default;
    TemplateRef(std::nullptr_t) {}                                     // NOLINT: as for Ref
    TemplateRef(SceneObject* built) : built_(built), set_(built) {}  // NOLINT: a built tree, from code

    // The template, built now if it was not yet; null when unset. A template that cannot be built
    // throws Error, and is tried again by the next call.
    SceneObject* get() const;
    // The content path given in the file; empty for an unset reference or one made from a tree.
    const std::string& path() const { return path_; }
    bool assigned() const { return set_; }
    // True once the tree exists (always for a reference made from a tree).
    bool built() const { return built_.get() != nullptr; }

private:
    friend struct Codec<TemplateRef>;
    std::string path_;
    std::string file_, place_;  // where the reference was read, for a template gone since
    std::function<SceneObject*(const std::string&)> build_;
    mutable Ref<SceneObject> built_;
    bool set_ = false;
};

template <>
struct Codec<TemplateRef> {
    static void read(TemplateRef& v, const Json& j, const LoadContext& c, const std::string& p);
    static Json write(const TemplateRef& v);
    static Json schema() { return Codec<Ref<SceneObject>>::schema(); }
};

}  // namespace engine
