#include "platform/gpu/rasterizer.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <type_traits>

#include "platform/gpu/linear_quad.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#if defined(__GNUC__) && defined(__x86_64__)
#include <immintrin.h>
#endif

namespace plat {
namespace {

// One source row filtered across for the linear filter: h = t0 w0 + t1 w1 per channel, with t0
// and t1 the texels at columns c0[i] and c1[i] and w0 + w1 = 256; a_w holds w0 four times and
// then w1 four times for each pixel.
void filter_row(const uint32_t* a_row, const uint32_t* a_c0, const uint32_t* a_c1, const uint16_t* a_w, size_t a_n,
                uint16_t* a_out)
{
    size_t i = 0;
#if defined(__SSE2__)
    const __m128i zero = _mm_setzero_si128();
    // The two texels of pixel i side by side in the low 8 bytes: one load when they are neighbours.
    auto pair = [&](size_t a_i) {
        if (a_c1[a_i] == a_c0[a_i] + 1)
            return _mm_loadl_epi64(reinterpret_cast<const __m128i*>(a_row + a_c0[a_i]));
        return _mm_unpacklo_epi32(_mm_cvtsi32_si128(int(a_row[a_c0[a_i]])), _mm_cvtsi32_si128(int(a_row[a_c1[a_i]])));
    };
    for (; i + 2 <= a_n; i += 2) {
        const __m128i both = _mm_unpacklo_epi64(pair(i), pair(i + 1));
        const __m128i p0 = _mm_mullo_epi16(_mm_unpacklo_epi8(both, zero),
                                           _mm_loadu_si128(reinterpret_cast<const __m128i*>(a_w + 8 * i)));
        const __m128i p1 = _mm_mullo_epi16(_mm_unpackhi_epi8(both, zero),
                                           _mm_loadu_si128(reinterpret_cast<const __m128i*>(a_w + 8 * i + 8)));
        const __m128i h = _mm_add_epi16(_mm_unpacklo_epi64(p0, p1), _mm_unpackhi_epi64(p0, p1));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(a_out + 4 * i), h);
    }
#endif
    for (; i < a_n; ++i) {
        const auto* t0 = reinterpret_cast<const uint8_t*>(a_row + a_c0[i]);
        const auto* t1 = reinterpret_cast<const uint8_t*>(a_row + a_c1[i]);
        for (size_t k = 0; k < 4; ++k)
            a_out[4 * i + k] = uint16_t(t0[k] * a_w[8 * i + k] + t1[k] * a_w[8 * i + 4 + k]);
    }
}

// Two filtered rows blended down: out = ((256 - w1) h0 + w1 h1 + 32768) >> 16 per channel, for
// a_count channels (whole pixels) and w1 in 0..255; with a_square_alpha each alpha channel (every
// fourth) is then multiplied by itself (mul8).
void blend_rows(const uint16_t* a_h0, const uint16_t* a_h1, uint32_t a_w1, size_t a_count, bool a_square_alpha,
                uint8_t* a_out)
{
    const uint32_t w0 = 256 - a_w1;
    size_t k = 0;
#if defined(__SSE2__)
    const __m128i alpha_lanes = _mm_set_epi16(-1, 0, 0, 0, -1, 0, 0, 0);
    const __m128i round = _mm_set1_epi16(128);
    // mul8(a, a) on the alpha lanes of 16-bit channel values (a * a + 128 fits 16 bits).
    auto square = [&](__m128i a_v) {
        if (!a_square_alpha)
            return a_v;
        const __m128i t = _mm_add_epi16(_mm_mullo_epi16(a_v, a_v), round);
        const __m128i sq = _mm_srli_epi16(_mm_add_epi16(t, _mm_srli_epi16(t, 8)), 8);
        return _mm_or_si128(_mm_andnot_si128(alpha_lanes, a_v), _mm_and_si128(alpha_lanes, sq));
    };
    // With both weights below 256, the weights shifted up by 8 bits fit 16-bit lanes: the high
    // half of h (w << 8) is floor(h w / 256), the low half keeps (h w mod 256) << 8. Then
    // (P + 32768) >> 16 for P = h0 w0 + h1 w1 is (Q0 + Q1 + 128 + ((R0 + R1) >> 8)) >> 8, every
    // term within 16 bits. A weight of 0 leaves (h0 + 128) >> 8.
    if (a_w1 == 0) {
        for (; k + 16 <= a_count; k += 16) {
            const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(a_h0 + k));
            const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(a_h0 + k + 8));
            const __m128i oa = square(_mm_srli_epi16(_mm_add_epi16(a, round), 8));
            const __m128i ob = square(_mm_srli_epi16(_mm_add_epi16(b, round), 8));
            _mm_storeu_si128(reinterpret_cast<__m128i*>(a_out + k), _mm_packus_epi16(oa, ob));
        }
    } else {
        const __m128i sw0 = _mm_set1_epi16(short(w0 << 8));
        const __m128i sw1 = _mm_set1_epi16(short(a_w1 << 8));
        auto half = [&](const uint16_t* a_a, const uint16_t* a_b) {
            const __m128i h0 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(a_a));
            const __m128i h1 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(a_b));
            const __m128i q = _mm_add_epi16(_mm_mulhi_epu16(h0, sw0), _mm_mulhi_epu16(h1, sw1));
            const __m128i r = _mm_add_epi16(_mm_srli_epi16(_mm_mullo_epi16(h0, sw0), 8),
                                            _mm_srli_epi16(_mm_mullo_epi16(h1, sw1), 8));
            return _mm_srli_epi16(_mm_add_epi16(_mm_add_epi16(q, round), _mm_srli_epi16(r, 8)), 8);
        };
        for (; k + 16 <= a_count; k += 16) {
            const __m128i oa = square(half(a_h0 + k, a_h1 + k));
            const __m128i ob = square(half(a_h0 + k + 8, a_h1 + k + 8));
            _mm_storeu_si128(reinterpret_cast<__m128i*>(a_out + k), _mm_packus_epi16(oa, ob));
        }
    }
#endif
    for (; k < a_count; ++k) {
        const uint32_t c = (w0 * a_h0[k] + a_w1 * a_h1[k] + 32768) >> 16;
        a_out[k] = uint8_t(a_square_alpha && k % 4 == 3 ? mul8(c, c) : c);
    }
}

// out[i] = row[cols[i]] for i < n.
void gather_columns(const uint32_t* row, const uint32_t* cols, int n, uint32_t* out)
{
    for (int i = 0; i < n; ++i)
        out[i] = row[cols[i]];
}

// For the ordered columns of a row of pixels, the pixels whose columns fall within a texel span,
// looked up in a table made once for all the rows.
class PixelsByColumn {
public:
    explicit PixelsByColumn(std::vector<int>& table)
        : past_(table)
    {
    }
    void plan(const uint32_t* cols, int n, int order)
    {
        order_ = order;
        lo_ = order > 0 ? cols[0] : cols[n - 1];
        const uint32_t hi = order > 0 ? cols[n - 1] : cols[0];
        // past_[k] for the column c = lo + k: rising, the first pixel whose column is >= c;
        // falling, the first whose column is < c. Each pixel is written where it is first the
        // answer (the lowest pixel of a column wins, as they are written from the last), and the
        // columns no pixel takes get their neighbour's answer by a running minimum: no branch
        // depends on the columns.
        size_ = size_t(hi - lo_) + 2;
        int* const out = scratch(past_, size_);
        const size_t size = size_;
        std::fill(out, out + size, n);
        if (order > 0) {
            for (int i = n - 1; i >= 0; --i)
                out[cols[i] - lo_] = i;
            int least = n;
            for (size_t k = size; k-- > 0;)
                out[k] = least = std::min(least, out[k]);
        } else {
            for (int i = n - 1; i >= 0; --i)
                out[cols[i] - lo_ + 1] = i;
            int least = n;
            for (size_t k = 0; k < size; ++k)
                out[k] = least = std::min(least, out[k]);
        }
    }
    // The pixels [*first, *end) whose columns lie in the span.
    void find(TexelRowSpan span, int* first, int* end) const
    {
        if (order_ > 0) {
            *first = at(span.begin);
            *end = at(span.end);
        } else {
            *first = at(span.end);
            *end = at(span.begin);
        }
        *end = std::max(*end, *first);
    }

private:
    // Rising: the first pixel whose column is >= c. Falling: the first whose column is < c.
    // The table's ends hold the answers for the columns beyond them (rising: 0 at lo and below,
    // n past hi; falling: n, then 0), so a column is clamped to the table, without a branch.
    int at(uint32_t c) const
    {
        const int64_t k = std::clamp<int64_t>(int64_t(c) - int64_t(lo_), 0, int64_t(size_) - 1);
        return past_[size_t(k)];
    }
    int order_ = 1;
    uint32_t lo_ = 0;
    size_t size_ = 0; // the entries of past_ in use
    std::vector<int>& past_;
};

// Whether the columns step by one texel from pixel to pixel (a picture drawn at its own size).
inline bool columns_contiguous(const uint32_t* cols, int n)
{
    for (int i = 1; i < n; ++i)
        if (cols[size_t(i)] != cols[size_t(i - 1)] + 1)
            return false;
    return true;
}

// The end of the run of pixel rows from r (r < end) that show the texel row r shows.
inline int run_end(const uint32_t* rows, int r, int end)
{
    const uint32_t texel_row = rows[size_t(r)];
    int next = r;
    while (next < end && rows[size_t(next)] == texel_row)
        ++next;
    return next;
}

// The pixel rows [top, bottom) grouped by the texel row they show, each group narrowed to the
// pixels that show its texel row's span and kept if there are any: their count and the pixel rows
// from the first kept group to the end of the last. A group's y is counted from the first kept
// row. (Out of line: inside the quad's code its loop state lives in memory.)
struct ShownRows {
    int count = 0, top = 0, bottom = 0;
};
[[gnu::noinline]] ShownRows group_shown_rows(const uint32_t* rows, int top, int bottom, const TexelRowSpan* spans,
                                             const PixelsByColumn& by_column, TexelRowGroup* groups)
{
    ShownRows out;
    out.top = bottom;
    for (int r = top, next = top; r < bottom; r = next) {
        const uint32_t texel_row = rows[size_t(r)];
        next = run_end(rows, r, bottom);
        int first = 0, end = 0;
        by_column.find(spans[texel_row], &first, &end);
        if (first == end)
            continue;
        out.top = std::min(out.top, r);
        out.bottom = next;
        groups[out.count++] = {texel_row, r - out.top, next - r, first, end};
    }
    return out;
}

constexpr double kGuardBand = 8192.0; // pixels beyond the viewport kept without x/y clipping
constexpr int64_t kSub = 256;         // sub-pixel steps per pixel

inline int64_t floor_div(int64_t a, int64_t b)
{
    // Snapped coordinates to pixels, the common case, by an arithmetic shift (a floor).
    static_assert(kSub == 256);
    if (b == kSub)
        return a >> 8;
    int64_t q = a / b;
    return (a % b != 0 && ((a < 0) != (b < 0))) ? q - 1 : q;
}
inline int64_t ceil_div(int64_t a, int64_t b)
{
    return -floor_div(-a, b);
}
[[gnu::always_inline]] inline int64_t snap(double v)
{
    // Rounding half away from zero as llround does, without the library call: below 2^52 the
    // fraction x - trunc(x) is exact.
    const double x = v * double(kSub);
    if (!(std::fabs(x) < 4503599627370496.0))
        return int64_t(std::llround(x));
    const int64_t t = int64_t(x);
    const double f = x - double(t);
    return t + int64_t(f >= 0.5) - int64_t(f <= -0.5); // no branch: the direction is random
}

// Screen coordinates the fixed-point edge arithmetic can take; anything else (non-finite values,
// pre-transformed vertices far outside) is not drawn.
constexpr double kMaxScreen = 4.0e6;
inline bool sane(double v)
{
    return std::isfinite(v) && std::fabs(v) < kMaxScreen;
}
// A coordinate limited to a range that converts to an integer safely.
inline double limited(double v)
{
    return std::isfinite(v) ? std::clamp(v, -1.0e9, 1.0e9) : 0.0;
}

// floor(v) for a value within the range limited() gives (and a half): a truncation, one lower
// for negative values with a fraction, without the library call.
inline int64_t floor_limited(double v)
{
    const int64_t t = int64_t(v);
    return t - int64_t(double(t) > v);
}

Plane make_plane(double x0, double y0, double f0, double x1, double y1, double f1, double x2, double y2, double f2,
                 double area)
{
    Plane p;
    p.gx = ((f1 - f0) * (y2 - y0) - (f2 - f0) * (y1 - y0)) / area;
    p.gy = ((f2 - f0) * (x1 - x0) - (f1 - f0) * (x2 - x0)) / area;
    p.base = f0 - p.gx * x0 - p.gy * y0;
    return p;
}

// Three snapped positions in pixels and twice their signed area, over which attribute planes
// are set up.
struct PixelCorners {
    double x[3], y[3], area;
    PixelCorners(const int64_t X[], const int64_t Y[])
    {
        for (int i = 0; i < 3; ++i) {
            x[i] = double(X[i]) / kSub;
            y[i] = double(Y[i]) / kSub;
        }
        area = (x[1] - x[0]) * (y[2] - y[0]) - (x[2] - x[0]) * (y[1] - y[0]);
    }
    Plane plane(double f0, double f1, double f2) const
    {
        return make_plane(x[0], y[0], f0, x[1], y[1], f1, x[2], y[2], f2, area);
    }
};

RasterVertex lerp(const RasterVertex& a, const RasterVertex& b, float t)
{
    RasterVertex r;
    auto L = [t](float p, float q) { return p + (q - p) * t; };
    r.x = L(a.x, b.x);
    r.y = L(a.y, b.y);
    r.z = L(a.z, b.z);
    r.w = L(a.w, b.w);
    for (int i = 0; i < 4; ++i) {
        r.diffuse[i] = L(a.diffuse[i], b.diffuse[i]);
        r.specular[i] = L(a.specular[i], b.specular[i]);
    }
    r.u = L(a.u, b.u);
    r.v = L(a.v, b.v);
    return r;
}

enum class CombineKind { constant, modulate, general };

// Kinds of a combiner channel that reduce to "texel x something": 1 texel x diffuse, 2 the texel.
int modulate_kind(uint32_t op, uint32_t a1, uint32_t a2)
{
    bool t1 = a1 == ta::texture, t2 = a2 == ta::texture;
    bool d1 = a1 == ta::diffuse || a1 == ta::current, d2 = a2 == ta::diffuse || a2 == ta::current;
    if (op == top::modulate && ((t1 && d2) || (t2 && d1)))
        return 1;
    if ((op == top::select_arg1 && t1) || (op == top::select_arg2 && t2))
        return 2;
    return 0;
}

void modulate_kinds(const PixelState& ps, int* color, int* alpha)
{
    *color = modulate_kind(ps.stage.color_op, ps.stage.color_arg1, ps.stage.color_arg2);
    *alpha = modulate_kind(ps.stage.alpha_op, ps.stage.alpha_arg1, ps.stage.alpha_arg2);
}

// The combiner for those kinds, then the specular add (spec carries rgb only, or 0).
inline uint32_t modulate_texel(uint32_t t, uint32_t d, int color_kind, int alpha_kind, uint32_t spec)
{
    uint32_t out = 0;
    for (int i = 0; i < 3; ++i) {
        uint32_t tc = (t >> (8 * i)) & 0xFF;
        uint32_t c = color_kind == 1 ? mul8(tc, (d >> (8 * i)) & 0xFF) : tc;
        c = std::min(255u, c + ((spec >> (8 * i)) & 0xFF));
        out |= c << (8 * i);
    }
    uint32_t a = alpha_kind == 1 ? mul8(t >> 24, d >> 24) : t >> 24;
    return out | a << 24;
}

// The per-channel factor the span kernels multiply texels by for those kinds: the constant
// diffuse colour where a channel is modulated, 1.0 (255) where it takes the texel alone.
inline uint32_t modulate_word(int color_kind, int alpha_kind, uint32_t diffuse)
{
    uint32_t rgb = color_kind == 1 ? diffuse & 0x00FFFFFFu : 0x00FFFFFFu;
    uint32_t a = alpha_kind == 1 ? diffuse >> 24 : 255u;
    return rgb | a << 24;
}

// The blend state as one of the span kernels' kinds; false for the others.
bool span_blend_kind(const PixelState& ps, SpanBlend* kind)
{
    *kind = SpanBlend::replace;
    if (!ps.blend_enable)
        return true;
    // The screen, reverse-subtract, multiply and max kernels take the destination's alpha byte
    // as it is, which a target without alpha does not have.
    if (ps.blend_op == blend_op::max && ps.target_has_alpha) {
        *kind = SpanBlend::max;
        return true;
    }
    if (ps.blend_op == blend_op::rev_subtract && ps.src_blend == blend::src_alpha && ps.dest_blend == blend::one
        && ps.target_has_alpha) {
        *kind = SpanBlend::rev_subtract;
        return true;
    }
    if (ps.blend_op != blend_op::add)
        return false;
    if (ps.src_blend == blend::inv_dest_color && ps.dest_blend == blend::one && ps.target_has_alpha) {
        *kind = SpanBlend::screen;
        return true;
    }
    if (ps.src_blend == blend::one && ps.dest_blend == blend::zero)
        return true;
    if (ps.src_blend == blend::zero && ps.dest_blend == blend::src_color && ps.target_has_alpha) {
        *kind = SpanBlend::multiply;
        return true;
    }
    if (ps.src_blend != blend::src_alpha)
        return false;
    if (ps.dest_blend == blend::inv_src_alpha) {
        *kind = SpanBlend::alpha;
        return true;
    }
    if (ps.dest_blend == blend::one) {
        *kind = SpanBlend::additive;
        return true;
    }
    return false;
}

} // namespace

Rasterizer::ScreenVertex Rasterizer::to_screen(const RasterVertex& v) const
{
    ScreenVertex s;
    if (rs_->pretransformed) {
        s.x = v.x;
        s.y = v.y;
        s.z = v.z;
        s.rhw = v.w != 0.0f ? 1.0f / v.w : 1.0f;
    } else {
        const Viewport& vp = rs_->viewport;
        // w is 1 for every vertex of two-dimensional drawing: no division needed.
        float rhw = v.w == 1.0f ? 1.0f : 1.0f / v.w;
        s.x = double(vp.x) + (double(v.x) * rhw + 1.0) * double(vp.width) * 0.5;
        s.y = double(vp.y) + (1.0 - double(v.y) * rhw) * double(vp.height) * 0.5;
        s.z = vp.min_z + v.z * rhw * (vp.max_z - vp.min_z);
        s.rhw = rhw;
    }
    for (int i = 0; i < 4; ++i) {
        s.a[i] = v.diffuse[i];
        s.a[4 + i] = v.specular[i];
    }
    s.a[8] = v.u;
    s.a[9] = v.v;
    return s;
}

// The clip volume in clip space: the near plane (z >= 0), a positive w, and the guard band in x
// and y. There is deliberately no far plane: two-dimensional drawing uses huge depth ranges.
const Rasterizer::ClipVolume& Rasterizer::clip_volume()
{
    const Viewport& vp = rs_->viewport;
    if (clip_volume_.width != vp.width || clip_volume_.height != vp.height || !clip_volume_.valid) {
        clip_volume_.width = vp.width;
        clip_volume_.height = vp.height;
        clip_volume_.gx = 1.0 + 2.0 * kGuardBand / std::max(1.0, double(vp.width));
        clip_volume_.gy = 1.0 + 2.0 * kGuardBand / std::max(1.0, double(vp.height));
        clip_volume_.valid = true;
    }
    return clip_volume_;
}

// A vertex's signed distance from one plane of the volume; negative outside.
inline double Rasterizer::ClipVolume::dist(const RasterVertex& v, int plane) const
{
    switch (plane) {
    case 0: return v.z;
    case 1: return v.w - 1e-6;
    case 2: return gx * v.w - v.x;
    case 3: return gx * v.w + v.x;
    case 4: return gy * v.w - v.y;
    default: return gy * v.w + v.y;
    }
}

// Whether no plane has the vertex outside: the clipper leaves a polygon of such vertices as it is.
inline bool Rasterizer::ClipVolume::inside(const RasterVertex& v) const
{
    const double w = v.w;
    return !(double(v.z) < 0) && !(w - 1e-6 < 0) && !(gx * w - v.x < 0) && !(gx * w + v.x < 0)
           && !(gy * w - v.y < 0) && !(gy * w + v.y < 0);
}

// Sutherland-Hodgman against the clip volume.
void Rasterizer::clip_polygon(std::vector<RasterVertex>& poly)
{
    const ClipVolume& cv = clip_volume();
    for (int plane = 0; plane < 6 && !poly.empty(); ++plane) {
        bool any_out = false;
        for (const auto& v : poly)
            any_out |= cv.dist(v, plane) < 0;
        if (!any_out)
            continue;
        std::vector<RasterVertex>& out = scratch_;
        out.clear();
        for (size_t i = 0; i < poly.size(); ++i) {
            const RasterVertex& a = poly[i];
            const RasterVertex& b = poly[(i + 1) % poly.size()];
            double da = cv.dist(a, plane), db = cv.dist(b, plane);
            if (da >= 0)
                out.push_back(a);
            if ((da >= 0) != (db >= 0))
                out.push_back(lerp(a, b, float(da / (da - db))));
        }
        poly.swap(out);
    }
}

// Flat shading: the colours of the given vertex (diffuse, then specular) in out, which is returned;
// null when the primitive is shaded across its vertices.
const float* Rasterizer::flat_colours(const RasterVertex& flat, float out[8]) const
{
    if (rs_->shade != shade::flat)
        return nullptr;
    std::copy(flat.diffuse, flat.diffuse + 4, out);
    std::copy(flat.specular, flat.specular + 4, out + 4);
    return out;
}

void Rasterizer::triangle(const RasterVertex& a, const RasterVertex& b, const RasterVertex& c, const RasterVertex& flat)
{
    float flat_attrs[8];
    const float* fl = flat_colours(flat, flat_attrs);
    // Most triangles lie wholly inside the clip volume, where the clipper would keep them as
    // they are: they go to the screen directly.
    if (rs_->pretransformed
        || (rs_->fast_paths && clip_volume().inside(a) && clip_volume().inside(b) && clip_volume().inside(c))) {
        const ScreenVertex sv[3] = {to_screen(a), to_screen(b), to_screen(c)};
        polygon(sv, 3, fl);
        return;
    }
    poly_.assign({a, b, c});
    clip_polygon(poly_);
    if (poly_.size() < 3)
        return;
    std::vector<ScreenVertex>& sv = screen_;
    sv.clear();
    for (const auto& v : poly_)
        sv.push_back(to_screen(v));
    polygon(sv.data(), sv.size(), fl);
}

// A convex polygon on the screen, filled, outlined or as points as the fill mode says.
void Rasterizer::polygon(const ScreenVertex* sv, size_t n, const float* fl)
{
    if (rs_->fill == fill::solid) {
        for (size_t i = 1; i + 1 < n; ++i)
            raster_triangle(sv[0], sv[i], sv[i + 1], fl);
        return;
    }
    // Culling still applies to wireframe and point fill; decide on the whole polygon.
    double area = 0;
    for (size_t i = 0; i < n; ++i) {
        const auto& p = sv[i];
        const auto& q = sv[(i + 1) % n];
        area += (q.x - p.x) * (q.y + p.y);
    }
    // The shoelace sum above is negative for clockwise (on a y-down screen).
    if ((rs_->cull == cull::cw && area < 0) || (rs_->cull == cull::ccw && area > 0))
        return;
    if (rs_->fill == fill::wireframe) {
        for (size_t i = 0; i < n; ++i)
            raster_line(sv[i], sv[(i + 1) % n], fl);
    } else {
        for (size_t i = 0; i < n; ++i)
            raster_point(sv[i], fl);
    }
}

void Rasterizer::raster_triangle(const ScreenVertex& a0, const ScreenVertex& b0, const ScreenVertex& c0,
                                 const float* flat)
{
    if (!(sane(a0.x) && sane(a0.y) && sane(b0.x) && sane(b0.y) && sane(c0.x) && sane(c0.y)))
        return;
    int64_t X[3] = {snap(a0.x), snap(b0.x), snap(c0.x)};
    int64_t Y[3] = {snap(a0.y), snap(b0.y), snap(c0.y)};
    const ScreenVertex* V[3] = {&a0, &b0, &c0};
    int64_t area = (X[1] - X[0]) * (Y[2] - Y[0]) - (X[2] - X[0]) * (Y[1] - Y[0]);
    if (area == 0)
        return;
    // area > 0: clockwise on the y-down screen.
    if (rs_->cull == cull::cw && area > 0)
        return;
    if (rs_->cull == cull::ccw && area < 0)
        return;
    if (area < 0) {
        std::swap(X[1], X[2]);
        std::swap(Y[1], Y[2]);
        std::swap(V[1], V[2]);
    }
    ++stats_.triangles;
    int64_t miny = std::min({Y[0], Y[1], Y[2]}), maxy = std::max({Y[0], Y[1], Y[2]});
    int64_t row0 = std::max<int64_t>(ceil_div(miny, kSub), rs_->clip_top);
    int64_t row1 = std::min<int64_t>(floor_div(maxy, kSub), rs_->clip_bottom - 1);
    if (row0 > row1)
        return;
    // Pixel centres inside lie within the columns of the snapped corners.
    const int64_t col0 = std::max<int64_t>(ceil_div(std::min({X[0], X[1], X[2]}), kSub), rs_->clip_left);
    const int64_t col1 = std::min<int64_t>(floor_div(std::max({X[0], X[1], X[2]}), kSub), rs_->clip_right - 1);
    if (col0 > col1)
        return;
    stats_.reach = unite(stats_.reach, Rect{int32_t(col0), int32_t(row0), int32_t(col1 + 1), int32_t(row1 + 1)});

    TriangleSetup& t = setup_;
    static constexpr TriangleFlags kFreshFlags{};
    static_assert(std::is_trivially_copyable_v<TriangleFlags> && sizeof(TriangleFlags) % 16 == 0);
#if defined(__SSE2__)
    // Four plain vector moves: the compiler's own copy of these few bytes is a string
    // instruction whose start-up costs more than the copy.
    static_assert(sizeof(TriangleFlags) == 64);
    __m128i* to = reinterpret_cast<__m128i*>(static_cast<TriangleFlags*>(&t));
    const __m128i* from = reinterpret_cast<const __m128i*>(&kFreshFlags);
    const __m128i f0 = _mm_load_si128(from), f1 = _mm_load_si128(from + 1), f2 = _mm_load_si128(from + 2),
                  f3 = _mm_load_si128(from + 3);
    _mm_store_si128(to, f0);
    _mm_store_si128(to + 1, f1);
    _mm_store_si128(to + 2, f2);
    _mm_store_si128(to + 3, f3);
#else
    std::memcpy(static_cast<TriangleFlags*>(&t), &kFreshFlags, sizeof(TriangleFlags));
#endif
    setup_attributes(X, Y, V, flat, &t);
    choose_row_shader(&t);
    Edge e[3];
    for (int i = 0; i < 3; ++i) {
        const int j = i == 2 ? 0 : i + 1;
        e[i] = {X[i], Y[i], X[j] - X[i], Y[j] - Y[i], 0};
        bool top_left = e[i].dy < 0 || (e[i].dy == 0 && e[i].dx > 0);
        e[i].t = top_left ? 0 : 1;
    }
    if (t.stencil_rows)
        prepare_stencil();
    // Affine point-sampled rows of one colour: one kernel call for them all.
    if (t.texel_rows && !t.persp) {
        TexelRows job;
        job.texture = &ps_->texture;
        job.sampler = &ps_->sampler;
        job.up[0] = t.ap[8].base;
        job.up[1] = t.ap[8].gx;
        job.up[2] = t.ap[8].gy;
        job.vp[0] = t.ap[9].base;
        job.vp[1] = t.ap[9].gx;
        job.vp[2] = t.ap[9].gy;
        job.mod = t.row_mod;
        job.add_rgb = t.const_specular & t.spec_mask;
        job.blend = t.blend_kind;
        job.linear = !t.point;
        job.color = ps_->color;
        job.color_stride = ps_->color_stride;
        // Under a blend that skips clear texels, each row keeps only the pixels that may show one;
        // the rows that can show none are left out before their spans are worked out.
        const bool narrowed = rs_->fast_paths && t.point && ps_->texture.row_spans
                              && blend_weighted_by_alpha(t.blend_kind) && ps_->sampler.address_u == tex_address::clamp
                              && ps_->sampler.address_v == tex_address::clamp;
        if (narrowed
            && ((t.row_mod >> 24) == 0 || !shown_texel_rows(job, ps_->texture.shown, col0, col1, &row0, &row1)))
            return;
        const size_t nrows = size_t(row1 - row0 + 1);
        edge_spans(e, row0, rs_->clip_left, int64_t(rs_->clip_right) - 1, nrows, scratch(span_l_, nrows),
                   scratch(span_r_, nrows));
        if (narrowed)
            narrow_texel_rows(job, ps_->texture.shown, row0, span_l_.data(), span_r_.data(), int(nrows));
        draw_texel_rows(job, row0, span_l_.data(), span_r_.data(), int(nrows), &row_buf_);
        return;
    }
    // The spans of all rows first.
    const size_t nrows = size_t(row1 - row0 + 1);
    edge_spans(e, row0, rs_->clip_left, int64_t(rs_->clip_right) - 1, nrows, scratch(span_l_, nrows),
               scratch(span_r_, nrows));
    // Stencil-tested rows of one colour that write nothing but colour: one kernel call for them all.
    if (stencil_fills(t)) {
        fill_stencil_rows(t, row0, int(nrows));
        return;
    }
    if (t.depth_texel_rows) {
        // Every member of the kept job is set here (the planes of an untextured one to zero).
        DepthTexelRows& job = depth_job_;
        job.texture = t.textured ? &ps_->texture : nullptr;
        job.sampler = &ps_->sampler;
        const Plane* planes[4] = {&t.zp, &t.qp, &t.ap[8], &t.ap[9]};
        double* out[4] = {job.zp, job.qp, job.up, job.vp};
        for (int k = 0; k < 4; ++k) {
            const bool set = k == 0 || t.textured;
            out[k][0] = set ? planes[k]->base : 0.0;
            out[k][1] = set ? planes[k]->gx : 0.0;
            out[k][2] = set ? planes[k]->gy : 0.0;
        }
        job.persp = t.persp;
        job.z_func = ps_->z_func;
        job.z_write = ps_->z_write;
        job.mod = t.row_mod;
        job.add_rgb = t.const_specular & t.spec_mask;
        job.blend = t.blend_kind;
        job.color = ps_->color;
        job.color_stride = ps_->color_stride;
        job.depth = ps_->depth;
        job.depth_stride = ps_->depth_stride;
        draw_depth_texel_rows(job, row0, span_l_.data(), span_r_.data(), int(nrows));
        return;
    }
    // Gouraud rows that are all alike: the colours of the triangle's columns once, then each
    // row's blend from them.
    if (t.gouraud_rows && t.gouraud_same_rows) {
        gouraud_colors_.resize(size_t(col1 - col0 + 1));
        gouraud_row(t.gouraud, row0, col0, int(col1 - col0 + 1), gouraud_colors_.data());
        for (int64_t row = row0; row <= row1; ++row) {
            const int64_t xl = span_l_[size_t(row - row0)], xr = span_r_[size_t(row - row0)];
            if (xl <= xr)
                span_modulate_blend(ps_->color + size_t(row) * ps_->color_stride + size_t(xl),
                                    gouraud_colors_.data() + (xl - col0), int(xr - xl + 1), 0xFFFFFFFFu, 0,
                                    t.blend_kind);
        }
        return;
    }
    for (int64_t row = row0; row <= row1; ++row) {
        const int64_t xl = span_l_[size_t(row - row0)], xr = span_r_[size_t(row - row0)];
        if (xl > xr)
            continue;
        if (t.stencil_rows)
            stencil_row(t, row, xl, xr);
        else if (t.texel_rows)
            shade_texel_row(t, row, xl, xr);
        else if (t.depth_rows)
            shade_depth_row(t, row, xl, xr);
        else
            shade_row(t, row, xl, xr);
    }
}

// The pixels of a row whose centres are inside all three edges (top-left rule) are those with
// x >= ceil((t - c) / (-dy kSub)) for the edges going up, x <= floor((c - t) / (dy kSub)) for the
// edges going down, and none where a horizontal edge has c < t, where c = dx (row kSub - ay) +
// dy ax. This starts the walk of one edge's limit at the given row.
Rasterizer::EdgeWalk Rasterizer::walk_edge(const Edge& ed, int64_t row)
{
    EdgeWalk w;
    const int64_t c = ed.dx * (row * kSub - ed.ay) + ed.dy * ed.ax;
    if (ed.dy == 0) {
        w.kind = 0;
        w.c = c;
        w.dc = ed.dx * kSub;
        w.t = ed.t;
        return w;
    }
    // Left edges: ceil((t - c) / (-dy kSub)), the numerator falling by dx kSub a row. Right
    // edges: floor((c - t) / (dy kSub)), rising by dx kSub.
    const bool left = ed.dy < 0;
    w.kind = left ? 1 : 2;
    w.d = (left ? -ed.dy : ed.dy) * kSub;
    const int64_t n = left ? ed.t - c : c - ed.t;
    const int64_t step = left ? -ed.dx * kSub : ed.dx * kSub;
    w.q = floor_div(n, w.d);
    w.r = n - w.q * w.d;
    w.sq = floor_div(step, w.d);
    w.sr = step - w.sq * w.d;
    return w;
}

namespace {

// One edge's limit walked from row to row in scalars (kept in registers): the limit q with the
// remainder r of its division by d, stepped by sq and sr a row; the carry of the remainder is
// taken without a branch (about every other row).
struct EdgeStep {
    int64_t q, r, sq, sr, d;
    template <class W>
    explicit EdgeStep(const W& w)
        : q(w.q), r(w.r), sq(w.sq), sr(w.sr), d(w.d)
    {
    }
    inline void step()
    {
        q += sq;
        r += sr;
        const bool carry = r >= d;
        r = carry ? r - d : r;
        q += carry;
    }
};

// The spans of n rows from three edges in this order: two left ones and a right one (Kind 2), a
// left one and two right ones (1), or a left, a right and a horizontal one (0). Left edges raise
// the first pixel, right edges lower the last one, a horizontal edge empties the rows on its
// outside; empty rows come out with xl > xr.
template <int Kind, class W>
void spans_of(const W* w, int64_t clip_l, int64_t clip_r, size_t n, int64_t* xl, int64_t* xr)
{
    EdgeStep a(w[0]), b(w[1]);
    if constexpr (Kind == 2) { // left, left, right
        EdgeStep c(w[2]);
        for (size_t i = 0; i < n; ++i) {
            xl[i] = std::max({clip_l, a.q + (a.r != 0), b.q + (b.r != 0)});
            xr[i] = std::min(clip_r, c.q);
            a.step();
            b.step();
            c.step();
        }
    } else if constexpr (Kind == 1) { // left, right, right
        EdgeStep c(w[2]);
        for (size_t i = 0; i < n; ++i) {
            xl[i] = std::max(clip_l, a.q + (a.r != 0));
            xr[i] = std::min({clip_r, b.q, c.q});
            a.step();
            b.step();
            c.step();
        }
    } else { // left, right, horizontal
        int64_t hc = w[2].c;
        const int64_t hdc = w[2].dc, ht = w[2].t;
        for (size_t i = 0; i < n; ++i) {
            const int64_t l = std::max(clip_l, a.q + (a.r != 0)), r = std::min(clip_r, b.q);
            xl[i] = hc < ht ? r + 1 : l;
            xr[i] = r;
            a.step();
            b.step();
            hc += hdc;
        }
    }
}

} // namespace

// The pixels [xl, xr] of n rows from row0 inside all three edges and the clip columns. A
// triangle of non-zero area has at least one left and one right edge.
void Rasterizer::edge_spans(const Edge e[3], int64_t row0, int64_t clip_l, int64_t clip_r, size_t n, int64_t* xl,
                            int64_t* xr)
{
    // Left edges first, then right, then horizontal ones.
    EdgeWalk w[3] = {walk_edge(e[0], row0), walk_edge(e[1], row0), walk_edge(e[2], row0)};
    auto order = [](const EdgeWalk& a) { return a.kind == 0 ? 3 : a.kind; };
    if (order(w[1]) < order(w[0]))
        std::swap(w[0], w[1]);
    if (order(w[2]) < order(w[1]))
        std::swap(w[1], w[2]);
    if (order(w[1]) < order(w[0]))
        std::swap(w[0], w[1]);
    int nl = 0, nr = 0, nh = 0;
    for (const EdgeWalk& x : w)
        (x.kind == 1 ? nl : x.kind == 2 ? nr : nh)++;
    if (nl == 2 && nr == 1)
        spans_of<2>(w, clip_l, clip_r, n, xl, xr);
    else if (nl == 1 && nr == 2)
        spans_of<1>(w, clip_l, clip_r, n, xl, xr);
    else if (nl == 1 && nr == 1 && nh == 1)
        spans_of<0>(w, clip_l, clip_r, n, xl, xr);
    else
        for (size_t i = 0; i < n; ++i) { // no pixel without a left and a right edge
            xl[i] = 1;
            xr[i] = 0;
        }
}

// Attribute planes over the snapped positions, the constant colours and the filter choice.
void Rasterizer::setup_attributes(const int64_t X[3], const int64_t Y[3], const ScreenVertex* const V[3],
                                  const float* flat, TriangleSetup* t) const
{
    const PixelCorners corners(X, Y);
    t->persp = !(V[0]->rhw == V[1]->rhw && V[1]->rhw == V[2]->rhw);
    auto plane_of = [&](auto get) { return corners.plane(get(*V[0]), get(*V[1]), get(*V[2])); };
    t->zp = plane_of([](const ScreenVertex& s) { return double(s.z); });
    t->qp = plane_of([](const ScreenVertex& s) { return double(s.rhw); });
    t->const_color = flat != nullptr;
    if (!t->const_color) {
        t->const_color = true;
        for (int i = 0; i < 8; ++i)
            t->const_color &= V[0]->a[i] == V[1]->a[i] && V[1]->a[i] == V[2]->a[i];
    }
    t->textured = ps_->stage_reads_texture && ps_->texture.texels;
    t->first_attr = t->const_color ? 8 : 0;
    t->last_attr = t->textured ? kAttrs : 8;
    for (int k = t->first_attr; k < t->last_attr; ++k) {
        t->ap[k] = t->persp ? plane_of([k](const ScreenVertex& s) { return double(s.a[k]) * s.rhw; })
                            : plane_of([k](const ScreenVertex& s) { return double(s.a[k]); });
    }
    if (t->const_color) {
        const float* src = flat ? flat : V[0]->a;
        t->const_diffuse = color_word(src);
        t->const_specular = color_word(src + 4);
    }
    if (t->textured) {
        // Minification when a pixel step covers more than one texel (gradients at the first vertex).
        double q0 = V[0]->rhw;
        auto grad = [&](const Plane& p, double f0, bool x) {
            double g = x ? p.gx : p.gy;
            if (!t->persp)
                return g;
            double gq = x ? t->qp.gx : t->qp.gy;
            return (g - f0 * gq) / q0;
        };
        double m = std::max({std::fabs(grad(t->ap[8], V[0]->a[8], true)) * ps_->texture.width,
                             std::fabs(grad(t->ap[8], V[0]->a[8], false)) * ps_->texture.width,
                             std::fabs(grad(t->ap[9], V[0]->a[9], true)) * ps_->texture.height,
                             std::fabs(grad(t->ap[9], V[0]->a[9], false)) * ps_->texture.height});
        t->minify = m > 1.0;
    }
    t->point = !t->textured || (t->minify ? ps_->sampler.min_filter : ps_->sampler.mag_filter) != tex_filter::linear;
}

// How the pixels of a row are finished: into a row buffer that one blend kernel writes out (no
// depth, stencil or alpha test, full write mask, a common blend), with an inline depth test and
// plain writes (the common 3D case), or one by one through the whole pixel stage.
void Rasterizer::choose_row_shader(TriangleSetup* t) const
{
    const PixelState& ps = *ps_;
    const bool plain = !ps.alpha_test && ps.write_mask == 0xF && span_blend_kind(ps, &t->blend_kind);
    t->row_path = plain && !(ps.depth && (ps.z_enable || ps.stencil_enable));
    modulate_kinds(ps, &t->color_kind, &t->alpha_kind);
    t->modulate = t->color_kind && t->alpha_kind;
    t->spec_mask = ps.specular_enable ? 0x00FFFFFFu : 0;
    t->depth_replace
        = plain && !t->row_path && ps.depth && ps.z_enable && !ps.stencil_enable && t->blend_kind == SpanBlend::replace;
    // Rows of one colour and point-sampled texels go through the vector kernel whole: texels are
    // gathered first, then multiplied, lit and blended together. Affine linearly filtered ones
    // too, on the fast paths.
    t->texel_rows = t->row_path && t->const_color && t->modulate && t->textured
                    && (t->point || (rs_->fast_paths && !t->persp));
    // Depth-tested faces of one colour: only the pixels that pass are sampled.
    t->depth_rows = t->depth_replace && t->const_color && t->modulate && t->point;
    // The same with any span blend on the fast paths; the blends other than replace take the
    // destination's alpha byte, which only a target with alpha has.
    t->depth_texel_rows = rs_->fast_paths && plain && ps.depth && ps.z_enable && !ps.stencil_enable && t->const_color
                          && t->modulate && t->point && (t->blend_kind == SpanBlend::replace || ps.target_has_alpha)
                          && (!t->textured || (ps.texture.width && ps.texture.height));
    if (t->modulate && t->const_color)
        t->row_mod = modulate_word(t->color_kind, t->alpha_kind, t->const_diffuse);
    // Without a texture, one colour at the corners (or flat shading) gives every pixel the same
    // source colour, whatever the interpolation: it is found once.
    t->fill_rows = rs_->fast_paths && t->row_path && t->const_color && !t->textured;
    if (t->fill_rows)
        t->const_src = source_color(*t, 0, 0);
    t->gouraud_rows = rs_->fast_paths && t->row_path && t->modulate && !t->const_color && !t->textured && !t->persp;
    if (t->gouraud_rows) {
        GouraudPlanes& g = t->gouraud;
        for (int k = 0; k < 8; ++k) {
            g.base[k] = t->ap[k].base;
            g.gx[k] = t->ap[k].gx;
            g.gy[k] = t->ap[k].gy;
        }
        // Without a texture the texel is white: a channel taking it alone is 255.
        g.or_mask = (t->color_kind == 2 ? 0x00FFFFFFu : 0) | (t->alpha_kind == 2 ? 0xFF000000u : 0);
        // Specular colours of zero everywhere (planes of zero) add nothing.
        g.specular = false;
        for (int k = 4; k < 7; ++k)
            g.specular = g.specular || g.base[k] != 0.0 || g.gx[k] != 0.0 || g.gy[k] != 0.0;
        g.specular = g.specular && ps.specular_enable;
        // y gy is then +-0 in every row, which leaves each channel's sum as it is.
        t->gouraud_same_rows = true;
        for (int k = 0; k < (g.specular ? 8 : 4); ++k)
            t->gouraud_same_rows = t->gouraud_same_rows && g.gy[k] == 0.0;
    }
    // Stencil tests without an alpha test or a depth comparison: the test runs over the stored
    // stencil values first. The kernels take the destination's alpha byte as it is, which a
    // target without alpha does not have: those targets blend pixel by pixel.
    t->stencil_rows = rs_->fast_paths && ps.depth && ps.stencil_enable && !ps.alpha_test
                      && (!ps.z_enable || ps.z_func == cmp::always);
    if (t->stencil_rows) {
        t->span_kernel = ps.write_mask == 0xF && ps.target_has_alpha && span_blend_kind(ps, &t->blend_kind);
        t->color_writes = ps.write_mask != 0;
        t->fill_const = !t->textured && t->const_color;
        if (t->fill_const)
            t->const_src = t->modulate ? modulate_texel(0xFFFFFFFFu, t->const_diffuse, t->color_kind, t->alpha_kind,
                                                        t->const_specular & t->spec_mask)
                                       : combine_stage(ps, 0xFFFFFFFFu, t->const_diffuse, t->const_specular);
    }
}

void Rasterizer::prepare_stencil()
{
    const PixelState& ps = *ps_;
    StencilTables& s = stencil_;
    s.simd = simd_enabled();
    const uint32_t wm = ps.stencil_write_mask & 0xFF;
    if (s.valid && s.func == ps.stencil_func && s.ref == ps.stencil_ref && s.mask == ps.stencil_mask
        && s.write_mask == wm && s.fail == ps.stencil_fail && s.pass == ps.stencil_pass)
        return;
    s.func = ps.stencil_func;
    s.ref = ps.stencil_ref;
    s.mask = ps.stencil_mask;
    s.write_mask = wm;
    s.fail = ps.stencil_fail;
    s.pass = ps.stencil_pass;
    s.valid = true;
    s.fail_writes = s.pass_writes = false;
    s.all_pass = s.none_pass = true;
    for (uint32_t v = 0; v < 256; ++v) {
        s.passes[v] = compare_value(ps.stencil_func, ps.stencil_ref & ps.stencil_mask & 0xFF, v & ps.stencil_mask);
        s.on_fail[v] = uint8_t((v & ~wm) | (stencil_apply(ps.stencil_fail, v, ps.stencil_ref) & wm));
        s.on_pass[v] = uint8_t((v & ~wm) | (stencil_apply(ps.stencil_pass, v, ps.stencil_ref) & wm));
        s.fail_writes |= s.on_fail[v] != v;
        s.pass_writes |= s.on_pass[v] != v;
        s.all_pass &= s.passes[v] != 0;
        s.none_pass &= s.passes[v] == 0;
    }
    auto word_op = [wm](const uint8_t* table) {
        StencilTables::WordOp op{true, ~wm, table[0]};
        for (uint32_t v = 0; v < 256; ++v)
            op.known = op.known && table[v] == ((v & ~wm) | op.set);
        return op;
    };
    s.fail_word = word_op(s.on_fail);
    s.pass_word = word_op(s.on_pass);
}

// Applies a stencil operation to the stored words [0, n) of a row: as one word operation when
// it is one, else by its table.
void Rasterizer::apply_stencil_op(uint32_t* words, int n, const StencilTables::WordOp& op, const uint8_t* table)
{
    if (op.known) {
        for (int k = 0; k < n; ++k)
            words[k] = (words[k] & op.keep) | op.set;
        return;
    }
    for (int k = 0; k < n; ++k)
        words[k] = (words[k] & ~0xFFu) | table[words[k] & 0xFF];
}

// Bit i of the result: the stored word p[i] passes the stencil test (count <= 64).
uint64_t Rasterizer::stencil_pass_bits(const uint32_t* p, int count) const
{
    uint64_t bits = 0;
    int i = 0;
#if defined(__SSE2__)
    if (stencil_.simd) {
        // The comparison of the reference with (stencil & mask) on four words at a time; every
        // function is a signed compare of values 0..255, possibly negated.
        const __m128i mask = _mm_set1_epi32(int(ps_->stencil_mask & 0xFF));
        const __m128i ref = _mm_set1_epi32(int(ps_->stencil_ref & ps_->stencil_mask & 0xFF));
        const __m128i ones = _mm_set1_epi32(-1);
        const uint32_t func = ps_->stencil_func;
        for (; i + 4 <= count; i += 4) {
            const __m128i v = _mm_and_si128(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i)), mask);
            __m128i r;
            switch (func) {
            case cmp::never: r = _mm_setzero_si128(); break;
            case cmp::less: r = _mm_cmpgt_epi32(v, ref); break;
            case cmp::equal: r = _mm_cmpeq_epi32(v, ref); break;
            case cmp::less_equal: r = _mm_xor_si128(_mm_cmpgt_epi32(ref, v), ones); break;
            case cmp::greater: r = _mm_cmpgt_epi32(ref, v); break;
            case cmp::not_equal: r = _mm_xor_si128(_mm_cmpeq_epi32(v, ref), ones); break;
            case cmp::greater_equal: r = _mm_xor_si128(_mm_cmpgt_epi32(v, ref), ones); break;
            default: r = ones; break;
            }
            bits |= uint64_t(_mm_movemask_ps(_mm_castsi128_ps(r))) << i;
        }
    }
#endif
    for (; i < count; ++i)
        bits |= uint64_t(stencil_.passes[p[i] & 0xFF]) << i;
    return bits;
}

bool Rasterizer::stencil_fills(const TriangleSetup& t) const
{
    return t.stencil_rows && t.fill_const && t.span_kernel && t.color_writes && !(ps_->z_enable && ps_->z_write)
           && !stencil_.pass_writes && !stencil_.fail_writes;
}

void Rasterizer::fill_stencil_rows(const TriangleSetup& t, int64_t row0, int count)
{
    StencilFillRows job;
    job.src = t.const_src;
    job.blend = t.blend_kind;
    job.func = ps_->stencil_func;
    job.ref = ps_->stencil_ref;
    job.mask = ps_->stencil_mask;
    job.color = ps_->color;
    job.color_stride = ps_->color_stride;
    job.depth = ps_->depth;
    job.depth_stride = ps_->depth_stride;
    if (draw_stencil_fill_rows(job, row0, span_l_.data(), span_r_.data(), count))
        return;
    for (int i = 0; i < count; ++i)
        if (span_l_[size_t(i)] <= span_r_[size_t(i)])
            stencil_row(t, row0 + i, span_l_[size_t(i)], span_r_[size_t(i)]);
}

// A stencil-tested row: runs of failing pixels only update the stencil, runs of passing pixels
// update stencil and depth and are shaded together. Rows are mostly short (shapes clipped by a
// stencil mask): up to 64 pixels keep their pass bits in one word.
void Rasterizer::stencil_row(const TriangleSetup& t, int64_t row, int64_t xl, int64_t xr)
{
    uint32_t* drow = ps_->depth + size_t(row) * ps_->depth_stride + size_t(xl);
    const StencilTables& s = stencil_;
    const int n = int(xr - xl + 1);
    const bool z_write = ps_->z_enable && ps_->z_write;
    // A test that passes or fails whatever the stored value needs no look at it.
    const size_t words = s.all_pass || s.none_pass ? 0 : size_t(n + 63) / 64;
    uint64_t one_word = 0;
    uint64_t* bits = &one_word;
    if (words > 1) {
        bits = scratch(pass_bits_, words);
    }
    bool all_pass = words > 0 || s.all_pass, none_pass = words > 0 || s.none_pass;
    for (size_t w = 0; w < words; ++w) {
        const int count = std::min(64, n - int(w) * 64);
        bits[w] = stencil_pass_bits(drow + w * 64, count);
        all_pass &= bits[w] == (count == 64 ? ~uint64_t(0) : (uint64_t(1) << count) - 1);
        none_pass &= bits[w] == 0;
    }
    const double yd = double(row);
    // Pixels [a, b) pass.
    auto pass_run = [&](int a, int b) {
        if (z_write) {
            for (int k = a; k < b; ++k)
                drow[k] = depth_to_24(float(t.zp.at(double(xl + k), yd))) << 8 | s.on_pass[drow[k] & 0xFF];
        } else if (s.pass_writes) {
            apply_stencil_op(drow + a, b - a, s.pass_word, s.on_pass);
        }
        if (t.color_writes)
            shade_span(t, row, xl + a, xl + b - 1);
    };
    auto fail_run = [&](int a, int b) {
        if (s.fail_writes)
            apply_stencil_op(drow + a, b - a, s.fail_word, s.on_fail);
    };
    if (all_pass) {
        pass_run(0, n);
        return;
    }
    if (none_pass) {
        fail_run(0, n);
        return;
    }
    // The first pixel at or after i whose pass bit is want, or n.
    auto next = [&](int a_i, bool a_want) {
        while (a_i < n) {
            uint64_t w = bits[a_i / 64];
            if (!a_want)
                w = ~w;
            w &= ~uint64_t(0) << (a_i % 64);
            if (w)
                return std::min(n, (a_i & ~63) + __builtin_ctzll(w));
            a_i = (a_i & ~63) + 64;
        }
        return n;
    };
    int x = 0;
    while (x < n) {
        const int a = x;
        x = next(x, true);
        fail_run(a, x);
        if (x >= n)
            break;
        const int b = x;
        x = next(x, false);
        pass_run(b, x);
    }
}

void Rasterizer::shade_span(const TriangleSetup& t, int64_t row, int64_t xl, int64_t xr)
{
    const int n = int(xr - xl + 1);
    uint32_t* crow = ps_->color + size_t(row) * ps_->color_stride + size_t(xl);
    if (t.fill_const) {
        if (t.span_kernel)
            span_fill_blend(crow, t.const_src, n, t.blend_kind);
        else
            for (int i = 0; i < n; ++i)
                write_color(*ps_, crow + i, t.const_src);
        return;
    }
    uint32_t* buf = scratch(row_buf_, size_t(n));
    if (t.const_color && t.modulate && t.textured && t.point) {
        gather_texels(t, row, xl, xr, buf);
        const uint32_t spec = t.const_specular & t.spec_mask;
        if (t.span_kernel)
            span_modulate_blend(crow, buf, n, t.row_mod, spec, t.blend_kind);
        else
            for (int i = 0; i < n; ++i)
                write_color(*ps_, crow + i, modulate_texel(buf[i], t.const_diffuse, t.color_kind, t.alpha_kind, spec));
        return;
    }
    const double yd = double(row);
    for (int i = 0; i < n; ++i)
        buf[i] = source_color(t, double(xl + i), yd);
    if (t.span_kernel)
        span_modulate_blend(crow, buf, n, 0xFFFFFFFFu, 0, t.blend_kind);
    else
        for (int i = 0; i < n; ++i)
            write_color(*ps_, crow + i, buf[i]);
}

uint32_t Rasterizer::source_color(const TriangleSetup& t, double xd, double yd) const
{
    float attrs[kAttrs];
    if (t.persp) {
        double inv_q = 1.0 / t.qp.at(xd, yd);
        for (int k = t.first_attr; k < t.last_attr; ++k)
            attrs[k] = float(t.ap[k].at(xd, yd) * inv_q);
    } else {
        for (int k = t.first_attr; k < t.last_attr; ++k)
            attrs[k] = float(t.ap[k].at(xd, yd));
    }
    uint32_t dif = t.const_color ? t.const_diffuse : color_word(attrs);
    uint32_t spe = t.const_color ? t.const_specular : color_word(attrs + 4);
    uint32_t texel = !t.textured ? 0xFFFFFFFFu
                     : t.point   ? sample_point(ps_->texture, ps_->sampler, attrs[8], attrs[9])
                                 : sample_texture(ps_->texture, ps_->sampler, attrs[8], attrs[9], t.minify);
    return t.modulate ? modulate_texel(texel, dif, t.color_kind, t.alpha_kind, spe & t.spec_mask)
                      : combine_stage(*ps_, texel, dif, spe);
}

void Rasterizer::gather_texels(const TriangleSetup& t, int64_t row, int64_t xl, int64_t xr, uint32_t* buf) const
{
    const double yd = double(row);
    if (t.persp) {
        for (int64_t x = xl; x <= xr; ++x) {
            double xd = double(x), inv_q = 1.0 / t.qp.at(xd, yd);
            *buf++ = sample_point(ps_->texture, ps_->sampler, float(t.ap[8].at(xd, yd) * inv_q),
                                  float(t.ap[9].at(xd, yd) * inv_q));
        }
    } else {
        const double up[3] = {t.ap[8].base, t.ap[8].gx, t.ap[8].gy}, vp[3] = {t.ap[9].base, t.ap[9].gx, t.ap[9].gy};
        sample_point_row(ps_->texture, ps_->sampler, up, vp, yd, xl, int(xr - xl + 1), buf);
    }
}

void Rasterizer::shade_texel_row(const TriangleSetup& t, int64_t row, int64_t xl, int64_t xr)
{
    const int n = int(xr - xl + 1);
    gather_texels(t, row, xl, xr, scratch(row_buf_, size_t(n)));
    span_modulate_blend(ps_->color + size_t(row) * ps_->color_stride + size_t(xl), row_buf_.data(), n, t.row_mod,
                        t.const_specular & t.spec_mask, t.blend_kind);
}

void Rasterizer::shade_depth_row(const TriangleSetup& t, int64_t row, int64_t xl, int64_t xr)
{
    uint32_t* drow = ps_->depth + size_t(row) * ps_->depth_stride;
    uint32_t* crow = ps_->color + size_t(row) * ps_->color_stride;
    const uint32_t spec = t.const_specular & t.spec_mask;
    const double yd = double(row);
    for (int64_t x = xl; x <= xr; ++x) {
        double xd = double(x);
        uint32_t z24 = depth_to_24(float(t.zp.at(xd, yd)));
        if (!compare_value(ps_->z_func, z24, drow[x] >> 8))
            continue;
        if (ps_->z_write)
            drow[x] = z24 << 8 | (drow[x] & 0xFF);
        uint32_t texel = 0xFFFFFFFFu;
        if (t.textured) {
            double inv_q = t.persp ? 1.0 / t.qp.at(xd, yd) : 1.0;
            float u = t.persp ? float(t.ap[8].at(xd, yd) * inv_q) : float(t.ap[8].at(xd, yd));
            float v = t.persp ? float(t.ap[9].at(xd, yd) * inv_q) : float(t.ap[9].at(xd, yd));
            texel = sample_point(ps_->texture, ps_->sampler, u, v);
        }
        crow[x] = modulate_texel(texel, t.const_diffuse, t.color_kind, t.alpha_kind, spec);
    }
}

void Rasterizer::fill_row(const TriangleSetup& t, int64_t row, int64_t xl, int64_t xr)
{
    span_fill_blend(ps_->color + size_t(row) * ps_->color_stride + size_t(xl), t.const_src, int(xr - xl + 1),
                    t.blend_kind);
}

void Rasterizer::shade_row(const TriangleSetup& t, int64_t row, int64_t xl, int64_t xr)
{
    if (t.fill_rows) {
        fill_row(t, row, xl, xr);
        return;
    }
    const int n = int(xr - xl + 1);
    if (t.row_path)
        scratch(row_buf_, size_t(n));
    if (t.gouraud_rows) {
        draw_gouraud_span(ps_->color + size_t(row) * ps_->color_stride + size_t(xl), t.gouraud, row, xl, n,
                          t.blend_kind);
        return;
    }
    const double yd = double(row);
    for (int64_t x = xl; x <= xr; ++x) {
        double xd = double(x);
        uint32_t src = source_color(t, xd, yd);
        if (t.row_path) {
            row_buf_[size_t(x - xl)] = src;
        } else if (t.depth_replace) {
            uint32_t* dp = ps_->depth + size_t(row) * ps_->depth_stride + size_t(x);
            uint32_t z24 = depth_to_24(float(t.zp.at(xd, yd)));
            if (compare_value(ps_->z_func, z24, *dp >> 8)) {
                if (ps_->z_write)
                    *dp = z24 << 8 | (*dp & 0xFF);
                ps_->color[size_t(row) * ps_->color_stride + size_t(x)] = src;
            }
        } else {
            write_fragment(*ps_, int(x), int(row), src, float(t.zp.at(xd, yd)));
        }
    }
    if (t.row_path)
        span_modulate_blend(ps_->color + size_t(row) * ps_->color_stride + size_t(xl), row_buf_.data(), n, 0xFFFFFFFFu,
                            0, t.blend_kind);
}

void Rasterizer::shade_pixel(int x, int y, const float* attrs, float z, bool minify)
{
    if (x < rs_->clip_left || x >= rs_->clip_right || y < rs_->clip_top || y >= rs_->clip_bottom)
        return;
    const bool textured = ps_->stage_reads_texture && ps_->texture.texels;
    uint32_t texel = textured ? sample_texture(ps_->texture, ps_->sampler, attrs[8], attrs[9], minify) : 0xFFFFFFFFu;
    write_fragment(*ps_, x, y, combine_stage(*ps_, texel, color_word(attrs), color_word(attrs + 4)), z);
}

void Rasterizer::line(const RasterVertex& a, const RasterVertex& b, const RasterVertex& flat)
{
    float flat_attrs[8];
    const float* fl = flat_colours(flat, flat_attrs);
    if (rs_->pretransformed) {
        raster_line(to_screen(a), to_screen(b), fl);
        return;
    }
    // Clip the segment against the near plane and w > 0 (the guard band is handled by limiting
    // the stepped range to the clip rectangle).
    RasterVertex p = a, q = b;
    for (int plane = 0; plane < 2; ++plane) {
        auto d = [plane](const RasterVertex& v) { return plane == 0 ? double(v.z) : v.w - 1e-6; };
        double dp = d(p), dq = d(q);
        if (dp < 0 && dq < 0)
            return;
        if (dp < 0)
            p = lerp(p, q, float(dp / (dp - dq)));
        else if (dq < 0)
            q = lerp(p, q, float(dp / (dp - dq)));
    }
    raster_line(to_screen(p), to_screen(q), fl);
}

void Rasterizer::raster_line(const ScreenVertex& a, const ScreenVertex& b, const float* flat)
{
    if (!(std::isfinite(a.x) && std::isfinite(a.y) && std::isfinite(b.x) && std::isfinite(b.y)))
        return;
    double dx = b.x - a.x, dy = b.y - a.y;
    if (!std::isfinite(dx) || !std::isfinite(dy))
        return;
    bool xmajor = std::fabs(dx) >= std::fabs(dy);
    double major0 = xmajor ? a.x : a.y, major1 = xmajor ? b.x : b.y;
    double len = major1 - major0;
    int lo_clip = xmajor ? rs_->clip_left : rs_->clip_top;
    int hi_clip = xmajor ? rs_->clip_right - 1 : rs_->clip_bottom - 1;
    // An untextured line whose colours do not change along it gives every pixel one source
    // colour. Unchanged colours are those of flat shading, or equal colours at two equal finite,
    // non-zero 1/w: the perspective-correct interpolation below then gives back exactly the
    // colours of the ends (c q is exact in double, so c q / q is c).
    const bool textured = ps_->stage_reads_texture && ps_->texture.texels;
    bool one_colour = rs_->fast_paths && !textured && flat;
    if (rs_->fast_paths && !textured && !flat && a.rhw == b.rhw && std::isfinite(a.rhw) && a.rhw != 0.0f) {
        one_colour = true;
        for (int k = 0; k < 8; ++k)
            one_colour = one_colour && a.a[k] == b.a[k] && std::isfinite(a.a[k]);
    }
    const uint32_t one_src
        = one_colour ? combine_stage(*ps_, 0xFFFFFFFFu, color_word(flat ? flat : a.a), color_word((flat ? flat : a.a) + 4))
                     : 0;
    // With nothing but the blend between the colour and the target, the line's pixels that are
    // neighbours in a row are blended together by the span kernel (every pixel of a line is a
    // different one, so the order does not count).
    SpanBlend run_blend = SpanBlend::replace;
    const bool runs = one_colour && !ps_->alpha_test && ps_->write_mask == 0xF && ps_->target_has_alpha
                      && !(ps_->depth && (ps_->z_enable || ps_->stencil_enable)) && span_blend_kind(*ps_, &run_blend);
    struct Run {
        int64_t y = 0, x0 = 0, x1 = 0; // pixels x0 .. x1 - 1 of row y
    } run;
    auto flush = [&] {
        if (run.x1 > run.x0)
            span_fill_blend(ps_->color + size_t(run.y) * ps_->color_stride + size_t(run.x0), one_src,
                            int(run.x1 - run.x0), run_blend);
        run.x1 = run.x0;
    };
    float attrs[kAttrs];
    auto emit = [&](double t, int64_t m) {
        double minor = xmajor ? a.y + dy * t : a.x + dx * t;
        int64_t n = floor_limited(limited(minor) + 0.5);
        if (one_colour) {
            const int x = int(xmajor ? m : n), y = int(xmajor ? n : m);
            if (x < rs_->clip_left || x >= rs_->clip_right || y < rs_->clip_top || y >= rs_->clip_bottom)
                return;
            if (!runs) {
                write_fragment(*ps_, x, y, one_src, float(a.z + (b.z - a.z) * t));
            } else if (y == run.y && x == run.x1) {
                ++run.x1;
            } else if (y == run.y && x + 1 == run.x0) {
                --run.x0;
            } else {
                flush();
                run = {y, x, x + 1};
            }
            return;
        }
        double qa = a.rhw, qb = b.rhw;
        double q = qa + (qb - qa) * t;
        for (int k = 0; k < kAttrs; ++k) {
            double fa = a.a[k] * qa, fb = b.a[k] * qb;
            attrs[k] = float((fa + (fb - fa) * t) / q);
        }
        if (flat)
            std::memcpy(attrs, flat, sizeof(float) * 8);
        float z = float(a.z + (b.z - a.z) * t);
        int x = int(xmajor ? m : n), y = int(xmajor ? n : m);
        shade_pixel(x, y, attrs, z, false);
    };
    if (len == 0.0) {
        if (rs_->last_pixel)
            emit(0.0, int64_t(std::floor(limited(major0) + 0.5)));
        flush();
        return;
    }
    // Only the stepping range is limited; the interpolation uses the real end points.
    const double m0 = limited(major0), m1 = limited(major1);
    // Pixels whose major-axis centre lies in [start, end) (or (end, start] going backwards).
    int64_t first, last;
    if (len > 0) {
        first = std::max<int64_t>(int64_t(std::ceil(m0)), lo_clip);
        last = std::min<int64_t>(int64_t(std::ceil(m1)) - 1, hi_clip);
    } else {
        first = std::min<int64_t>(int64_t(std::floor(m0)), hi_clip);
        last = std::max<int64_t>(int64_t(std::floor(m1)) + 1, lo_clip);
    }
    // A line wholly outside the clip along its major axis has no pixels: first lies past last
    // (the pixel loops below then do nothing; the runs must not turn the range round).
    const bool empty = len > 0 ? first > last : first < last;
    if (runs && !empty) {
        // The minor coordinate of every pixel as emit finds it, a batch at a time; the pixels of
        // an x-major line that are neighbours in a row make one run, a y-major line's pixels are
        // runs of one. All the runs are then blended by one kernel call.
        const int64_t lo = std::min(first, last), hi = std::max(first, last);
        const double c0 = xmajor ? a.y : a.x, d = xmajor ? dy : dx;
        const int64_t minor_lo = xmajor ? rs_->clip_top : rs_->clip_left;
        const int64_t minor_hi = xmajor ? rs_->clip_bottom : rs_->clip_right; // exclusive
        constexpr int kBatch = 256;
        int32_t minor[kBatch];
        // At most one run a pixel; the open run is kept in registers.
        FillRun* const out = scratch(fill_runs_, size_t(hi - lo + 1));
        int nruns = 0;
        FillRun run_now{0, 0, 0};
        for (int64_t m0 = lo; m0 <= hi; m0 += kBatch) {
            const int count = int(std::min<int64_t>(kBatch, hi - m0 + 1));
            line_minor_coords(c0, d, major0, len, m0, count, minor);
            for (int i = 0; i < count; ++i) {
                const int32_t n = minor[i], m = int32_t(m0 + i);
                if (n < minor_lo || n >= minor_hi)
                    continue;
                if (!xmajor) {
                    out[nruns++] = {m, n, 1};
                } else if (run_now.n > 0 && run_now.y == n && run_now.x + run_now.n == m) {
                    ++run_now.n;
                } else {
                    if (run_now.n > 0)
                        out[nruns++] = run_now;
                    run_now = {n, m, 1};
                }
            }
        }
        if (run_now.n > 0)
            out[nruns++] = run_now;
        fill_runs_blend(ps_->color, ps_->color_stride, one_src, run_blend, out, nruns);
    } else if (len > 0) {
        for (int64_t m = first; m <= last; ++m)
            emit((double(m) - major0) / len, m);
    } else {
        for (int64_t m = first; m >= last; --m)
            emit((double(m) - major0) / len, m);
    }
    if (rs_->last_pixel) {
        int64_t m_end = int64_t(std::floor(m1 + 0.5));
        bool drawn = len > 0 ? (m_end >= int64_t(std::ceil(m0)) && m_end <= int64_t(std::ceil(m1)) - 1)
                             : (m_end <= int64_t(std::floor(m0)) && m_end >= int64_t(std::floor(m1)) + 1);
        if (!drawn && m_end >= lo_clip && m_end <= hi_clip)
            emit(1.0, m_end);
    }
    flush();
}

void Rasterizer::point(const RasterVertex& a)
{
    if (!rs_->pretransformed && (a.z < 0 || a.w <= 0))
        return;
    raster_point(to_screen(a), nullptr);
}

void Rasterizer::raster_point(const ScreenVertex& a, const float* flat)
{
    float attrs[kAttrs];
    std::memcpy(attrs, a.a, sizeof(attrs));
    if (flat)
        std::memcpy(attrs, flat, sizeof(float) * 8);
    if (!sane(a.x) || !sane(a.y))
        return;
    shade_pixel(int(std::floor(a.x + 0.5)), int(std::floor(a.y + 0.5)), attrs, a.z, false);
}

// The stencil mask of a screen-aligned rectangle: the two triangles of the strip would write
// the same stencil value to every pixel of the rectangle they cover (the top-left rule leaves no
// gap or overlap along their shared diagonal) and nothing else.
bool Rasterizer::stencil_quad(const RasterVertex v[4], Rect* cover, uint32_t* value)
{
    const PixelState& ps = *ps_;
    if (!rs_->fast_paths || rs_->fill != fill::solid || !ps.depth || !ps.stencil_enable || ps.alpha_test
        || ps.write_mask != 0 || (ps.z_enable && (ps.z_write || ps.z_func != cmp::always)))
        return false;
    if (!rs_->pretransformed)
        for (int i = 0; i < 4; ++i)
            if (!clip_volume().inside(v[i]))
                return false;
    prepare_stencil();
    if (!stencil_.all_pass || !stencil_.pass_word.known || stencil_.write_mask != 0xFF)
        return false;
    int64_t X[4], Y[4];
    for (int i = 0; i < 4; ++i) {
        const ScreenVertex s = to_screen(v[i]);
        if (!(std::fabs(s.x) < 16384.0 && std::fabs(s.y) < 16384.0))
            return false;
        X[i] = snap(s.x);
        Y[i] = snap(s.y);
    }
    if (X[0] != X[2] || X[1] != X[3] || Y[0] != Y[1] || Y[2] != Y[3] || X[0] == X[1] || Y[0] == Y[2])
        return false;
    *cover = Rect{};
    *value = stencil_.pass_word.set & 0xFF;
    const int64_t area = (X[1] - X[0]) * (Y[2] - Y[0]) - (X[2] - X[0]) * (Y[1] - Y[0]);
    if ((rs_->cull == cull::cw && area > 0) || (rs_->cull == cull::ccw && area < 0))
        return true;
    const int64_t x0 = std::max<int64_t>(ceil_div(std::min(X[0], X[1]), kSub), rs_->clip_left);
    const int64_t x1 = std::min<int64_t>(ceil_div(std::max(X[0], X[1]), kSub), rs_->clip_right);
    const int64_t y0 = std::max<int64_t>(ceil_div(std::min(Y[0], Y[2]), kSub), rs_->clip_top);
    const int64_t y1 = std::min<int64_t>(ceil_div(std::max(Y[0], Y[2]), kSub), rs_->clip_bottom);
    if (x0 < x1 && y0 < y1)
        *cover = Rect{int32_t(x0), int32_t(y0), int32_t(x1), int32_t(y1)};
    return true;
}

void Rasterizer::fill_stencil_quad(const Rect& cover, bool write)
{
    if (is_empty(cover))
        return;
    ++stats_.fast_quads;
    stats_.reach = unite(stats_.reach, cover);
    if (!write)
        return;
    const int n = cover.right - cover.left;
    for (int32_t y = cover.top; y < cover.bottom; ++y)
        apply_stencil_op(ps_->depth + size_t(y) * ps_->depth_stride + size_t(cover.left), n, stencil_.pass_word,
                         stencil_.on_pass);
}

bool Rasterizer::quad_fast(const RasterVertex v[4])
{
    if (!rs_->fast_paths || rs_->fill != fill::solid)
        return false;
    if (ps_->depth && (ps_->z_enable || ps_->stencil_enable))
        return false;
    ScreenVertex s[4];
    for (int i = 0; i < 4; ++i) {
        if (!rs_->pretransformed && !(v[i].w > 0 && v[i].z >= 0))
            return false;
        s[i] = to_screen(v[i]);
        if (!(std::fabs(s[i].x) < 16384.0 && std::fabs(s[i].y) < 16384.0))
            return false;
    }
    int64_t X[4], Y[4];
    for (int i = 0; i < 4; ++i) {
        X[i] = snap(s[i].x);
        Y[i] = snap(s[i].y);
    }
    if (X[0] != X[2] || X[1] != X[3] || Y[0] != Y[1] || Y[2] != Y[3] || X[0] == X[1] || Y[0] == Y[2])
        return false;
    for (int i = 1; i < 4; ++i) {
        if (s[i].rhw != s[0].rhw || s[i].z != s[0].z)
            return false;
        for (int k = 0; k < 8; ++k)
            if (s[i].a[k] != s[0].a[k])
                return false;
    }
    const bool textured = ps_->stage_reads_texture && ps_->texture.texels;
    if (textured
        && (s[0].a[8] != s[2].a[8] || s[1].a[8] != s[3].a[8] || s[0].a[9] != s[1].a[9] || s[2].a[9] != s[3].a[9]))
        return false;
    int64_t area = (X[1] - X[0]) * (Y[2] - Y[0]) - (X[2] - X[0]) * (Y[1] - Y[0]);
    ++stats_.fast_quads;
    if (rs_->cull == cull::cw && area > 0)
        return true;
    if (rs_->cull == cull::ccw && area < 0)
        return true;

    const PixelCorners corners(X, Y);
    Plane up = corners.plane(s[0].a[8], s[1].a[8], s[2].a[8]);
    Plane vpl = corners.plane(s[0].a[9], s[1].a[9], s[2].a[9]);
    bool minify = false;
    if (textured) {
        double m = std::max({std::fabs(up.gx) * ps_->texture.width, std::fabs(up.gy) * ps_->texture.width,
                             std::fabs(vpl.gx) * ps_->texture.height, std::fabs(vpl.gy) * ps_->texture.height});
        minify = m > 1.0;
    }
    const bool linear = textured && (minify ? ps_->sampler.min_filter : ps_->sampler.mag_filter) == tex_filter::linear;
    // Border addressing mixes in a colour that is no texel: left to the triangle path.
    if (linear && (ps_->sampler.address_u == 4 || ps_->sampler.address_v == 4))
        return false;
    int64_t x0 = std::max<int64_t>(ceil_div(std::min(X[0], X[1]), kSub), rs_->clip_left);
    int64_t x1 = std::min<int64_t>(ceil_div(std::max(X[0], X[1]), kSub), rs_->clip_right);
    int64_t y0 = std::max<int64_t>(ceil_div(std::min(Y[0], Y[2]), kSub), rs_->clip_top);
    int64_t y1 = std::min<int64_t>(ceil_div(std::max(Y[0], Y[2]), kSub), rs_->clip_bottom);
    if (x0 >= x1 || y0 >= y1)
        return true;
    stats_.quad = Rect{int32_t(x0), int32_t(y0), int32_t(x1), int32_t(y1)};
    int n = int(x1 - x0);
    const uint32_t diffuse = color_word(s[0].a), specular = color_word(s[0].a + 4);
    const float z = s[0].z;

    // Which combiner: texel x per-channel constant, a constant colour, or the general one.
    CombineKind kind = CombineKind::general;
    uint32_t mod = 0xFFFFFFFFu;
    if (!textured) {
        kind = CombineKind::constant;
    } else {
        int cc = 0, ac = 0;
        modulate_kinds(*ps_, &cc, &ac);
        if (cc && ac) {
            mod = modulate_word(cc, ac, diffuse);
            kind = CombineKind::modulate;
        }
    }
    // Linear filtering also takes a texel's alpha squared (both alpha arguments the texel), as the
    // blur's passes set it: the span kernels take the texel alone and the alpha is squared first.
    bool square_alpha = false;
    if (textured && linear && kind == CombineKind::general) {
        int cc = 0, ac = 0;
        modulate_kinds(*ps_, &cc, &ac);
        const StageSettings& st = ps_->stage;
        if (cc && st.alpha_op == top::modulate && st.alpha_arg1 == ta::texture && st.alpha_arg2 == ta::texture) {
            square_alpha = true;
            mod = modulate_word(cc, 2, diffuse);
            kind = CombineKind::modulate;
        }
    }
    SpanBlend blend_kind;
    const bool blend_known = span_blend_kind(*ps_, &blend_kind);
    const bool fast_span = !ps_->alpha_test && blend_known && kind != CombineKind::general;
    // A colour write mask keeps some channels of the target (colour drawn over a picture that
    // keeps its alpha): the span kernels draw the rectangle as if unmasked, and the kept channels
    // of its pixels are put back afterwards from a copy taken before. The guard puts back rows
    // only once the copy is whole (ps is set last), so a copy that finds no memory unwinds
    // through it without touching the target.
    struct KeptChannels {
        const PixelState* ps = nullptr;
        uint32_t kept = 0;
        int64_t x0 = 0, y0 = 0, y1 = 0;
        int n = 0;
        std::vector<uint32_t> saved;
        ~KeptChannels()
        {
            for (int64_t y = y0; ps && y < y1; ++y) {
                uint32_t* row = ps->color + size_t(y) * ps->color_stride + size_t(x0);
                const uint32_t* old = saved.data() + size_t(y - y0) * size_t(n);
                for (int i = 0; i < n; ++i)
                    row[i] = (row[i] & ~kept) | (old[i] & kept);
            }
        }
    } keep;
    if (fast_span && ps_->write_mask != 0xF) {
        const uint32_t m = ps_->write_mask;
        keep.kept = ~(((m & color_write::red) ? 0x00FF0000u : 0) | ((m & color_write::green) ? 0x0000FF00u : 0)
                      | ((m & color_write::blue) ? 0x000000FFu : 0) | ((m & color_write::alpha) ? 0xFF000000u : 0));
        keep.saved.resize(size_t(y1 - y0) * size_t(n));
        for (int64_t y = y0; y < y1; ++y)
            std::memcpy(keep.saved.data() + size_t(y - y0) * size_t(n),
                        ps_->color + size_t(y) * ps_->color_stride + size_t(x0), size_t(n) * 4);
        keep.x0 = x0;
        keep.y0 = y0;
        keep.y1 = y1;
        keep.n = n;
        keep.ps = ps_;
    }
    const uint32_t add = ps_->specular_enable ? (specular & 0x00FFFFFFu) : 0;

    if (!textured) {
        uint32_t src = combine_stage(*ps_, 0xFFFFFFFFu, diffuse, specular);
        for (int64_t y = y0; y < y1; ++y) {
            uint32_t* row = ps_->color + size_t(y) * ps_->color_stride + size_t(x0);
            if (fast_span)
                span_fill_blend(row, src, n, blend_kind);
            else
                for (int i = 0; i < n; ++i)
                    write_fragment(*ps_, int(x0 + i), int(y), src, z);
        }
        return true;
    }

    // A source of alpha 0 everywhere leaves the target as it is.
    const bool skip_clear = fast_span && kind == CombineKind::modulate && blend_weighted_by_alpha(blend_kind);
    if (skip_clear && (mod >> 24) == 0)
        return true;

    if (linear) {
        quad_linear_rows(up, vpl, x0, x1, y0, y1, fast_span, square_alpha, blend_kind, mod, add, diffuse, specular, z);
        return true;
    }

    // Texel columns and rows, sampled as the triangle path would at each pixel centre.
    uint32_t* cols = scratch(cols_, size_t(n));
    uint32_t* rows = scratch(rows_, size_t(y1 - y0));
    const double uplane[3] = {up.base, up.gx, up.gy}, vplane[3] = {vpl.base, vpl.gx, vpl.gy};
    // Under a blend that skips clear texels, only the pixels whose texels show are drawn: the
    // rectangle shrinks to the rows and columns where any shows, each row to its own span. With
    // both axes clamped, the texel indices never turn back, so the pixels showing a range of
    // texels are one range, and the indices are worked out for those pixels only.
    const bool clamped = ps_->sampler.address_u == tex_address::clamp && ps_->sampler.address_v == tex_address::clamp;
    const TexelRowSpan* spans = skip_clear && clamped ? ps_->texture.row_spans : nullptr;
    // The pixel rows by the texel row they show (a magnified picture repeats each one): the rows
    // of a group are drawn together. Their y is counted from y0 as it is once narrowed.
    TexelRowGroup* groups = scratch(row_groups_, size_t(y1 - y0));
    int group_count = 0;
    bool contiguous = false;
    if (spans) {
        // The rows and columns that show the texture's shown texels. Drawn at its own size, the
        // rectangle's rows are drawn each to its span by the kernel; drawn at another, the rows
        // are grouped, each group narrowed to its span's pixels, and the groups with none are
        // dropped.
        const TexelRect& shown = ps_->texture.shown;
        int top = 0, bottom = 0, first = 0, end = 0;
        clamped_texel_index_run(vplane, x0, y0, true, int(y1 - y0), ps_->texture.height, shown.top, shown.bottom, rows,
                                &top, &bottom);
        if (top >= bottom)
            return true;
        clamped_texel_index_run(uplane, x0, y0, false, n, ps_->texture.width, shown.left, shown.right, cols, &first,
                                &end);
        if (first >= end)
            return true;
        cols += first;
        x0 += first;
        n = end - first;
        contiguous = columns_contiguous(cols, n);
        if (!contiguous) {
            PixelsByColumn by_column(pixels_by_column_);
            by_column.plan(cols, n, cols[size_t(n - 1)] >= cols[0] ? 1 : -1);
            const ShownRows shown_rows = group_shown_rows(rows, top, bottom, spans, by_column, groups);
            group_count = shown_rows.count;
            if (group_count == 0)
                return true;
            top = shown_rows.top;
            bottom = shown_rows.bottom;
        }
        rows += top;
        y1 = y0 + bottom;
        y0 += top;
    } else {
        if (!point_texel_index_run(uplane, x0, y0, false, n, ps_->texture.width, ps_->sampler.address_u, cols)
            || !point_texel_index_run(vplane, x0, y0, true, int(y1 - y0), ps_->texture.height, ps_->sampler.address_v,
                                      rows))
            return false;
        contiguous = columns_contiguous(cols, n);
    }
    const bool copy = fast_span && blend_kind == SpanBlend::replace && mod == 0xFFFFFFFFu && add == 0;
    // Texels read straight from their rows: the kernel runs over the whole rectangle at once.
    if (contiguous && fast_span && !copy) {
        rect_modulate_blend(ps_->color + size_t(y0) * ps_->color_stride + size_t(x0), ps_->color_stride,
                            ps_->texture.texels + cols[0], ps_->texture.stride, rows, int(y1 - y0), n, mod, add,
                            blend_kind, spans, cols[0]);
        return true;
    }
    // Without spans the rows are grouped only now, for the paths below.
    if (!spans) {
        const int count = int(y1 - y0);
        for (int r = 0, next = 0; r < count; r = next) {
            next = run_end(rows, r, count);
            groups[group_count++] = {rows[size_t(r)], r, next - r, 0, n};
        }
    }
    uint32_t* const gather = scratch(gather_, size_t(n));
    // A picture drawn at another size: each group is drawn over the pixels whose columns show.
    if (!contiguous && fast_span) {
        ScaledQuadRows job;
        job.color = ps_->color + size_t(y0) * ps_->color_stride + size_t(x0);
        job.color_stride = ps_->color_stride;
        job.texels = ps_->texture.texels;
        job.texel_stride = ps_->texture.stride;
        job.cols = cols;
        job.n = n;
        job.planned = scaled_rows_take_plan();
        if (job.planned) {
            // Clamped columns never turn back.
            plan_columns(cols, n, ps_->texture.stride, clamped, &gather_offsets_, &gather_base_);
            job.offsets = gather_offsets_.data();
            job.base = gather_base_.data();
        }
        job.scratch = gather;
        job.groups = groups;
        job.group_count = group_count;
        job.mod = mod;
        job.add_rgb = add;
        job.blend = blend_kind;
        draw_scaled_quad_rows(job);
        return true;
    }
    // Texels copied as they are, or each pixel through the whole pixel stage (no spans here: they
    // are kept for the blends that skip clear texels, which the kernels draw).
    for (int g = 0; g < group_count; ++g) {
        const TexelRowGroup& group = groups[g];
        const uint32_t* trow = ps_->texture.texels + size_t(group.texel_row) * ps_->texture.stride;
        const uint32_t* src = trow + cols[0];
        if (!contiguous) {
            gather_columns(trow, cols, n, gather);
            src = gather;
        }
        for (int64_t y = y0 + group.y; y < y0 + group.y + group.rows; ++y) {
            if (copy)
                std::memcpy(ps_->color + size_t(y) * ps_->color_stride + size_t(x0), src, size_t(n) * 4);
            else
                for (int i = 0; i < n; ++i)
                    write_fragment(*ps_, int(x0 + i), int(y), combine_stage(*ps_, src[i], diffuse, specular), z);
        }
    }
    return true;
}

// The linear filter of sample_texture for a quad whose u runs along x and v along y: the
// weighted sum over the four texels, c00 (256 - wu)(256 - wv) + c10 wu (256 - wv) + ..., is the
// same integer as (256 - wv) h0 + wv h1 with h = c0 (256 - wu) + c1 wu filtered across one source
// row (at most 65280, exact in 16 bits). Filtered rows are kept for the next pixel row, which
// mostly reads the same two source rows. Both steps run on 16-bit lanes where the processor has
// them, with the same integer results.
void Rasterizer::quad_linear_rows(const Plane& up, const Plane& vpl, int64_t x0, int64_t x1, int64_t y0, int64_t y1,
                                  bool fast_span, bool square_alpha, SpanBlend blend_kind, uint32_t mod, uint32_t add,
                                  uint32_t diffuse, uint32_t specular, float z)
{
    const TextureView& tex = ps_->texture;
    const SamplerSettings& smp = ps_->sampler;
    if (fast_span
        && linear_quad_draw(tex, smp, up, vpl, x0, x1, y0, y1, square_alpha, LinearQuadOutput{blend_kind, mod, add},
                            ps_->color, ps_->color_stride))
        return;
    const size_t n = size_t(x1 - x0);
    std::vector<uint32_t>& c0 = cols_;
    c0.resize(n);
    lin_c1_.resize(n);
    lin_w_.resize(8 * n);
    for (size_t i = 0; i < n; ++i) {
        const double fu = texel_coord(float(up.at(double(x0 + int64_t(i)), double(y0))), tex.width) - 0.5;
        const int64_t xi = floor_to_int(fu);
        const auto w1 = uint16_t(std::min(255u, uint32_t((fu - double(xi)) * 256.0)));
        for (size_t k = 0; k < 4; ++k) {
            lin_w_[8 * i + k] = uint16_t(256 - w1);
            lin_w_[8 * i + 4 + k] = w1;
        }
        c0[i] = uint32_t(address_texel(xi, tex.width, smp.address_u));
        lin_c1_[i] = uint32_t(address_texel(xi + 1, tex.width, smp.address_u));
    }
    int64_t cached[2] = {-1, -1};
    lin_h_[0].resize(4 * n);
    lin_h_[1].resize(4 * n);
    // The filtered source row r in one of the two buffers, reusing the buffer not in use by keep.
    auto filtered = [&](int64_t r, int keep) -> const uint16_t* {
        for (int b = 0; b < 2; ++b)
            if (cached[b] == r)
                return lin_h_[b].data();
        const int b = keep == 0 ? 1 : 0;
        cached[b] = r;
        uint16_t* h = lin_h_[b].data();
        filter_row(tex.texels + size_t(r) * tex.stride, c0.data(), lin_c1_.data(), lin_w_.data(), n, h);
        return h;
    };
    std::vector<uint32_t>& out = gather_;
    out.resize(n);
    // Replacing the target's pixels unchanged: the rows are blended straight into it.
    const bool direct = fast_span && blend_kind == SpanBlend::replace && mod == 0xFFFFFFFFu && add == 0;
    for (int64_t y = y0; y < y1; ++y) {
        const double fv = texel_coord(float(vpl.at(double(x0), double(y))), tex.height) - 0.5;
        const int64_t yi = floor_to_int(fv);
        const uint32_t w1 = std::min(255u, uint32_t((fv - double(yi)) * 256.0));
        const int64_t r0 = address_texel(yi, tex.height, smp.address_v);
        const int64_t r1 = address_texel(yi + 1, tex.height, smp.address_v);
        const uint16_t* h0 = filtered(r0, -1);
        const int keep0 = h0 == lin_h_[0].data() ? 0 : 1;
        const uint16_t* h1 = w1 != 0 ? filtered(r1, keep0) : h0;
        uint32_t* drow = ps_->color + size_t(y) * ps_->color_stride + size_t(x0);
        uint32_t* dest = direct ? drow : out.data();
        blend_rows(h0, h1, w1, 4 * n, square_alpha && fast_span, reinterpret_cast<uint8_t*>(dest));
        if (direct)
            continue;
        if (fast_span) {
            span_modulate_blend(drow, out.data(), int(n), mod, add, blend_kind);
        } else {
            for (size_t i = 0; i < n; ++i)
                write_fragment(*ps_, int(x0 + int64_t(i)), int(y), combine_stage(*ps_, out[i], diffuse, specular), z);
        }
    }
}

} // namespace plat
