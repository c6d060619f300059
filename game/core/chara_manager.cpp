/*
 * Carries character references through schedule, pending, active and removed until they are
 * released. FlushScheduled fills pending, FlushPending files its characters in the active vector
 * and the three sorted lists, RemoveFlagged takes them out again, and DeleteRemoved releases them.
 * The manager's lists only borrow pointers; the references sit in the other containers. A tick
 * that runs DeleteRemoved before RemoveFlagged keeps a killed character alive until the next one.
 */
#include "game/core/chara_manager.h"

#include <algorithm>

#include "game/core/chara.h"

tslCharaManager* g_charaManager = nullptr;

void tslChara_Queue(tslCChara* a_chara)
{
    if (!a_chara)
        return;
    if (g_charaManager)
        g_charaManager->Add(a_chara);
    else
        a_chara->release();
}

// ---- list ----

tslCCharaList::~tslCCharaList() = default;

tslCChara** tslCCharaList::GetGroupRange(int32_t a_key, int32_t* a_count)
{
    *a_count = 0;
    if (m_charas.empty())
        return nullptr;
    int32_t start = 0;
    int32_t count = static_cast<int32_t>(m_charas.size());
    // A negative key skips the index and keeps the defaults, the whole vector. Otherwise the index
    // fills in start and count, and a nonzero result means the key has no run.
    if (a_key >= 0 && qgroupindex_find(&m_index, a_key, &start, &count) != 0)
        return nullptr;
    if (count == 0)
        return nullptr;
    // Raised only once a run is certain, so a null result needs no Unlock. The returned pointer
    // goes into the vector's storage and goes stale when Insert or Remove changes the list.
    ++m_lock;
    *a_count = count;
    return m_charas.data() + start;
}

void tslCCharaList::Insert(tslCChara* a_chara, int32_t a_key)
{
    // The index picks the position, and index and vector must change together. Keys 3, 1, 3, 2
    // inserted in that order go to positions 0, 0, 2 and 1.
    const int32_t pos = qgroupindex_insert(&m_index, a_key);
    if (pos < 0)
        m_charas.push_back(a_chara);
    else
        m_charas.insert(m_charas.begin() + pos, a_chara);
}

bool tslCCharaList::Remove(tslCChara* a_chara)
{
    // Searches by pointer rather than by the character's own key field, since SetDrawLayer has
    // already overwritten that field when it calls here.
    const auto it = std::find(m_charas.begin(), m_charas.end(), a_chara);
    if (it == m_charas.end())
        return false;
    int32_t key = 0;
    int32_t offset = 0;
    if (qgroupindex_locate(&m_index, static_cast<int32_t>(it - m_charas.begin()), &key, &offset) != 0)
        return false;
    const int32_t pos = qgroupindex_remove(&m_index, key, offset);
    if (pos < 0)
        return false;
    m_charas.erase(m_charas.begin() + pos);
    return true;
}

void tslCCharaList::Clear(bool a_release)
{
    if (a_release) {
        for (tslCChara*& chara : m_charas) {
            if (chara)
                chara->release();
            chara = nullptr;
        }
    }
    m_charas.clear();
    qgroupindex_clear(&m_index);
}

// ---- manager ----

namespace {

void release_all(std::vector<tslCChara*>& a_charas)
{
    for (tslCChara* chara : a_charas) {
        if (chara)
            chara->release();
    }
    a_charas.clear();
}

} // namespace

tslCharaManager::tslCharaManager()
    : m_schedule(std::make_unique<tslCharaSchedule>()),
      m_byCollGroup(new tslCCharaList),
      m_byUpdateGroup(new tslCCharaList),
      m_byDrawLayer(new tslCCharaList)
{
}

tslCharaManager::~tslCharaManager()
{
    // Has to come first, as it empties the three lists through the pointers released below.
    Clear();
    qref_release(m_byCollGroup);
    qref_release(m_byUpdateGroup);
    qref_release(m_byDrawLayer);
}

void tslCharaManager::Add(tslCChara* a_chara)
{
    if (a_chara)
        m_pending.push_back(a_chara);
}

void tslCharaManager::Schedule(tslCChara* a_chara, int32_t a_delay)
{
    // At frame 1 a delay of 2 gives due 3, which the third flush from here picks up; a delay of 0
    // is due at the next flush.
    const int32_t due = m_schedule->frame + a_delay;
    m_schedule->entries.emplace(due, tslCharaScheduleEntry{a_chara, due});
}

void tslCharaManager::FlushScheduled()
{
    // Only the entries due at this very frame: one whose frame has already gone by (a negative
    // delay) never joins and stays in the schedule until it is cleared.
    auto& entries = m_schedule->entries;
    const auto [first, last] = entries.equal_range(m_schedule->frame);
    for (auto it = first; it != last; ++it) {
        if (it->second.chara)
            m_pending.push_back(it->second.chara);
    }
    entries.erase(first, last);
    ++m_schedule->frame;
}

void tslCharaManager::FlushPending()
{
    // Pending holds no null, because Add and FlushScheduled filter them out, so the flags are read
    // unchecked.
    for (tslCChara* chara : m_pending) {
        if (chara->m_flags & TSL_CHARA_AREA_BLOCKER)
            m_blockerChanged = 1;
        m_active.push_back(chara);
        m_byCollGroup->Insert(chara, chara->m_collGroup);
        m_byUpdateGroup->Insert(chara, chara->m_updateGroup);
        m_byDrawLayer->Insert(chara, chara->m_drawLayer);
    }
    m_pending.clear();
}

void tslCharaManager::RemoveFlagged(uint32_t a_mask)
{
    // Compacts in place: survivors slide down to keep in joining order, and the leftover tail is
    // cut off after the loop.
    auto keep = m_active.begin();
    for (auto it = m_active.begin(); it != m_active.end(); ++it) {
        tslCChara* chara = *it;
        if (chara->m_flags & a_mask) {
            m_byCollGroup->Remove(chara);
            m_byUpdateGroup->Remove(chara);
            m_byDrawLayer->Remove(chara);
            m_removed.push_back(chara);
        } else {
            *keep++ = chara;
        }
    }
    m_active.erase(keep, m_active.end());
}

void tslCharaManager::DeleteRemoved()
{
    for (tslCChara* chara : m_removed) {
        // The flag is read before the release, which may destroy the character.
        if (chara->m_flags & TSL_CHARA_AREA_BLOCKER)
            m_blockerChanged = 1;
        chara->release();
    }
    m_removed.clear();
}

void tslCharaManager::Clear()
{
    m_blockerChanged = 0;
    for (auto& entry : m_schedule->entries) {
        if (entry.second.chara)
            entry.second.chara->release();
    }
    m_schedule->entries.clear();
    m_schedule->frame = 0;
    release_all(m_pending);
    release_all(m_removed);
    release_all(m_active);
    // Emptied without releasing: the references went with the active vector, and a second release
    // would be one too many.
    m_byCollGroup->Clear(false);
    m_byUpdateGroup->Clear(false);
    m_byDrawLayer->Clear(false);
}

void tslCharaManager::DropScheduledMapCharas()
{
    auto& entries = m_schedule->entries;
    for (auto it = entries.begin(); it != entries.end();) {
        tslCChara* chara = it->second.chara;
        if (chara && (chara->m_flags & TSL_CHARA_MAP_BOUND)) {
            m_removed.push_back(chara);
            it = entries.erase(it);
        } else {
            ++it;
        }
    }
}

void tslCharaManager::DropPendingMapCharas()
{
    // Walks from the back so that an erase shifts only entries already visited; removed therefore
    // receives them in reverse order.
    for (size_t i = m_pending.size(); i-- > 0;) {
        tslCChara* chara = m_pending[i];
        if (chara->m_flags & TSL_CHARA_MAP_BOUND) {
            m_removed.push_back(chara);
            m_pending.erase(m_pending.begin() + static_cast<std::ptrdiff_t>(i));
        }
    }
}

// Even with an unchanged layer a joined character moves to the end of the run, so this must not be
// called while walking the draw list.
void tslCharaManager::SetDrawLayer(tslCChara* a_chara, int32_t a_layer)
{
    a_chara->m_drawLayer = a_layer;
    // A character that has not joined yet is filed under the new layer when it joins.
    if (m_byDrawLayer->Remove(a_chara))
        m_byDrawLayer->Insert(a_chara, a_layer);
}

// Kill must not alter the collision list, since the loop walks its storage directly. A negative
// group covers every joined character.
template <class Match>
void tslCharaManager::KillMatching(int32_t a_group, Match a_match)
{
    int32_t count = 0;
    tslCChara** run = m_byCollGroup->GetGroupRange(a_group, &count);
    if (!run)
        return;
    for (int32_t i = 0; i < count; ++i) {
        if (a_match(run[i]))
            run[i]->Kill();
    }
    m_byCollGroup->Unlock();
}

// Only -1 is the wildcard here; -2 would be compared like an ordinary kind.
void tslCharaManager::KillGroupExceptKind(int32_t a_group, int32_t a_kind)
{
    KillMatching(a_group, [a_kind](tslCChara* a_chara) { return a_kind == -1 || a_chara->m_kind != a_kind; });
}

void tslCharaManager::KillGroupOfKind(int32_t a_group, int32_t a_kind)
{
    KillMatching(a_group, [a_kind](tslCChara* a_chara) { return a_kind < 0 || a_chara->m_kind == a_kind; });
}

// A negative group searches in joining order, not in the list's key order, so an earlier joiner
// wins over one with a lower group. The list loop ends through found rather than a return, so that
// Unlock is reached.
template <class Match>
tslCChara* tslCharaManager::FindFirst(int32_t a_group, Match a_match)
{
    if (a_group < 0) {
        for (tslCChara* chara : m_active) {
            if (a_match(chara))
                return chara;
        }
        return nullptr;
    }
    int32_t count = 0;
    tslCChara** run = m_byCollGroup->GetGroupRange(a_group, &count);
    if (!run)
        return nullptr;
    tslCChara* found = nullptr;
    for (int32_t i = 0; i < count && !found; ++i) {
        if (a_match(run[i]))
            found = run[i];
    }
    m_byCollGroup->Unlock();
    return found;
}

tslCChara* tslCharaManager::FindByKind(int32_t a_group, int32_t a_kind)
{
    return FindFirst(a_group, [a_kind](tslCChara* a_chara) { return a_chara->m_kind == a_kind; });
}

tslCChara* tslCharaManager::FindByType(int32_t a_group, int32_t a_type)
{
    return FindFirst(a_group, [a_type](tslCChara* a_chara) { return a_chara->m_type == a_type; });
}

// ---- cursor ----

void tslCharaIter_Begin(tslCharaManager* a_manager, int32_t a_group, tslCharaIter* a_iter)
{
    *a_iter = tslCharaIter{};
    tslCCharaList* list = a_manager->m_byCollGroup;
    int32_t count = 0;
    tslCChara** run = list->GetGroupRange(a_group, &count);
    if (!run)
        return;
    // The lock is dropped at once, so a loop may stop early without cleaning up; the list must
    // still not change while the cursor is in use.
    list->Unlock();
    a_iter->list = list;
    a_iter->start = run;
    a_iter->current = run[0];
    a_iter->count = count;
}

void tslCharaIter_Next(tslCharaIter* a_iter)
{
    // Running past the end resets the cursor, so current becomes null and ends the caller's loop.
    if (++a_iter->index >= a_iter->count) {
        *a_iter = tslCharaIter{};
        return;
    }
    a_iter->current = a_iter->start[a_iter->index];
}
