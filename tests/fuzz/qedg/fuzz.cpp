// Reads arbitrary bytes as a qedg cache document, then puts what loads through the mask layers,
// the layer origins and a frame player.
#include <cstdint>
#include <vector>

#include "engine/anim/edge.h"
#include "engine/anim/edge_player.h"
#include "engine/app/log.h"
#include "engine/gfx/bounds.h"
#include "tests/fuzz/anim_fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > (1u << 20))
        return 0;
    anim_fuzz::setup();
    std::vector<uint8_t> bytes = {'q', 'e', 'd', 'g'};
    bytes.insert(bytes.end(), data, data + size);
    QLoadFault fault;
    QEdge* edge = QEdge::create_from_memory(bytes.data(), static_cast<int32_t>(bytes.size()), "fuzz", &fault);
    if (!edge)
        return 0;
    edge->apply_mask_layers();
    edge->make_textures(0);
    edge->set_layer_origin(0.5f, 0.0f);
    auto* player = new QEdgePlayer(edge, 0);
    for (int i = 0; i < 16; ++i)
        player->step();
    player->release();
    edge->release();
    return 0;
}
