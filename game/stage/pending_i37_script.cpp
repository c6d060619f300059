// Temporary definitions until the stage script host's work is merged (see pending_i37_script.h).
#include "game/stage/pending_i37_script.h"

namespace {

class PendingScript : public tslCStageScript {
public:
    void StartThread(const char*) override {}
    void StartThreadTemp(const char*) override {}
    bool HasTempThread() const override { return false; }
    void ResumeTemp() override {}
};

} // namespace

void tslStageScript_AbortThreads()
{
}

void tslStageScript_GetStat(int32_t* a_out)
{
    *a_out = 2;
}

tslCStageScript* tslPending_CreateStageScript(int32_t)
{
    return new PendingScript;
}
