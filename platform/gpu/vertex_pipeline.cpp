#include "platform/gpu/vertex_pipeline.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "platform/gpu/gpu_math.h"

namespace plat {
namespace {

inline float rdf(const uint8_t* p)
{
    float f;
    std::memcpy(&f, p, 4);
    return f;
}
inline uint32_t rdu(const uint8_t* p)
{
    uint32_t v;
    std::memcpy(&v, p, 4);
    return v;
}

ColorValue unpack(uint32_t c)
{
    return {float((c >> 16) & 0xFF) / 255.0f, float((c >> 8) & 0xFF) / 255.0f, float(c & 0xFF) / 255.0f,
            float(c >> 24) / 255.0f};
}

[[gnu::always_inline]] inline void to_channels(const ColorValue& c, float out[4])
{
    auto cl = [](float v) { return std::clamp(v, 0.0f, 1.0f) * 255.0f; };
    out[0] = cl(c.b);
    out[1] = cl(c.g);
    out[2] = cl(c.r);
    out[3] = cl(c.a);
}

// A colour word's bytes as floats, lowest first: widened to 32-bit lanes and converted four at
// a time where the processor has the vectors (byte values convert exactly either way).
void word_channels(uint32_t c, float out[4])
{
#if defined(__SSE2__)
    const __m128i zero = _mm_setzero_si128();
    const __m128i words = _mm_unpacklo_epi8(_mm_cvtsi32_si128(int(c)), zero);
    _mm_storeu_ps(out, _mm_cvtepi32_ps(_mm_unpacklo_epi16(words, zero)));
#else
    for (int i = 0; i < 4; ++i)
        out[i] = float((c >> (8 * i)) & 0xFF);
#endif
}

bool is_positive_zero(float f)
{
    uint32_t bits;
    std::memcpy(&bits, &f, 4);
    return bits == 0;
}

// Whether the specular colour of every vertex lit with this stage is exactly +0 whatever its
// normal and position: a specular material of +0 (not taken from the vertices) times a sum that
// is finite and not negative. Directional lights have an attenuation of 1 and a power of 0 makes
// every highlight factor 1, so that sum is at most the lights' count times their largest
// specular channel.
bool specular_always_zero(const PreparedVertexStage& pre, bool from_vertex)
{
    const VertexStageState& st = pre.state;
    if (from_vertex || st.material.power != 0.0f)
        return false;
    const ColorValue& ms = st.material.specular;
    if (!is_positive_zero(ms.r) || !is_positive_zero(ms.g) || !is_positive_zero(ms.b))
        return false;
    for (const PreparedVertexStage::ViewLight& vl : pre.lights) {
        const ColorValue& s = vl.light.specular;
        if (vl.light.type != light_type::directional)
            return false;
        for (float c : {s.r, s.g, s.b})
            if (!(c >= 0.0f && c <= 1.0e30f))
                return false;
    }
    return pre.lights.size() < 1000;
}

} // namespace

bool decode_fvf(uint32_t f, VertexLayout* out)
{
    VertexLayout l;
    l.fvf = f;
    uint32_t pos = f & fvf::position_mask;
    uint32_t off;
    if (pos == fvf::xyz)
        off = 12;
    else if (pos == fvf::xyzrhw) {
        off = 16;
        l.pretransformed = true;
    } else
        return false;
    if (f & fvf::normal) {
        l.normal = int(off);
        off += 12;
    }
    if (f & fvf::psize)
        off += 4;
    if (f & fvf::diffuse) {
        l.diffuse = int(off);
        off += 4;
    }
    if (f & fvf::specular) {
        l.specular = int(off);
        off += 4;
    }
    uint32_t tex = (f & fvf::tex_count_mask) >> fvf::tex_count_shift;
    if (tex > 8)
        return false;
    if (tex) {
        l.tex0 = int(off);
        l.tex0_u_only = (f >> 16 & 3) == 3;
    }
    // Texture coordinate sets are two floats each unless their size bits say otherwise.
    for (uint32_t i = 0; i < tex; ++i) {
        uint32_t code = (f >> (16 + 2 * i)) & 3;
        static const uint32_t sizes[4] = {8, 12, 16, 4};
        off += sizes[code];
    }
    l.size = off;
    *out = l;
    return true;
}

uint32_t fvf_vertex_size(uint32_t f)
{
    VertexLayout l;
    return decode_fvf(f, &l) ? l.size : 0;
}

namespace {

// m times the identity gives m itself, bit for bit, when each entry is finite and none is -0:
// each entry is then its own product by 1 plus products by 0 that are zeros, and only an entry
// of -0 would come out as +0 (and an infinity times 0 as not a number). Tested on the entries'
// bits, without a branch per entry.
bool times_identity_is_itself(const Matrix& m)
{
    uint32_t bits[16];
    std::memcpy(bits, m.m, sizeof(bits));
    bool bad = false;
    for (const uint32_t b : bits)
        bad |= ((b & 0x7F800000u) == 0x7F800000u) | (b == 0x80000000u);
    return !bad;
}

// Subnormal entries flushed to a zero of their sign (a zero exponent keeps the sign bit alone).
void flush_subnormals(Matrix* m)
{
    uint32_t bits[16];
    std::memcpy(bits, m->m, sizeof(bits));
    for (uint32_t& b : bits)
        b = (b & 0x7F800000u) == 0 ? b & 0x80000000u : b;
    std::memcpy(m->m, bits, sizeof(bits));
}

} // namespace

void prepare_vertex_world(PreparedVertexStage* out)
{
    const VertexStageState& st = out->state;
    // The engine's view is mostly the identity: one product fewer for every new world matrix.
    if (out->view_is_identity && times_identity_is_itself(st.world))
        out->wv = st.world;
    else
        out->wv = matrix_multiply(st.world, st.view);
    out->wvp = matrix_multiply(out->wv, st.projection);
    flush_subnormals(&out->wvp);
    out->normal = out->wv;
    Matrix inv;
    if (st.lighting && matrix_inverse(out->wv, &inv))
        out->normal = matrix_transpose(inv);
}

void prepare_vertex_stage(const VertexStageState& st, PreparedVertexStage* out)
{
    out->state = st;
    const Matrix identity = matrix_identity();
    out->view_is_identity = std::memcmp(&st.view, &identity, sizeof(Matrix)) == 0;
    prepare_vertex_world(out);
    out->global_ambient = unpack(st.ambient);
    out->lights.clear();
    if (!st.lighting)
        return;
    for (const Light& L : st.lights) {
        PreparedVertexStage::ViewLight v{L, {}, {}, 1, 1};
        if (L.type == light_type::directional) {
            v.dir = vec3_normalize(vec3_transform_normal(L.direction, st.view)) * -1.0f;
        } else {
            v.pos = vec3_transform_coord(L.position, st.view);
            if (L.type == light_type::spot) {
                v.dir = vec3_normalize(vec3_transform_normal(L.direction, st.view));
                v.cos_theta = std::cos(L.theta * 0.5f);
                v.cos_phi = std::cos(L.phi * 0.5f);
            }
        }
        out->lights.push_back(v);
    }
}

void process_vertices(const PreparedVertexStage& pre, const VertexLayout& layout, const uint8_t* data,
                      uint32_t stride, uint32_t count, RasterVertex* out)
{
    const VertexStageState& st = pre.state;
    const Matrix& wv = pre.wv;
    const Matrix& wvp = pre.wvp;
    const Matrix& normal_m = pre.normal;
    const bool lit = st.lighting && !layout.pretransformed;
    const ColorValue global = pre.global_ambient;
    // Which material colours the vertices give; the others are the material's for every vertex.
    const bool diffuse_from_vertex = st.color_vertex && layout.diffuse >= 0;
    const bool specular_from_vertex = st.color_vertex && layout.specular >= 0;
    auto from_vertex = [&](uint32_t src) {
        return (diffuse_from_vertex && src == material_source::color1)
               || (specular_from_vertex && src == material_source::color2);
    };
    // Highlights that are +0 at every vertex are not worked out (the sum below would be
    // multiplied by that +0).
    const bool specular_lit = st.specular_enable && !specular_always_zero(pre, from_vertex(st.specular_source));
    // The view-space position: for lights with a position and for highlights seen from it.
    bool need_position = specular_lit && st.local_viewer;
    for (const PreparedVertexStage::ViewLight& vl : pre.lights)
        need_position = need_position || vl.light.type != light_type::directional;
    // Without the position a vertex's colours follow from its normal and its two colours alone:
    // a vertex whose bytes of those equal the last lit one's takes its colours (the faces of a
    // box share their normal at each corner).
    struct LightingKey {
        uint8_t normal[12] = {};
        uint32_t diffuse = 0, specular = 0;
        bool operator==(const LightingKey&) const = default;
    };
    LightingKey last_key;
    const RasterVertex* last_lit = nullptr;
    for (uint32_t i = 0; i < count; ++i) {
        const uint8_t* p = data + size_t(i) * stride;
        RasterVertex& o = out[i];
        Vec3 pos{rdf(p), rdf(p + 4), rdf(p + 8)};
        if (layout.pretransformed) {
            float rhw = rdf(p + 12);
            o.x = pos.x;
            o.y = pos.y;
            o.z = pos.z;
            o.w = rhw != 0.0f ? 1.0f / rhw : 1.0f;
        } else {
            Vec4 c = vec3_transform(pos, wvp);
            o.x = c.x;
            o.y = c.y;
            o.z = c.z;
            o.w = c.w;
        }
        if (layout.tex0 >= 0) {
            o.u = rdf(p + layout.tex0);
            o.v = layout.tex0_u_only ? 0.0f : rdf(p + layout.tex0 + 4);
        } else {
            o.u = o.v = 0;
        }
        uint32_t vdiff = layout.diffuse >= 0 ? rdu(p + layout.diffuse) : 0xFFFFFFFFu;
        uint32_t vspec = layout.specular >= 0 ? rdu(p + layout.specular) : 0;
        if (!lit) {
            word_channels(vdiff, o.diffuse);
            word_channels(vspec, o.specular);
            continue;
        }
        LightingKey key;
        if (!need_position) {
            if (layout.normal >= 0)
                std::memcpy(key.normal, p + layout.normal, sizeof(key.normal));
            key.diffuse = vdiff;
            key.specular = vspec;
            if (last_lit && key == last_key) {
                std::copy(last_lit->diffuse, last_lit->diffuse + 4, o.diffuse);
                std::copy(last_lit->specular, last_lit->specular + 4, o.specular);
                continue;
            }
        }
        auto source = [&](uint32_t src, const ColorValue& mat) {
            if (diffuse_from_vertex && src == material_source::color1)
                return unpack(vdiff);
            if (specular_from_vertex && src == material_source::color2)
                return unpack(vspec);
            return mat;
        };
        ColorValue md = source(st.diffuse_source, st.material.diffuse);
        ColorValue ma = source(st.ambient_source, st.material.ambient);
        ColorValue me = source(st.emissive_source, st.material.emissive);
        ColorValue ms = source(st.specular_source, st.material.specular);
        const Vec3 P = need_position ? vec3_transform_coord(pos, wv) : Vec3{0, 0, 0};
        Vec3 N = layout.normal >= 0 ? vec3_transform_normal(
                     {rdf(p + layout.normal), rdf(p + layout.normal + 4), rdf(p + layout.normal + 8)}, normal_m)
                                    : Vec3{0, 0, 0};
        if (st.normalize_normals)
            N = vec3_normalize(N);
        ColorValue amb = global, dif{}, spe{};
        for (const PreparedVertexStage::ViewLight& vl : pre.lights) {
            const Light& L = vl.light;
            Vec3 Ldir;
            float atten = 1.0f;
            if (L.type == light_type::directional) {
                Ldir = vl.dir;
            } else {
                Vec3 d = vl.pos - P;
                float dist = vec3_length(d);
                if (dist > L.range)
                    continue;
                Ldir = dist > 0 ? d * (1.0f / dist) : Vec3{0, 0, 0};
                float den = L.attenuation0 + L.attenuation1 * dist + L.attenuation2 * dist * dist;
                atten = den > 0 ? 1.0f / den : 1.0f;
                if (L.type == light_type::spot) {
                    // Full inside the inner cone, none outside the outer one, a falloff power between.
                    float rho = vec3_dot(vl.dir, Ldir * -1.0f);
                    float spot = rho > vl.cos_theta ? 1.0f
                                 : rho <= vl.cos_phi
                                     ? 0.0f
                                     : std::pow((rho - vl.cos_phi) / (vl.cos_theta - vl.cos_phi), L.falloff);
                    atten *= spot;
                }
            }
            amb.r += atten * L.ambient.r;
            amb.g += atten * L.ambient.g;
            amb.b += atten * L.ambient.b;
            float ndl = vec3_dot(N, Ldir);
            if (ndl <= 0)
                continue;
            dif.r += atten * L.diffuse.r * ndl;
            dif.g += atten * L.diffuse.g * ndl;
            dif.b += atten * L.diffuse.b * ndl;
            if (specular_lit) {
                Vec3 V = st.local_viewer ? vec3_normalize(P * -1.0f) : Vec3{0, 0, -1};
                float ndh = vec3_dot(N, vec3_normalize(Ldir + V));
                if (ndh > 0) {
                    float k = atten * std::pow(ndh, st.material.power);
                    spe.r += k * L.specular.r;
                    spe.g += k * L.specular.g;
                    spe.b += k * L.specular.b;
                }
            }
        }
        ColorValue outd{me.r + ma.r * amb.r + md.r * dif.r, me.g + ma.g * amb.g + md.g * dif.g,
                        me.b + ma.b * amb.b + md.b * dif.b, md.a};
        ColorValue outs{ms.r * spe.r, ms.g * spe.g, ms.b * spe.b, 0.0f};
        to_channels(outd, o.diffuse);
        to_channels(outs, o.specular);
        if (!need_position) {
            last_key = key;
            last_lit = &o;
        }
    }
}

} // namespace plat
