// How tall each enemy of the shipped levels stands on a 540 x 960 screen when it is the one to
// shoot, the nearest left (the others before it cleared): through the overview camera where the
// framing puts it, through the same camera held where it starts (as a fixed overview would show
// it), and through the aim camera turned onto it. Prints the table and holds every enemy to 40 px.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include "engine/camera/Camera.h"
#include "engine/core/Application.h"
#include "engine/object/SceneObject.h"
#include "engine/prefs/PrefStore.h"
#include "engine/runtime/Engine.h"
#include "game/GameModule.h"
#include "game/app/AppUtils.h"
#include "game/gameplay/Visualization.h"

using engine::Vec3;

namespace {

const std::string kContent = std::string(TEST_CONTENT_DIR) + "/../../content";
constexpr float kWidth = 540, kHeight = 960;
constexpr float kLeast = 40;  // px

struct Eye {
    Vec3 position;
    engine::Quat rotation;
    float fieldOfView;
};

// Pixels between the projections of the enemy's feet and the top of its head, as the renderer
// projects: the eye looks along its +z.
float pixelsTall(const Eye& eye, const engine::SceneObject& enemy) {
    const engine::Bounds b = game::AppUtils::GetBounds(enemy);
    const Vec3 c = b.center;
    const engine::Mat4 world = glm::translate(engine::Mat4(1), eye.position) * glm::mat4_cast(eye.rotation);
    const engine::Mat4 view = glm::scale(engine::Mat4(1), Vec3(1, 1, -1)) * glm::inverse(world);
    const engine::Mat4 vp = glm::perspective(glm::radians(eye.fieldOfView), kWidth / kHeight, 0.1f, 300.0f) * view;
    auto screenY = [&](const Vec3& p) {
        const glm::vec4 clip = vp * glm::vec4(p, 1);
        return (1 - (clip.y / clip.w + 1) / 2) * kHeight;
    };
    return std::abs(screenY({c.x, b.min().y, c.z}) - screenY({c.x, b.max().y, c.z}));
}

// The aim camera from where it stands, turned to look at the enemy's middle.
Eye aimedAt(const engine::SceneObject& aim, float fieldOfView, const engine::SceneObject& enemy) {
    const Vec3 from = aim.position();
    const Vec3 to = game::AppUtils::GetBounds(enemy).center;
    const Vec3 d = glm::normalize(to - from);
    const float yaw = glm::degrees(std::atan2(d.x, d.z));
    const float pitch = glm::degrees(-std::asin(d.y));
    return {from, engine::eulerToQuat({pitch, yaw, 0}), fieldOfView};
}

struct Row {
    int level;
    std::string enemy;
    float z, before, framed, aim;
};

std::vector<Row> measure(int level) {
    engine::Application::reset();
    engine::Prefs::use(engine::PrefStore::openInMemory());
    engine::Prefs::store().setInt("User_Level", level);
    std::vector<Row> rows;
    {
        engine::Engine eng(engine::EngineOptions{kContent});
        eng.boot("Game");
        engine::SceneObject* overview = nullptr;
        engine::SceneObject* aim = nullptr;
        eng.forEachObject([&](engine::SceneObject& o) {
            if (o.name() == "Overview Camera") overview = &o;
            if (o.name() == "Aim Camera") aim = &o;
        });
        if (!overview || !aim) {
            ADD_FAILURE() << "no overview or aim camera";
            return rows;
        }
        const Eye start{overview->position(), overview->rotation(), overview->getComponent<engine::VirtualCamera>()->fieldOfView};
        const float aimFov = aim->getComponent<engine::VirtualCamera>()->fieldOfView;
        eng.step(0.02);
        std::vector<engine::Ref<engine::SceneObject>> enemies;
        eng.forEachObject([&](engine::SceneObject& o) {
            if (o.activeInHierarchy() && o.compareTag("enemy")) enemies.emplace_back(&o);
        });
        // The nearest first, as a player (and the autoplayer) takes them.
        std::stable_sort(enemies.begin(), enemies.end(), [&](const auto& a, const auto& b) {
            return glm::length(a->position() - aim->position()) < glm::length(b->position() - aim->position());
        });
        for (auto& ref : enemies) {
            engine::SceneObject* e = ref.get();
            if (!e) continue;
            for (int i = 0; i < 150; ++i) eng.step(0.02);  // the camera settles
            const Eye now{overview->position(), overview->rotation(), start.fieldOfView};
            rows.push_back({level, e->parent() ? e->parent()->name() : e->name(), e->position().z, pixelsTall(start, *e),
                            pixelsTall(now, *e), pixelsTall(aimedAt(*aim, aimFov, *e), *e)});
            eng.destroy(e);
            eng.step(0.02);
        }
    }
    engine::Prefs::use(nullptr);
    engine::Application::reset();
    return rows;
}

}  // namespace

TEST(Framing, EveryEnemyStandsAtLeast40PxTallWhenItIsTheOneToShoot) {
    game::registerGameModule();
    std::printf("level  segment                 z     overview held  overview framed    aim\n");
    for (int level = 1; level <= 10; ++level) {
        const auto rows = measure(level);
        EXPECT_FALSE(rows.empty()) << "level " << level;
        for (const Row& r : rows) {
            std::printf("%5d  %-20s %6.1f  %13.1f  %15.1f  %5.1f\n", r.level, r.enemy.c_str(), r.z, r.before, r.framed, r.aim);
            EXPECT_GE(r.framed, kLeast) << "level " << level << ", " << r.enemy << " at z " << r.z << " on the overview";
            EXPECT_GE(r.aim, kLeast) << "level " << level << ", " << r.enemy << " at z " << r.z << " through the aim";
        }
    }
}
