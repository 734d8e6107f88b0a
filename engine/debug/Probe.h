#pragma once
#include <string>

#include "engine/object/Component.h"

namespace engine {

// A designer's probe: callback lists call Mark to log when something happened, in game time and
// frames. Headless runs read these lines back from the dump.
class Probe : public Component {
public:
    void Mark(std::string label);
};

}  // namespace engine
