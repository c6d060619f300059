// The motion animations of the two playable characters, one cache each: the ".ani" animation
// of every motion asked for, by motion id, read under the set's name prefix ("nao_b", "rie_s").
// Both sets are empty from program start until the stage names their prefixes; the application
// and the stage empty them between scenes and maps so the next requests load afresh.
#pragma once

#include <cstdint>
#include <map>
#include <string>

class QAni;

class tslMotionAniSet {
public:
    tslMotionAniSet() = default;
    tslMotionAniSet(const tslMotionAniSet&) = delete;
    tslMotionAniSet& operator=(const tslMotionAniSet&) = delete;
    ~tslMotionAniSet() { Clear(); }

    // The animation of a motion. The first request of an id decides its entry for good: motions
    // 0 to 43 load "<prefix>.<motion name>.ani" (a missing file ends the program; a loop-section
    // count other than the motion's is reported and the animation used all the same); any other
    // id stores a null entry without touching the data. The set keeps the reference.
    QAni* Get(int32_t a_id);

    // "<prefix>.<motion name>.ani", the file of a motion in this set.
    std::string FileName(int32_t a_id) const;

    // Releases every cached animation and empties the set; the prefix is kept.
    void Clear();

    std::string m_prefix;
    std::map<int32_t, QAni*> m_anis; // one counted reference each (an entry may be null)
};

// Nao's and Rie's sets.
extern tslMotionAniSet tslMotionAni_Nao;
extern tslMotionAniSet tslMotionAni_Rie;

// Empties both sets.
void tslMotionAni_ClearBoth();
