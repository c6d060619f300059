/*
 * Shares one texture among counted owners, loaded when the count leaves 0; drawing tests the
 * pointer, not the count.
 */
#include "game/front/logo.h"

#include "engine/gfx/draw.h"
#include "engine/gfx/tex.h"
#include "engine/gfx/video.h"
#include "engine/io/stream.h"
#include "game/core/data.h"

namespace {

QTex* g_logo = nullptr;
int32_t g_users = 0;

} // namespace

void tslLogo_Acquire()
{
    if (g_users == 0) {
        QStream* stream = tslData_OpenRequired("logo.tex");
        g_logo = QTex::create_from_stream(stream);
        stream->release();
    }
    ++g_users;
}

void tslLogo_Release()
{
    if (--g_users > 0)
        return;
    // An extra release must not leave -1, or the next acquire would skip the load.
    g_users = 0;
    qref_release(g_logo);
}

void tslLogo_Draw(int32_t a_x, int32_t a_y)
{
    if (!g_qvideo)
        return;
    g_qvideo->setblend(1);
    if (g_logo)
        qvideo_drawimage(g_logo, a_x, a_y);
}
