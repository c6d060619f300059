// Buffers by file name: streamed sounds get a fresh reader each; static sounds are decoded once
// into a cached source and handed out as duplicates sharing its sample memory.
#include "engine/sound/sound_buffer.h"

#include "engine/app/log.h"
#include "engine/io/search_paths.h"

QSoundCache* g_qsound_cache = nullptr;

QSoundCache::QSoundCache()
{
    g_qsound_cache = this;
}

QSoundCache::~QSoundCache()
{
    qsound_cache_clear(this);
    if (g_qsound_cache == this)
        g_qsound_cache = nullptr;
}

void qsound_cache_clear(QSoundCache* a_cache)
{
    if (!a_cache)
        return;
    for (auto& [name, source] : a_cache->m_sources)
        source->release();
    a_cache->m_sources.clear();
}

QSoundReader* qsound_open_file(const char* a_name)
{
    QStream* stream = nullptr;
    if (!a_name || !qfs_open(a_name, "rb", &stream) || !stream)
        return nullptr;
    QSoundReader* reader = qsound_open_reader(stream);
    stream->release();
    return reader;
}

namespace {

QStaticSoundBuffer* duplicate_of(QStaticSoundBuffer* a_source)
{
    plat::AudioBuffer* dup = nullptr;
    const int32_t hr = g_qsound_ds->duplicate_buffer(a_source->dsbuf(), &dup);
    if (hr != plat::kAudioOk || !dup) {
        // Out of device resources: this request gets no sound, the program goes on.
        qerr_printf_win32(hr, "DuplicateSoundBuffer\n");
        return nullptr;
    }
    QStaticSoundBuffer* b = QStaticSoundBuffer::create(dup);
    dup->release();
    return b;
}

} // namespace

QSoundBuffer* QStaticSoundBuffer::create_dupplicated(const char* a_name, bool a_streamed)
{
    if (a_streamed) {
        QSoundReader* reader = qsound_open_file(a_name);
        if (!reader)
            return nullptr;
        QStreamingSoundBuffer* b = QStreamingSoundBuffer::create(reader);
        reader->release();
        return b;
    }
    if (!a_name || !g_qsound_ds)
        return nullptr;
    QStaticSoundBuffer* source = nullptr;
    const auto found = g_qsound_cache ? g_qsound_cache->m_sources.find(a_name)
                                      : std::map<std::string, QStaticSoundBuffer*>::iterator{};
    if (g_qsound_cache && found != g_qsound_cache->m_sources.end()) {
        source = found->second;
    } else {
        QSoundReader* reader = qsound_open_file(a_name);
        if (!reader)
            return nullptr;
        source = QStaticSoundBuffer::create(reader);
        reader->release();
        if (!source)
            return nullptr;
        if (!g_qsound_cache) {
            // No cache to keep the source in: the caller gets the decoded buffer itself.
            return source;
        }
        g_qsound_cache->m_sources.emplace(a_name, source);
    }
    return duplicate_of(source);
}
