/*
 * Serves motion animations by id from two maps: m_files holds unparsed file streams, m_anis the
 * parsed results. Preload fills the first, Get fills the second from it or straight from the data,
 * and Clear empties one or both. m_prefix has to be set before either call, since every file name
 * is built from it.
 */
#include "game/player/motion_ani_set.h"

#include "engine/anim/ani.h"
#include "engine/app/log.h"
#include "engine/io/search_paths.h"
#include "engine/io/stream.h"
#include "game/core/data.h"
#include "game/player/action_codes.h"

tslMotionAniSet tslMotionAni_Nao;
tslMotionAniSet tslMotionAni_Rie;

QAni* tslMotionAniSet::Get(int32_t a_id)
{
    // The key is the id alone, so after m_prefix changes the old animation still answers until
    // Clear.
    if (const auto found = m_anis.find(a_id); found != m_anis.end())
        return found->second;
    QAni* ani = nullptr;
    if (a_id >= 0 && a_id < TSL_MOTION_SHARED_COUNT) {
        // With files held under "nao_s" and m_prefix now "nao_b", id 3 skips them and loads
        // "nao_b.RUN.ani" from the data.
        const auto held = m_filesPrefix == m_prefix ? m_files.find(a_id) : m_files.end();
        if (held != m_files.end()) {
            // The stream outlives Clear(true) and may be parsed again, so each parse has to start
            // from its beginning.
            held->second->seek(0, 0);
            ani = tslData_ReadAni(held->second, FileName(a_id).c_str());
        } else {
            ani = tslData_LoadAni(FileName(a_id).c_str());
        }
        const int32_t expected = tslMotion_LoopSections(a_id);
        if (ani && expected != kMotionLoopsAny && ani->m_loop_count != expected)
            qerr_printf("aniloop %s %d %d\n", ani->m_name.c_str(), expected, ani->m_loop_count);
    }
    m_anis[a_id] = ani;
    return ani;
}

std::string tslMotionAniSet::FileName(int32_t a_id) const
{
    return m_prefix + "." + tslMotion_Name(a_id) + ".ani";
}

void tslMotionAniSet::Preload()
{
    if (m_filesPrefix != m_prefix) {
        for (auto& [id, file] : m_files)
            file->release();
        m_files.clear();
        m_filesPrefix = m_prefix;
    }
    for (int32_t id = 0; id < TSL_MOTION_SHARED_COUNT; ++id) {
        if (m_files.count(id))
            continue;
        const std::string name = FileName(id);
        QStream* file = nullptr;
        if (!qfs_open(name.c_str(), "rb", &file) || !file)
            continue;
        if (!file->data()) {
            // A loose file: its bytes, so that the first use reads no file.
            QStream* copy = QMemoryStream::create_copy(file, -1, name.c_str());
            file->release();
            file = copy;
        }
        // A failed copy leaves the id unheld, and Get then loads it from the data.
        if (file)
            m_files[id] = file;
    }
}

void tslMotionAniSet::Clear(bool a_keepFiles)
{
    for (auto& [id, ani] : m_anis)
        if (ani)
            ani->release();
    m_anis.clear();
    if (a_keepFiles)
        return;
    for (auto& [id, file] : m_files)
        file->release();
    m_files.clear();
    m_filesPrefix.clear();
}

void tslMotionAni_ClearBoth(bool a_keepFiles)
{
    tslMotionAni_Nao.Clear(a_keepFiles);
    tslMotionAni_Rie.Clear(a_keepFiles);
}
