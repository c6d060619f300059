// Reads arbitrary bytes as a raw EDGE2 document (the cache form has its own target), then puts
// what loads through the palette, the mask layers, the layer origins and a frame player.
#include <cstdint>
#include <cstring>

#include "engine/anim/edge.h"
#include "engine/anim/edge_player.h"
#include "engine/app/log.h"
#include "engine/gfx/bounds.h"
#include "tests/fuzz/anim_fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // Bodies inflate up to 1032-fold: small inputs keep the allocations within the fuzzer's limits.
    if (size > (1u << 16) || (size >= 4 && std::memcmp(data, "qedg", 4) == 0))
        return 0;
    anim_fuzz::setup();
    QLoadFault fault;
    QEdge* edge = QEdge::create_from_memory(data, static_cast<int32_t>(size), "fuzz", &fault);
    if (!edge)
        return 0;
    edge->apply_palette();
    edge->apply_mask_layers();
    edge->set_layer_origin(0.5f, 0.0f);
    auto* player = new QEdgePlayer(edge, -1);
    for (int i = 0; i < 16; ++i)
        player->step();
    player->set(edge, 0);
    for (int i = 0; i < 16; ++i)
        player->step();
    player->release();
    edge->release();
    return 0;
}
