#include "game/stage/movie_chara.h"

#include "engine/gfx/render_state.h"
#include "engine/gfx/video.h"
#include "engine/io/loose_files.h"
#include "engine/movie/movtex.h"
#include "game/core/data.h"

tslCMovieChara::tslCMovieChara(float a_x, float a_y, const std::string& a_file)
    : m_file(a_file)
{
    m_type = 6;
    m_updateGroup = 1;
    m_drawLayer = 5;
    m_flags |= TSL_CHARA_MAP_BOUND;
    m_pos = {a_x, a_y};
    // Names from data written on a case-insensitive system are looked up ignoring case.
    const std::string found = qio_existing_path(m_file);
    const std::string& path = found.empty() ? m_file : found;
    m_movie = new QMovTex;
    if (!m_movie->open(path.c_str())) {
        // The stage plays on without the picture (a movie that is missing, broken, or larger
        // than the device can show); the log names it.
        if (!path.empty())
            tslData_LogUnreadable(path.c_str());
        qref_release(m_movie);
        return;
    }
    m_movie->m_graph->run();
}

tslCMovieChara::~tslCMovieChara()
{
    qref_release(m_movie);
}

void tslCMovieChara::Draw()
{
    if (!m_movie || !g_qvideo || !g_world_stack)
        return;
    g_qvideo->setblend(1);
    g_color = 0xFFFFFFFF;
    g_world_stack->push();
    qvideo_scale(1.0f, -1.0f, 1.0f);
    plat::MovieGraph& graph = *m_movie->m_graph;
    double position = 0.0;
    double stop = 0.0;
    if (graph.get_current_position(&position) == plat::mov_ok && graph.get_stop_time(&stop) == plat::mov_ok
        && position >= stop)
        graph.put_current_position(0.0);
    m_movie->draw(0, 0);
    qvideo_pop_world();
}

tslCChara* tslMovieChara_Create(float a_x, float a_y, const std::string& a_file)
{
    return new tslCMovieChara(a_x, a_y, a_file);
}
