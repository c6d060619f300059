// The small characters that put map and screen features into the character lists: the action
// restriction area, the glowing block, the black background screen and one character per
// background layer.
#pragma once
#include <cstdint>
#include "engine/app/app.h"
#include "game/core/chara.h"

class QBGLayer;

// An area that stops the player's slide (kind 1) or roll (kind 2) while the player touches it.
class tslCRestrictAction : public tslCChara {
public:
    // a_world in world units.
    tslCRestrictAction(const QRect& a_world, int32_t a_kind);
};

// A glowing solid block; also adds its rectangle to the collision world.
tslCChara* CBlock_Create(const QRect& a_world);

// The black screen behind the scene, as dark as the larger of the two black alphas.
class tslCBlackScreen : public tslCChara {
public:
    tslCBlackScreen();
};

// One background layer of the map (the map's background owns the layer).
class tslCBGLayerChara : public tslCChara {
public:
    tslCBGLayerChara(bool a_front, int32_t a_depth, QBGLayer* a_layer);
};
