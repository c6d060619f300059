/*
 * Keeps and draws the advertisement: one loaded edge supplies the still pictures and the film
 * frames, and a single offset drives the scrolling. Create derives the film's length from the film
 * page's layer count, Step moves the offset and wraps it by that length, and Draw repeats the
 * frames down the screen from the offset. The wallpaper is stepped and released here but drawn by
 * the scene, which puts its decorations between the two.
 */
#include "game/front/screens/coming_soon_ad.h"

#include <cmath>

#include "engine/anim/edge.h"
#include "engine/gfx/draw.h"
#include "engine/gfx/img.h"
#include "engine/gfx/render_state.h"
#include "engine/gfx/video.h"
#include "game/core/data.h"
#include "game/core/loading.h"

namespace {

constexpr int32_t kMainPage = 0;
constexpr int32_t kVariantPage = 1;
constexpr int32_t kFilmPage = 2;
constexpr int32_t kFrontPanelPage = 3;
constexpr int32_t kBackPanelPage = 5;

constexpr int32_t kFrameHeight = 240;
constexpr int32_t kScreenHeight = 480;
constexpr uint32_t kWhite = 0xFFFFFFFF;
constexpr uint32_t kBlack = 0xFF000000;

// Blend modes: opaque, alpha, and screen (source times the inverse of the destination, added).
constexpr int32_t kBlendOpaque = 0;
constexpr int32_t kBlendAlpha = 1;
constexpr int32_t kBlendScreen = 2;

// Null for a missing edge or a page out of range; the helpers below turn that into zero layers or
// no image, so absent art is skipped.
const QEdgePage* page_of(const QEdge* a_edge, int32_t a_page)
{
    if (!a_edge || a_page < 0 || static_cast<size_t>(a_page) >= a_edge->m_pages.size())
        return nullptr;
    return a_edge->m_pages[static_cast<size_t>(a_page)];
}

int32_t layer_count(const QEdge* a_edge, int32_t a_page)
{
    const QEdgePage* page = page_of(a_edge, a_page);
    return page ? static_cast<int32_t>(page->m_layers.size()) : 0;
}

QImg* layer_image(const QEdge* a_edge, int32_t a_page, int32_t a_layer)
{
    const QEdgePage* page = page_of(a_edge, a_page);
    if (!page || a_layer < 0 || a_layer >= static_cast<int32_t>(page->m_layers.size()))
        return nullptr;
    const QEdgeLayer* layer = page->m_layers[static_cast<size_t>(a_layer)];
    return layer ? layer->m_img : nullptr;
}

void draw_picture(const QEdge* a_edge, int32_t a_page, int32_t a_x, int32_t a_blend)
{
    QImg* image = layer_image(a_edge, a_page, 0);
    if (!image)
        return;
    g_color = kWhite;
    g_qvideo->setblend(a_blend);
    qvideo_drawimage(image, a_x, 0);
}

// The strip: black, then the frames from the film offset down, each with its perforations.
// Without film frames only the black strip is drawn.
void draw_film(const tslComingSoonAd* a_ad)
{
    g_color = kBlack;
    g_qvideo->setblend(kBlendAlpha);
    qvideo_fill_rect(QRect{0, 0, 192, kScreenHeight});
    const int32_t frames = layer_count(a_ad->m_edge, kFilmPage);
    if (frames <= 0)
        return;
    g_color = kWhite;
    g_qvideo->setblend(kBlendOpaque);
    // With the default part of 160 x 240 the picture lands unscaled between x 16 and 176, leaving
    // a black margin on each side for the perforations.
    const QRect& src = a_ad->m_frame;
    int32_t index = 0;
    // Rounding down keeps the motion even below zero: -0.5 becomes -1, where a plain cast gives 0.
    // An offset of -250 puts frames at -250, -10, 230 and 470; the first ends above the screen and
    // is not drawn.
    for (auto y = static_cast<int32_t>(std::floor(a_ad->m_filmOffset)); y < kScreenHeight; y += kFrameHeight) {
        if (y + kFrameHeight > 0) {
            if (QImg* image = layer_image(a_ad->m_edge, kFilmPage, index))
                qvideo_drawimage_ex(g_qvideo, image, 16, y, 176, y + kFrameHeight, src.left, src.top, src.right,
                                    src.bottom);
            // Fifteen holes 16 pixels apart span the 240 of a frame, so the spacing runs on evenly
            // into the next one.
            for (int32_t k = 0; k < 15; ++k) {
                const int32_t top = y + 4 + 16 * k;
                qvideo_fill_rect(QRect{4, top, 12, top + 5});
                qvideo_fill_rect(QRect{180, top, 188, top + 5});
            }
        }
        // Frames above the screen count too, which ties each picture to its place in the strip.
        index = (index + 1) % frames;
    }
}

} // namespace

tslComingSoonAd* tslComingSoonAd_Create(bool a_variant, float a_film_speed)
{
    auto* ad = new tslComingSoonAd;
    ad->m_edge = tslData_LoadEdge("advertise.edg");
    ad->m_wallpaper = new tslWallpaper;
    tslWallpaper_Create(ad->m_wallpaper);
    ad->m_filmLength = layer_count(ad->m_edge, kFilmPage) * kFrameHeight;
    ad->m_variant = a_variant;
    ad->m_filmSpeed = a_film_speed;
    return ad;
}

void tslComingSoonAd_Step(tslComingSoonAd* a_ad)
{
    tslWallpaper_Step(a_ad->m_wallpaper);
    a_ad->m_filmOffset += a_ad->m_filmSpeed;
    const auto length = static_cast<float>(a_ad->m_filmLength);
    // Three frames make a length of 720: at a speed of -4 the offset reaches -720, and the next
    // step's -724 becomes -4, which shows the same pictures.
    if (length > 0.0f && a_ad->m_filmOffset < -length) {
        a_ad->m_filmOffset += length;
        // A speed beyond the film's length: the rest of the way in one go.
        if (a_ad->m_filmOffset < -length)
            a_ad->m_filmOffset = std::fmod(a_ad->m_filmOffset, length);
    }
}

void tslComingSoonAd_Draw(tslComingSoonAd* a_ad)
{
    qvideo_push_transform();
    qvideo_set_screen(qvideo_get_target_width(), qvideo_get_target_height());
    g_specular = 0;
    // The order sets the depth: the film lies over the back panel and under the front one.
    draw_picture(a_ad->m_edge, a_ad->m_variant ? kVariantPage : kMainPage, 200, kBlendScreen);
    draw_picture(a_ad->m_edge, kBackPanelPage, 128, kBlendAlpha);
    draw_film(a_ad);
    draw_picture(a_ad->m_edge, kFrontPanelPage, 128, kBlendAlpha);
    qvideo_pop_transform();
}

void tslComingSoonAd_Release(tslComingSoonAd* a_ad)
{
    if (!a_ad)
        return;
    qref_release(a_ad->m_edge);
    tslWallpaper_Delete(a_ad->m_wallpaper);
    delete a_ad;
}
