#pragma once

namespace engine {

class SceneObject;

// Components that also run in the editor outside play (layouts, text effects) implement this; an
// edit-mode pass calls it where play would call the frame update.
class EditModeUpdate {
public:
    virtual ~EditModeUpdate() = default;
    virtual void editModeUpdate() = 0;
};

}  // namespace engine
