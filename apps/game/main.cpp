#include "game/GameModule.h"

int main() {
    game::registerGameModule();
    return 0;
}
