// The motion animations of the two playable characters, one cache each: the ".ani" animation
// of every motion asked for, by motion id, read under the set's name prefix ("nao_b", "rie_s").
// Both sets are empty from program start until the stage names their prefixes; the application
// and the stage empty them between scenes and maps so the next requests load afresh.
//
// A set can also hold the files of its motions, read ahead while the stage loads, so that a
// motion's first use in play parses it from memory instead of searching and inflating the data
// in the middle of a frame. Only the bytes are held: parsing, and every report or stop it makes,
// happens at the first use as it would without them.
#pragma once

#include <cstdint>
#include <map>
#include <string>

class QAni;
class QStream;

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

    // Reads the file of every shared motion (0 to 43) that the data holds under the current
    // prefix into memory, for Get to parse. A missing file is skipped: Get ends the program for
    // it as before. Files held under another prefix are dropped first.
    void Preload();

    // Releases every cached animation and empties the set; the prefix is kept. The preloaded
    // files are kept with a_keepFiles (a map change: the same files are asked for again).
    void Clear(bool a_keepFiles = false);

    std::string m_prefix;
    std::map<int32_t, QAni*> m_anis; // one counted reference each (an entry may be null)
    std::map<int32_t, QStream*> m_files; // preloaded files in memory, one reference each
    std::string m_filesPrefix;           // the prefix m_files were read under
};

// Nao's and Rie's sets.
extern tslMotionAniSet tslMotionAni_Nao;
extern tslMotionAniSet tslMotionAni_Rie;

// Empties both sets; a_keepFiles as for Clear.
void tslMotionAni_ClearBoth(bool a_keepFiles = false);
