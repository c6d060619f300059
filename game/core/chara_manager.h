// The one owner of every character. Subsystems hand their characters over at once (they join at
// the end of the tick) or for a later frame (the schedule); joined characters are filed in three
// lists keyed by collision group, update group and draw layer, which the passes and queries walk.
// Killed characters leave the lists at the end of their tick and are released one tick later, so a
// pointer taken during a tick stays valid for the whole tick.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <vector>

#include "engine/app/gidx.h"
#include "engine/app/ref.h"

class tslCChara;

// Characters grouped by one integer key: ascending keys, joining order within a key.
class tslCCharaList : public QRef {
public:
    tslCCharaList() = default;
    ~tslCCharaList() override;

    // The run of the key (the whole list for a negative key) with its length, or null with count
    // 0 when there is none. A run handed out raises the lock count; the caller lowers it (Unlock)
    // when it is done with the run.
    tslCChara** GetGroupRange(int32_t a_key, int32_t* a_count);
    void Unlock() { --m_lock; }
    // Files the character at the end of the key's run.
    void Insert(tslCChara* a_chara, int32_t a_key);
    // Takes the character out; false when it is not in the list.
    bool Remove(tslCChara* a_chara);
    // Empties the list, releasing the characters first when asked.
    void Clear(bool a_release);

    QGroupIndex m_index;
    std::vector<tslCChara*> m_charas;
    int32_t m_lock = 0; // bookkeeping only: nothing refuses a change while it is raised
};

struct tslCharaScheduleEntry {
    tslCChara* chara = nullptr;
    int32_t due = 0;
};

// Characters waiting for a later frame, by due frame; equal frames keep their scheduling order.
struct tslCharaSchedule {
    std::multimap<int32_t, tslCharaScheduleEntry> entries;
    int32_t frame = 0; // advanced by one at every FlushScheduled
};

class tslCharaManager {
public:
    tslCharaManager();
    ~tslCharaManager();
    tslCharaManager(const tslCharaManager&) = delete;
    tslCharaManager& operator=(const tslCharaManager&) = delete;

    // Queues a character to join at the next FlushPending; takes over the caller's reference.
    void Add(tslCChara* a_chara);
    // Queues a character into the schedule, due `delay` frames after the schedule's current
    // frame; takes over the caller's reference.
    void Schedule(tslCChara* a_chara, int32_t a_delay);
    // Moves the characters due at the schedule's current frame into pending and advances that
    // frame; an entry whose frame has gone by stays until the schedule is cleared.
    void FlushScheduled();
    // Lets the pending characters join the active vector and the three lists.
    void FlushPending();
    // Moves every active character whose flag word has a bit of the mask to removed.
    void RemoveFlagged(uint32_t a_mask);
    // Releases the removed characters.
    void DeleteRemoved();
    // Releases every character the manager holds and resets the schedule.
    void Clear();
    // Map teardown: map-bound characters of the schedule and of pending go to removed.
    void DropScheduledMapCharas();
    void DropPendingMapCharas();
    void SetDrawLayer(tslCChara* a_chara, int32_t a_layer);
    // Kills the group's characters of every other kind; kind -1 kills the whole group.
    void KillGroupExceptKind(int32_t a_group, int32_t a_kind);
    // A negative kind kills the whole group.
    void KillGroupOfKind(int32_t a_group, int32_t a_kind);
    // The first character of the collision group (all active ones for a negative group) with
    // that kind id or type code; null when none.
    tslCChara* FindByKind(int32_t a_group, int32_t a_kind);
    tslCChara* FindByType(int32_t a_group, int32_t a_type);

    std::unique_ptr<tslCharaSchedule> m_schedule;
    uint8_t m_blockerChanged = 0; // a blocker (flag 0x40000) joined or was released
    std::vector<tslCChara*> m_pending;
    std::vector<tslCChara*> m_removed;
    std::vector<tslCChara*> m_active;
    tslCCharaList* m_byCollGroup;
    tslCCharaList* m_byUpdateGroup;
    tslCCharaList* m_byDrawLayer;

private:
    template <class Match>
    tslCChara* FindFirst(int32_t a_group, Match a_match);
    template <class Match>
    void KillMatching(int32_t a_group, Match a_match);
};

// The manager, made by the application's initialisation and deleted at exit.
extern tslCharaManager* g_charaManager;

// Hands a new character to the manager; outside a stage, with no manager, it is released at once.
// Null does nothing.
void tslChara_Queue(tslCChara* a_chara);

// A forward cursor over the run of one collision group.
struct tslCharaIter {
    tslCCharaList* list = nullptr;
    tslCChara** start = nullptr;
    tslCChara* current = nullptr;
    int32_t index = 0;
    int32_t count = 0;
};

void tslCharaIter_Begin(tslCharaManager* a_manager, int32_t a_group, tslCharaIter* a_iter);
void tslCharaIter_Next(tslCharaIter* a_iter);
