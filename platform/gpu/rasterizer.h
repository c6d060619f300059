// Turns transformed vertices into pixels: clipping against the near plane and a guard band,
// viewport mapping, triangles with the top-left fill rule and perspective-correct attributes,
// lines, points, and the fast path for screen-aligned rectangles.
//
// Pixel centres lie at integer coordinates. Vertex positions are snapped to 1/256 pixel; a pixel
// belongs to a triangle when its centre is inside, or on a top or left edge.
#pragma once

#include <vector>

#include "platform/gpu/gpu_types.h"
#include "platform/gpu/pixel_pipeline.h"

namespace plat {

// A vertex after the vertex stage. Colours are channel values 0..255 in the word order of
// A8R8G8B8 (index 0 blue, 1 green, 2 red, 3 alpha).
struct RasterVertex {
    float x = 0, y = 0, z = 0, w = 1; // clip space; for pre-transformed input: screen x, y, z, 1/rhw
    float diffuse[4] = {255, 255, 255, 255};
    float specular[4] = {0, 0, 0, 0};
    float u = 0, v = 0;
};

struct RasterSettings {
    Viewport viewport;
    int clip_left = 0, clip_top = 0, clip_right = 0, clip_bottom = 0; // right/bottom exclusive
    uint32_t cull = cull::ccw;
    uint32_t fill = fill::solid;
    uint32_t shade = shade::gouraud;
    bool last_pixel = true;
    bool fast_paths = true;
    bool pretransformed = false;
};

struct RasterStats {
    uint32_t fast_quads = 0;
    uint32_t triangles = 0;
    // The pixels the rectangle path may have written (right/bottom exclusive; empty for none);
    // it writes every one of them when it replaces the target's pixels with no test.
    Rect quad;
    // A rectangle holding every pixel the filled triangles may have tested or written (right/
    // bottom exclusive; empty for none): their bounding boxes within the clip rectangle.
    Rect reach;
};

// f(x, y) = base + gx x + gy y: one attribute over a triangle in screen space.
struct Plane {
    double base = 0, gx = 0, gy = 0;
    double at(double x, double y) const { return base + gx * x + gy * y; }
};

class Rasterizer {
public:
    Rasterizer() = default;
    Rasterizer(const RasterSettings& rs, const PixelState& ps) { begin(rs, ps); }
    // Starts a draw call with these settings (kept by reference until the next begin); the
    // working buffers are kept from call to call.
    void begin(const RasterSettings& rs, const PixelState& ps)
    {
        rs_ = &rs;
        ps_ = &ps;
        stats_ = {};
    }
    // flat: the vertex whose colours a flat-shaded primitive takes.
    void triangle(const RasterVertex& a, const RasterVertex& b, const RasterVertex& c, const RasterVertex& flat);
    void line(const RasterVertex& a, const RasterVertex& b, const RasterVertex& flat);
    void point(const RasterVertex& a);
    // Four vertices in strip order forming a screen-aligned rectangle; false when they do not
    // qualify (the caller then draws two triangles).
    bool quad_fast(const RasterVertex v[4]);
    // Four vertices in strip order forming a screen-aligned rectangle drawn into the stencil
    // alone: the test passes everywhere and the pass operation replaces every stencil value
    // whatever it held, with no colour or depth written. False when the draw does not qualify;
    // else *cover is the rectangle of pixels the two triangles would reach (empty for none) and
    // *value the stencil value they write, which fill_stencil_quad then writes (unless the caller
    // knows the pixels hold it already: write false).
    bool stencil_quad(const RasterVertex v[4], Rect* cover, uint32_t* value);
    void fill_stencil_quad(const Rect& cover, bool write);
    const RasterStats& stats() const { return stats_; }

    static constexpr int kAttrs = 10; // diffuse 4, specular 4, u, v

private:
    struct ScreenVertex {
        double x, y;
        float z, rhw;
        float a[kAttrs];
    };
    struct Edge {
        int64_t ax, ay, dx, dy, t;
    };
    // Everything one triangle's rows need but its planes: set afresh for every triangle (a whole
    // number of vector registers, copied with plain moves).
    struct alignas(16) TriangleFlags {
        bool persp = false, const_color = false, textured = false, minify = false, point = true;
        int first_attr = 0, last_attr = 0;
        uint32_t const_diffuse = 0, const_specular = 0, spec_mask = 0, row_mod = 0xFFFFFFFFu;
        int color_kind = 0, alpha_kind = 0;
        bool modulate = false, row_path = false, depth_replace = false, texel_rows = false, depth_rows = false;
        SpanBlend blend_kind = SpanBlend::replace;
        // Stencil-tested rows: only the pixels that pass are shaded. span_kernel: their colours
        // go through the blend kernels (else pixel by pixel); fill_const: one colour for all.
        bool stencil_rows = false, span_kernel = false, fill_const = false, color_writes = true;
        uint32_t const_src = 0;
        // Affine untextured rows whose diffuse colour (and specular) changes across the triangle
        // and passes through the combiner: their colours come from gouraud_row, then one blend
        // kernel call.
        bool gouraud_rows = false;
        // Gouraud rows whose colours do not change down the triangle (no y gradient): every
        // row takes the same colours at the same columns.
        bool gouraud_same_rows = false;
        // Depth-tested rows of one colour with point-sampled texels (or none), blended by a span
        // kind: the depth test, the samples and the blend run eight pixels at a time.
        bool depth_texel_rows = false;
        // Untextured rows of one colour (const_src) with no test: one fill kernel call a row.
        bool fill_rows = false;
    };
    // Everything one triangle's rows need. The planes are kept from triangle to triangle rather
    // than cleared: a triangle reads only those it set (zp and qp; ap[first_attr .. last_attr);
    // gouraud with gouraud_rows).
    struct TriangleSetup : TriangleFlags {
        Plane zp, qp, ap[kAttrs];
        GouraudPlanes gouraud;
    };
    // The stencil test and operations of the current state as tables over the stencil value, with
    // the write mask applied.
    struct StencilTables {
        uint32_t func = 0, ref = 0, mask = 0, write_mask = 0, fail = 0, pass = 0;
        bool valid = false, fail_writes = false, pass_writes = false, simd = false;
        bool all_pass = false, none_pass = false; // whatever the stored value
        uint8_t passes[256], on_fail[256], on_pass[256];
        // An operation that sets the written bits to one value whatever the stored one (keep,
        // zero, replace) as a word operation: stored = (stored & keep) | set.
        struct WordOp {
            bool known = false;
            uint32_t keep = 0, set = 0;
        } fail_word, pass_word;
    };
    static void apply_stencil_op(uint32_t* words, int n, const StencilTables::WordOp& op, const uint8_t* table);
    ScreenVertex to_screen(const RasterVertex& v) const;
    // One edge's limit on the pixels of successive rows, stepped without division: the limit is
    // floor(N / D) (right edges) or ceil(N / D) (left edges) for a numerator N that changes by
    // the same amount each row, kept as N = q D + r with 0 <= r < D. A horizontal edge either
    // keeps a whole row or none of it (c < t drops the row).
    struct EdgeWalk {
        int kind = 0; // 0 horizontal, 1 left (the first pixel), 2 right (the last pixel)
        int64_t q = 0, r = 0, d = 1, sq = 0, sr = 0;
        int64_t c = 0, dc = 0, t = 0;
    };
    static EdgeWalk walk_edge(const Edge& e, int64_t row);
    static void edge_spans(const Edge e[3], int64_t row0, int64_t clip_l, int64_t clip_r, size_t n, int64_t* xl,
                           int64_t* xr);
    void setup_attributes(const int64_t X[3], const int64_t Y[3], const ScreenVertex* const V[3], const float* flat,
                          TriangleSetup* t) const;
    void choose_row_shader(TriangleSetup* t) const;
    void shade_texel_row(const TriangleSetup& t, int64_t row, int64_t xl, int64_t xr);
    void shade_depth_row(const TriangleSetup& t, int64_t row, int64_t xl, int64_t xr);
    void shade_row(const TriangleSetup& t, int64_t row, int64_t xl, int64_t xr);
    void fill_row(const TriangleSetup& t, int64_t row, int64_t xl, int64_t xr);
    void stencil_row(const TriangleSetup& t, int64_t row, int64_t xl, int64_t xr);
    uint64_t stencil_pass_bits(const uint32_t* p, int count) const;
    // Whether a triangle's stencil-tested rows are one colour that writes nothing but colour.
    bool stencil_fills(const TriangleSetup& t) const;
    // Those rows, whose spans are in span_l_ and span_r_.
    void fill_stencil_rows(const TriangleSetup& t, int64_t row0, int count);
    // Colours of the pixels [xl, xr] of a row, through the blend and write mask (no tests).
    void shade_span(const TriangleSetup& t, int64_t row, int64_t xl, int64_t xr);
    // The point-sampled texels of pixels [xl, xr] into out.
    void gather_texels(const TriangleSetup& t, int64_t row, int64_t xl, int64_t xr, uint32_t* out) const;
    // The combined colour of pixel (x, y) before the tests and the blend.
    uint32_t source_color(const TriangleSetup& t, double xd, double yd) const;
    void prepare_stencil();
    const float* flat_colours(const RasterVertex& flat, float out[8]) const;
    // The clip volume's guard band for the current viewport.
    struct ClipVolume {
        uint32_t width = 0, height = 0;
        bool valid = false;
        double gx = 1, gy = 1;
        double dist(const RasterVertex& v, int plane) const;
        bool inside(const RasterVertex& v) const;
    };
    const ClipVolume& clip_volume();
    // Clips poly in place; scratch_ holds the other half of each pass.
    void clip_polygon(std::vector<RasterVertex>& poly);
    void polygon(const ScreenVertex* sv, size_t n, const float* flat);
    void raster_triangle(const ScreenVertex& a, const ScreenVertex& b, const ScreenVertex& c, const float* flat);
    void raster_line(const ScreenVertex& a, const ScreenVertex& b, const float* flat);
    void raster_point(const ScreenVertex& a, const float* flat);
    void shade_pixel(int x, int y, const float* attrs, float z, bool minify);

    const RasterSettings* rs_ = nullptr;
    const PixelState* ps_ = nullptr;
    RasterStats stats_;
    std::vector<RasterVertex> poly_, scratch_;
    std::vector<uint32_t> row_buf_, gouraud_colors_;
    std::vector<int64_t> span_l_, span_r_;
    std::vector<uint64_t> pass_bits_;
    StencilTables stencil_;
    TriangleSetup setup_;
    DepthTexelRows depth_job_;
    std::vector<ScreenVertex> screen_;
    ClipVolume clip_volume_;
    std::vector<uint32_t> cols_, rows_, gather_;
    // The columns of a quad's texels planned for gathering once for all its rows.
    std::vector<uint32_t> gather_offsets_;
    std::vector<uint32_t> gather_base_;
    std::vector<TexelRowGroup> row_groups_; // a quad's pixel rows by the texel row they show
    // The first pixel of a quad's row at or past each texel column (its rows' spans).
    std::vector<int> pixels_by_column_;
    std::vector<FillRun> fill_runs_; // the runs of a line of one colour
    // Linear filtering of an axis-aligned quad: the two texel columns of each pixel column, their
    // weights (each repeated once per channel), and two source rows filtered across (16 bits per
    // channel, exact).
    std::vector<uint32_t> lin_c1_;
    std::vector<uint16_t> lin_w_, lin_h_[2];
    // Writes pixels x0 .. x1, y0 .. y1 of a linearly filtered quad through the span kernels.
    void quad_linear_rows(const Plane& up, const Plane& vpl, int64_t x0, int64_t x1, int64_t y0, int64_t y1,
                          bool fast_span, bool square_alpha, SpanBlend blend_kind, uint32_t mod, uint32_t add,
                          uint32_t diffuse, uint32_t specular, float z);
};

} // namespace plat
