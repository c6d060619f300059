#include "game/front/title/title.h"

#include "game/core/chara.h"
#include "game/core/chara_manager.h"
#include "game/core/loading.h"
#include "game/core/snapshot.h"

tslTitleSlots g_titleSlots;

tslCTitle::tslCTitle() = default;

void tslCTitle::Draw() {}

void tslCTitle::OnDisplayChange() {}

tslCScene* tslCTitle::Step()
{
    // Ends like a stage tick: the characters killed during the last tick leave, those queued
    // join; not while a loading worker may be queueing characters.
    if (g_charaManager && tslLoadIdle) {
        g_charaManager->DeleteRemoved();
        g_charaManager->RemoveFlagged(TSL_CHARA_KILLED);
        g_charaManager->FlushPending();
    }
    return this;
}

void tslCTitle::Start()
{
    tslSnapshot_NoLogo = true;
}

void tslCTitle::End()
{
    tslSnapshot_NoLogo = false;
    if (g_charaManager)
        g_charaManager->Clear();
}
