// Movie textures: a texture whose pixels come from a movie file. The movie's graph decodes on its
// own thread and hands every frame to the texture's renderer, which converts it into a staging
// frame in the texture's format; the thread that draws the texture copies the newest complete
// frame into the texture first. So the movie thread never writes into a texture being drawn, and
// the texture may be made on one thread (a scene's start on the loading worker) and drawn and
// deleted on another.
#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

#include "engine/gfx/tex.h"
#include "platform/movie/movie.h"

// Converts rows of 24-bit RGB (bytes blue, green, red) into X8R8G8B8 (0xFF000000 | R << 16 |
// G << 8 | B) or A1R5G5B5 (0x8000 | R >> 3 << 10 | G >> 3 << 5 | B >> 3). Row y of the source
// goes to row y of the destination, so a bottom-up movie frame lies upside down in the texture
// (the stage draws movies mirrored vertically). Other formats are left alone.
void qmovtex_convert_rows(uint8_t* a_dst, int32_t a_dstpitch, const uint8_t* a_src, int32_t a_srcpitch, int32_t a_width,
                          int32_t a_height, uint32_t a_format);

// The graph's renderer: accepts 24-bit RGB video, makes the texture when the format is set and
// converts each frame into the staging frame.
class _DShowRenderer : public plat::MovieRenderer {
public:
    _DShowRenderer() = default;
    ~_DShowRenderer() override;

    plat::MovieResult check_media_type(const plat::MediaType* a_mt) override;
    plat::MovieResult set_media_type(const plat::MediaType* a_mt) override;
    plat::MovieResult do_render_sample(const plat::MovieSample* a_sample) override;

    // Copies the newest complete frame into the texture when one has come since the last copy;
    // true when it did. Called on the thread that draws.
    bool upload();
    // Frames converted so far.
    uint64_t frames() const;

    plat::Texture* m_tex = nullptr;
    uint32_t m_texformat = plat::fmt::unknown;
    bool m_dynamic = false;
    int32_t m_width = 0;
    int32_t m_height = 0;
    int32_t m_srcpitch = 0;

private:
    int32_t staging_pitch() const;

    mutable std::mutex m_lock;    // guards m_ready and m_serial
    std::vector<uint8_t> m_back;  // converted by the movie thread, outside the lock
    std::vector<uint8_t> m_ready; // the newest complete frame
    uint64_t m_serial = 0;        // frames made ready
    uint64_t m_uploaded = 0;      // the frame number last copied into the texture
};

class QMovTex : public QTex {
public:
    QMovTex();
    // Stops the movie, ends its thread and releases the graph, the renderer and the texture.
    ~QMovTex() override;

    // Opens the movie, connects its video to the renderer and runs it; false after an error
    // report. The texture exists from then on; a movie that failed to open gives none.
    bool open(const char* a_path);

    // Copies the newest decoded frame into the texture. Locking does it first, and so does every
    // drawing of the texture, however it is drawn (through refresh).
    void update();
    void refresh() override { update(); }
    void* lock(int32_t a_mode, int32_t* a_pitch) override;

    // The graph: control (run, pause, stop), position (seconds; the owner loops the movie by
    // putting position 0 once the current position reaches the stop time) and events.
    std::unique_ptr<plat::MovieGraph> m_graph;
    std::unique_ptr<_DShowRenderer> m_renderer;
    float m_uscale = 1.0f;
    float m_vscale = 1.0f;
};
