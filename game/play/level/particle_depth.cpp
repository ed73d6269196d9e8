/*
 * Copies the sprite's sorting values to the emitter once, at start; later changes to the sprite
 * are not followed.
 */
#include "game/play/level/particle_depth.h"

#include "engine/core/game_object.h"
#include "engine/render/renderers.h"

DT_DEFINE_COMPONENT(ParticleDepth)

void ParticleDepth::start() {
    auto* sprite = getComponent<dt::SpriteRenderer>();
    auto* particles = getComponent<dt::ParticleEmitter>();
    if (!sprite || !particles) return;
    particles->sortingLayer = sprite->sortingLayer;
    particles->orderInLayer = sprite->orderInLayer;
}
