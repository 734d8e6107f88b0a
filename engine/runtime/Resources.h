#pragma once
#include <string>
#include <vector>

#include "engine/runtime/Engine.h"

namespace engine {

// Named resources: the assets under "Resources/" of the content folder.
struct Resources {
    // The asset named `name`, or null when there is none or it is of another type.
    template <class T>
    static T* load(const std::string& name) {
        auto& db = Engine::current().assets();
        const std::string path = "Resources/" + name;
        if (!db.exists(path)) return nullptr;
        return dynamic_cast<T*>(db.load(path));
    }
    // Every asset of type T in the resource folder `folder`, by name.
    template <class T>
    static std::vector<T*> loadAll(const std::string& folder) {
        auto& db = Engine::current().assets();
        std::vector<T*> out;
        for (auto& path : db.list("Resources/" + folder))
            if (auto* t = dynamic_cast<T*>(db.load(path))) out.push_back(t);
        return out;
    }
};

}  // namespace engine
