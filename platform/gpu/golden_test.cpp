// Composed scenes compared byte for byte with the PNG images in tests/golden/. Run with
// TSL_UPDATE_GOLDEN=1 to write the images anew (look at every changed one before committing).
#include <png.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "platform/gpu/debug_font.h"
#include "platform/gpu/gpu_test_support.h"
#include "platform/gpu/mesh.h"

namespace plat::test {
namespace {

// Expects w * h tightly packed pixels in px. For this 8-bit format libpng counts the row stride in
// bytes, hence w * 4. The result is false when the file can't be written, for instance because its
// directory doesn't exist.
bool write_png(const std::string& path, const std::vector<uint32_t>& px, uint32_t w, uint32_t h)
{
    png_image img{};
    img.version = PNG_IMAGE_VERSION;
    img.width = w;
    img.height = h;
    img.format = PNG_FORMAT_BGRA; // the little-endian bytes of an A8R8G8B8 word
    return png_image_write_to_file(&img, path.c_str(), 0, px.data(), int32_t(w * 4), nullptr) != 0;
}

// Returns false for a missing or unreadable file. The outputs are set once the header has been
// read, so they may hold values even when decoding the pixels then fails.
bool read_png(const std::string& path, std::vector<uint32_t>* px, uint32_t* w, uint32_t* h)
{
    png_image img{};
    img.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&img, path.c_str()))
        return false;
    // Must follow the begin call, which fills in the file's own format. Overriding it makes libpng
    // convert to BGRA, whatever layout the PNG was stored in, so the words compare directly with
    // the target's.
    img.format = PNG_FORMAT_BGRA;
    px->assign(size_t(img.width) * img.height, 0);
    *w = img.width;
    *h = img.height;
    bool ok = png_image_finish_read(&img, nullptr, px->data(), int32_t(img.width * 4), nullptr) != 0;
    png_image_free(&img);
    return ok;
}

class Golden : public DeviceFixture {
protected:
    // Called last in a test, after the drawing. In update mode it writes the image and returns
    // without comparing, so such a run says nothing about correctness. A failed ASSERT leaves only
    // this function, not the calling test.
    void compare(const std::string& name)
    {
        Surface* t = target();
        std::vector<uint32_t> px;
        // Copying row by row packs the pixels without gaps, so pixel (x, y) is at y * width + x,
        // as write_png and the comparison below need.
        for (uint32_t y = 0; y < t->height(); ++y)
            px.insert(px.end(), t->row32(y), t->row32(y) + t->width());
        std::string path = std::string(TSL_GOLDEN_DIR) + "/" + name;
        const char* update = std::getenv("TSL_UPDATE_GOLDEN");
        // Only the exact value 1 switches to writing; any other value, such as 0 or true, still
        // compares.
        if (update && std::string(update) == "1") {
            std::filesystem::create_directories(TSL_GOLDEN_DIR);
            ASSERT_TRUE(write_png(path, px, t->width(), t->height())) << path;
            return;
        }
        std::vector<uint32_t> want;
        uint32_t w = 0, h = 0;
        ASSERT_TRUE(read_png(path, &want, &w, &h)) << "missing golden image " << path;
        // Both sizes must match before the loop below, which indexes want by the length of px and
        // would run past the end of a smaller image.
        ASSERT_EQ(w, t->width());
        ASSERT_EQ(h, t->height());
        size_t diff = 0;
        // Each unequal word adds one. There is no tolerance: a change of one level in one channel,
        // alpha included, counts as a differing pixel.
        for (size_t i = 0; i < px.size(); ++i)
            diff += px[i] != want[i];
        EXPECT_EQ(diff, 0u) << name << ": " << diff << " pixels differ";
    }

    GpuRef<Texture> sprite()
    {
        // A disc with a soft edge and a checker pattern inside.
        return make_texture(32, 32, [](uint32_t x, uint32_t y) {
            // Distances are taken from texel centres, so the disc is symmetric about (16, 16).
            // Alpha is full inside radius 12 and falls to zero at 16: texel (2, 16) has d of about
            // 13.51 and gets 2.49 / 4 * 255, cut to 158.
            float dx = x + 0.5f - 16, dy = y + 0.5f - 16, d = std::sqrt(dx * dx + dy * dy);
            uint32_t a = d < 12 ? 255u : d < 16 ? uint32_t((16 - d) / 4 * 255) : 0u;
            bool check = ((x / 4) + (y / 4)) % 2;
            // Fully transparent texels keep a checker colour too, so linear filtering at the rim
            // doesn't mix in black.
            uint32_t rgb = check ? 0xFFD040u : 0x4060FFu;
            return a << 24 | rgb;
        });
    }
};

TEST_F(Golden, SpriteScene)
{
    make_device(160, 120);
    // Vertical gradient background through Gouraud shading.
    dev->set_render_state(rs::alpha_blend_enable, 0);
    // Strip order is top left, top right, bottom left, bottom right. Each horizontal edge has one
    // colour, so the blend varies only with y.
    EngineVertex bg[4] = {{0, 0, 0, 0, 0, -1, 0xFF102040u},
                          {160, 0, 0, 0, 0, -1, 0xFF102040u},
                          {0, 120, 0, 0, 0, -1, 0xFF804020u},
                          {160, 120, 0, 0, 0, -1, 0xFF804020u}};
    dev->draw_primitive_up(prim::triangle_strip, 2, bg, sizeof(EngineVertex));
    auto tex = sprite();
    dev->set_texture(0, tex.get());
    set_blend(blend_op::add, blend::src_alpha, blend::inv_src_alpha);
    quad(8, 8, 40, 40);
    quad(48, 8, 112, 40, 0xC0FFFFFFu); // stretched, 3/4 alpha
    // A destination factor of one adds the sprite to the background, which can only brighten it.
    set_blend(blend_op::add, blend::src_alpha, blend::one);
    quad(120, 8, 152, 40, 0xFFFF8080u);
    // Multiplies the background by the source colour. Alpha isn't part of either factor, so the
    // texels outside the disc tint the background as well.
    set_blend(blend_op::add, blend::zero, blend::src_color);
    quad(8, 48, 40, 80);
    // Rotated and scaled with linear filtering.
    set_blend(blend_op::add, blend::src_alpha, blend::inv_src_alpha);
    dev->set_sampler_state(0, samp::mag_filter, tex_filter::linear);
    dev->set_sampler_state(0, samp::min_filter, tex_filter::linear);
    Matrix screen;
    dev->get_transform(ts::world, &screen);
    // Factors act from left to right: the sprite's centre (16, 16) moves to the origin, is turned
    // and scaled there, and lands on (80, 70). Moving it first would swing it around the corner
    // instead.
    Matrix local = matrix_multiply(matrix_multiply(matrix_translation(-16, -16, 0), matrix_rotation_z(0.5f)),
                                   matrix_multiply(matrix_scaling(1.5f, 1.5f, 1), matrix_translation(80, 70, 0)));
    // The saved transform comes last because local works in pixels. It is put back after the quad,
    // since the shapes below also use plain pixel coordinates.
    Matrix world = matrix_multiply(local, screen);
    dev->set_transform(ts::world, &world);
    quad(0, 0, 32, 32, 0xFFFFFFFFu, 0x00303030u);
    dev->set_transform(ts::world, &screen);
    // Untextured shapes: a specular-lit rectangle, an outline and a fan.
    dev->set_texture(0, nullptr);
    dev->set_render_state(rs::specular_enable, 1);
    quad(120, 50, 152, 80, 0x8000FF00u, 0x00400000u);
    // A line strip doesn't close itself, so the fifth vertex repeats the first to give the fourth
    // side. The outline runs two pixels outside the rectangle.
    EngineVertex outline[5] = {{118, 48, 0, 0, 0, -1, 0xFFFFFFFFu},
                               {154, 48, 0, 0, 0, -1, 0xFFFFFFFFu},
                               {154, 82, 0, 0, 0, -1, 0xFFFFFFFFu},
                               {118, 82, 0, 0, 0, -1, 0xFFFFFFFFu},
                               {118, 48, 0, 0, 0, -1, 0xFFFFFFFFu}};
    dev->draw_primitive_up(prim::line_strip, 4, outline, sizeof(EngineVertex));
    EngineVertex fan[6];
    fan[0] = {30, 100, 0, 0, 0, -1, 0xFFFFFFFFu};
    for (int i = 0; i < 5; ++i) {
        // Five rim points from 0 to 1.6 radians make four triangles around fan[0]. Red is i * 60,
        // at most 240, so it stays within its byte.
        float a = float(i) * 0.4f;
        fan[i + 1] = {
            30 + 18 * std::cos(a), 100 + 18 * std::sin(a), 0, 0, 0, -1, 0xFF000000u | uint32_t(i * 60) << 16 | 0x80u};
    }
    dev->draw_primitive_up(prim::triangle_fan, 4, fan, sizeof(EngineVertex));
    // Debug text, ASCII and Japanese.
    GpuRef<Font> font;
    FontDesc fd;
    create_font_indirect(dev.get(), &fd, font.put());
    // The rectangle is empty and serves only as the text's starting point; no_clip is what lets
    // glyphs appear outside it.
    Rect r{56, 100, 56, 100};
    font->draw_text(nullptr, "Tess 0.1 テスト", -1, &r, text_format::no_clip, 0xFFFFFFFFu);
    compare("gpu_sprites.png");
}

TEST_F(Golden, DebugFontKana)
{
    make_device(168, 32);
    fill(0xFF203040u);
    GpuRef<Font> font;
    FontDesc fd;
    create_font_indirect(dev.get(), &fd, font.put());
    Rect r{6, 4, 6, 4};
    // The string mixes small kana, voiced kana, the long vowel mark, kanji, ASCII and a line
    // break.
    font->draw_text(nullptr, "メッセージはまだありません\nひらがな カタカナ 漢字 ok", -1, &r, text_format::no_clip,
                    0xFFFFFFFFu);
    compare("gpu_debug_font_kana.png");
}

TEST_F(Golden, LitCubeScene)
{
    make_device(160, 120);
    dev->clear(0, nullptr, clear_flag::target | clear_flag::zbuffer, 0xFF202020u, 1.0f, 0);
    GpuRef<Mesh> box, cube;
    ASSERT_EQ(create_box(dev.get(), 12, 12, 12, box.put()), gpu_ok);
    // The clone's layout is three position floats, three normal floats and two texture
    // coordinates, eight in all, on which the indexing below depends.
    ASSERT_EQ(box->clone_mesh_fvf(box->get_options(), fvf::xyz | fvf::normal | fvf::tex1, dev.get(), cube.put()),
              gpu_ok);
    compute_normals(cube.get());
    // Texture coordinates: each face shows one tile of a 4 x 2 sheet.
    const float uv[6][4][2]
        = {{{0, 0}, {0.25f, 0}, {0.25f, 0.5f}, {0, 0.5f}},       {{0, 0.5f}, {0, 1}, {0.25f, 1}, {0.25f, 0.5f}},
           {{0.5f, 0.5f}, {0.75f, 0.5f}, {0.75f, 0}, {0.5f, 0}}, {{0.25f, 0.5f}, {0.5f, 0.5f}, {0.5f, 1}, {0.25f, 1}},
           {{0.75f, 0}, {1, 0}, {1, 0.5f}, {0.75f, 0.5f}},       {{0.25f, 0}, {0.25f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0}}};
    float* v = reinterpret_cast<float*>(cube->vertex_data());
    for (int f = 0; f < 6; ++f)
        for (int k = 0; k < 4; ++k) {
            // Relies on the box storing four vertices per face, face after face. Face 1, corner 2
            // is vertex 6, so its u is float 54 and its v is float 55.
            v[8 * (f * 4 + k) + 6] = uv[f][k][0];
            v[8 * (f * 4 + k) + 7] = uv[f][k][1];
        }
    auto tex = make_texture(32, 16, [](uint32_t x, uint32_t y) {
        // Tiles are 8 by 8 texels, numbered 0 to 7 by row. Tile 7 gives red 216 and green 100, so
        // neither channel overflows its byte.
        uint32_t tile = x / 8 + 4 * (y / 8);
        bool edge = x % 8 == 0 || y % 8 == 0;
        return edge ? 0xFF404040u : 0xFF000000u | (0x30 + tile * 24) << 16 | (0xF0 - tile * 20) << 8 | 0xA0u;
    });
    dev->set_texture(0, tex.get());
    dev->set_texture_stage_state(0, tss::color_arg2, ta::diffuse);
    dev->set_render_state(rs::alpha_blend_enable, 0);
    dev->set_render_state(rs::lighting, 1);
    dev->set_render_state(rs::z_enable, 1);
    dev->set_render_state(rs::z_func, cmp::less_equal);
    dev->set_render_state(rs::cull_mode, cull::ccw);
    Light light;
    light.type = light_type::directional;
    light.diffuse = {1, 1, 1, 0};
    light.ambient = {0.5f, 0.5f, 0.5f, 0};
    light.direction = {1, 2, 1};
    dev->set_light(0, &light);
    dev->light_enable(0, true);
    Material mat;
    mat.diffuse = {1, 1, 1, 1};
    // Light ambient times material ambient, 0.5 * 0.4 = 0.2, keeps faces turned away from the
    // light from going black.
    mat.ambient = {0.4f, 0.4f, 0.4f, 0};
    dev->set_material(&mat);
    Matrix view = matrix_identity();
    dev->set_transform(ts::view, &view);
    // The field of view is about 40 degrees and the aspect matches the 160 by 120 target. The
    // cubes' centres, at depths 70 to 94, lie well between the planes.
    Matrix proj = matrix_perspective_fov_lh(0.6981311f, 4.0f / 3.0f, 1.0f, 2000.0f);
    dev->set_transform(ts::projection, &proj);
    for (int i = 0; i < 5; ++i) {
        // Each cube turns about its own centre before it is moved. The centres step from x = -36
        // to 36, alternate between y = -4 and 4, and recede by 6 each time.
        Matrix world = matrix_multiply(matrix_multiply(matrix_rotation_y(0.4f * i + 0.3f), matrix_rotation_x(0.5f)),
                                       matrix_translation(-36.0f + 18.0f * i, (i % 2) * 8.0f - 4.0f, 70.0f + 6.0f * i));
        dev->set_transform(ts::world, &world);
        ASSERT_EQ(cube->draw_subset(0), gpu_ok);
    }
    compare("gpu_cubes.png");
}

TEST_F(Golden, StencilAndMaskScene)
{
    make_device(160, 120);
    fill(0xFF000000u);
    // Background stripes.
    dev->set_render_state(rs::alpha_blend_enable, 0);
    for (int i = 0; i < 8; ++i)
        quad(float(i * 20), 0, float(i * 20 + 10), 120, 0xFF3050A0u);
    // A slanted band written into the stencil only.
    dev->clear(0, nullptr, clear_flag::stencil, 0, 1.0f, 0);
    dev->set_render_state(rs::stencil_enable, 1);
    // With colour writes off, the band leaves a 1 in the stencil and no visible trace.
    dev->set_render_state(rs::color_write_enable, 0);
    dev->set_render_state(rs::stencil_func, cmp::always);
    dev->set_render_state(rs::stencil_ref, 1);
    dev->set_render_state(rs::stencil_pass, stencil_op::replace);
    EngineVertex band[4] = {{0, 30, 0}, {160, 50, 0}, {0, 70, 0}, {160, 90, 0}};
    dev->draw_primitive_up(prim::triangle_strip, 2, band, sizeof(EngineVertex));
    // A magnified texture drawn only inside the band.
    dev->set_render_state(rs::color_write_enable, color_write::all);
    // The test compares the reference, still 1, with the stored value: 1 <= 1 passes inside the
    // band and 1 <= 0 fails outside.
    dev->set_render_state(rs::stencil_func, cmp::less_equal);
    dev->set_render_state(rs::stencil_pass, stencil_op::keep);
    auto tex = make_texture(
        4, 4, [](uint32_t x, uint32_t y) { return 0xFF000000u | (x * 80) << 16 | (y * 80) << 8 | 0x40u; });
    dev->set_texture(0, tex.get());
    dev->set_sampler_state(0, samp::mag_filter, tex_filter::linear);
    dev->set_sampler_state(0, samp::address_u, tex_address::wrap);
    dev->set_sampler_state(0, samp::address_v, tex_address::mirror);
    // Coordinates run to 2 both ways, so the texture repeats across and its second copy downwards
    // is flipped.
    quad(0, 0, 160, 120, 0xFFFFFFFFu, 0, 0, 0, 2, 2);
    dev->set_render_state(rs::stencil_enable, 0);
    // Alpha-only writes, then the alpha shown through a destination-alpha blend.
    dev->set_texture(0, nullptr);
    dev->set_render_state(rs::color_write_enable, color_write::alpha);
    // Blending is still off, so alpha is stored exactly as given: zero everywhere, then 0xC0 in
    // the inner rectangle.
    quad(0, 0, 160, 120, 0x00000000u);
    quad(20, 95, 140, 115, 0xC0000000u);
    dev->set_render_state(rs::color_write_enable, color_write::all);
    // Stored alpha now weights the yellow. Where it is 0xC0, about three quarters yellow covers
    // the background; where it is zero, the background stays as it was.
    set_blend(blend_op::add, blend::dest_alpha, blend::inv_dest_alpha);
    quad(0, 90, 160, 120, 0xFFFFFF00u);
    // Opaque again so that the image can be looked at.
    dev->set_render_state(rs::alpha_blend_enable, 0);
    // Blending had to go off first, or the old alpha would scale the new one. The mask keeps the
    // finished colours untouched.
    dev->set_render_state(rs::color_write_enable, color_write::alpha);
    quad(0, 0, 160, 120, 0xFF000000u);
    compare("gpu_stencil.png");
}

} // namespace
} // namespace plat::test
