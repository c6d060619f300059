// Reads arbitrary bytes as a raw EDGE2 document (the cache form has its own target), then puts
// what loads through the palette, the mask layers, textures, the layer origins and a frame player. The
// first byte chooses the form: odd, the rest is an inflated body, wrapped here in a valid
// header and zlib stream so that mutations reach the chunk walk; even, the rest is a file.
#include <zlib.h>

#include <cstdint>
#include <cstring>
#include <vector>

#include "engine/anim/edge.h"
#include "engine/anim/edge_player.h"
#include "tests/fuzz/anim_fuzz_support.h"

namespace {

std::vector<uint8_t> wrap(const uint8_t* a_body, size_t a_size)
{
    uLongf packed = compressBound(static_cast<uLong>(a_size));
    std::vector<uint8_t> file = {'E', 'D', 'G', 'E', '2', 0, 0, 0};
    for (int i = 0; i < 4; ++i)
        file.push_back(static_cast<uint8_t>(a_size >> (8 * i)));
    const size_t head = file.size();
    file.resize(head + packed);
    compress2(file.data() + head, &packed, a_body, static_cast<uLong>(a_size), 1);
    file.resize(head + packed);
    return file;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // Bodies inflate up to 1032-fold: small inputs keep the allocations within the fuzzer's limits.
    if (size < 1 || size > (1u << 16))
        return 0;
    anim_fuzz::setup();
    std::vector<uint8_t> file = data[0] & 1 ? wrap(data + 1, size - 1) : std::vector<uint8_t>(data + 1, data + size);
    if (file.size() >= 4 && std::memcmp(file.data(), "qedg", 4) == 0)
        return 0;
    file.shrink_to_fit();
    QLoadFault fault;
    QEdge* edge = QEdge::create_from_memory(file.data(), static_cast<int32_t>(file.size()), "fuzz", &fault);
    if (!edge)
        return 0;
    edge->apply_palette();
    edge->apply_mask_layers();
    edge->make_textures(0);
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
