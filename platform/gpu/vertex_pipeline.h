// The per-vertex half of the fixed-function pipeline: reading flexible-format vertices, the
// world x view x projection transform and per-vertex lighting.
#pragma once

#include <vector>

#include "platform/gpu/gpu_types.h"
#include "platform/gpu/rasterizer.h"

namespace plat {

struct VertexLayout {
    uint32_t fvf = 0;
    uint32_t size = 0; // bytes per vertex
    bool pretransformed = false;
    int normal = -1, diffuse = -1, specular = -1, tex0 = -1; // byte offsets, -1 when absent
    bool tex0_u_only = false;                                // the first coordinate set is one float: v reads 0
};

// Layout of a flexible vertex format; false for formats this device does not draw (positions
// other than xyz / xyzrhw, blend weights).
bool decode_fvf(uint32_t fvf, VertexLayout* out);
uint32_t fvf_vertex_size(uint32_t fvf);

struct VertexStageState {
    Matrix world, view, projection;
    bool lighting = true;
    uint32_t ambient = 0;
    bool specular_enable = false;
    bool color_vertex = true;
    bool local_viewer = true;
    bool normalize_normals = false;
    uint32_t diffuse_source = 1, specular_source = 2, ambient_source = 0, emissive_source = 0;
    Material material;
    std::vector<Light> lights; // the enabled ones
};

// What the vertex stage derives from its state, worked out once and kept for every draw until the
// state changes: the combined transforms and the enabled lights in view space.
struct PreparedVertexStage {
    struct ViewLight {
        Light light;
        Vec3 pos, dir;                    // dir: towards the light for directional lights, the cone's axis for spots
        float cos_theta = 1, cos_phi = 1; // halves of the inner and outer cone angles
    };
    VertexStageState state;
    // world x view, world x view x projection. The combined matrix has its subnormal entries
    // flushed to zero of the same sign, as a graphics processor's vertex unit reads them: the
    // screen projection's far plane at the largest float makes its depth scale subnormal, which
    // then puts every vertex at depth 0 instead of clipping those in front of the plane z = 0.
    Matrix wv, wvp;
    Matrix normal;  // the inverse transpose of world x view (world x view itself when singular)
    bool view_is_identity = false; // the view matrix is the identity, bit for bit
    ColorValue global_ambient;
    std::vector<ViewLight> lights; // only with lighting on
};
void prepare_vertex_stage(const VertexStageState& st, PreparedVertexStage* out);
// Works out again what follows the world matrix (the combined transforms and the normal matrix)
// after out->state.world changed: the rest of a prepared stage does not depend on it.
void prepare_vertex_world(PreparedVertexStage* out);

// Transforms and lights count vertices starting at data (stride bytes apart) into out.
// Lighting follows the fixed-function equation in view space:
//   diffuse  = emissive + ambient_m x (ambient_rs + sum atten_i ambient_i)
//              + sum atten_i diffuse_m x diffuse_i x max(0, N.L_i),   alpha = diffuse_m alpha
//   specular = sum atten_i specular_m x specular_i x (N.H_i)^power  (only with specular enabled)
// with atten = 1 for directional lights and 1 / (a0 + a1 d + a2 d^2) within range for point and
// spot lights (spots also times the cone factor), H = normalise(L + V) (V towards the eye at the origin, or (0, 0, -1)
// without the local viewer). Channels are clamped to [0, 1].
void process_vertices(const PreparedVertexStage& pre, const VertexLayout& layout, const uint8_t* data,
                      uint32_t stride, uint32_t count, RasterVertex* out);

} // namespace plat
