#include "game/front/logo.h"

#include "engine/gfx/tex.h"
#include "engine/gfx/video.h"
#include "engine/io/search_paths.h"
#include "engine/io/stream.h"

namespace {

QTex* g_logo = nullptr;
int32_t g_logo_count = 0;

} // namespace

void tslLogo_Acquire()
{
    if (g_logo_count++ > 0 && g_logo)
        return;
    QStream* stream = nullptr;
    if (!qfs_open("logo.tex", "rb", &stream) || !stream)
        return;
    g_logo = QTex::create_from_stream(stream);
    stream->release();
}

void tslLogo_Release()
{
    if (--g_logo_count > 0)
        return;
    g_logo_count = 0;
    qref_release(g_logo);
}

void tslLogo_Draw(int32_t a_x, int32_t a_y)
{
    if (!g_logo || !g_qvideo)
        return;
    g_qvideo->setblend(1);
    g_logo->draw(a_x, a_y);
}
