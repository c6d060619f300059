// Two small pieces the floating machine bosses share: the eye (an animation player whose loop
// sections are the open, watching eye; leaving one plays a blink) and the token flock (the ids of
// the tokens an owner has spawned around itself, looked up in the id map on every use, so a
// token that has died simply drops out).
#pragma once

#include <cstdint>
#include <vector>

class QEdgePlayer;
class tslCChara;

// The eye: null when the owner has none.
struct tslFolmyneEye {
    QEdgePlayer* m_player = nullptr; // owned (its one reference)
};

// Opens "folmyne_eye.edg" (a missing file ends the program) and plays it whole.
void tslFolmyneEye_Init(tslFolmyneEye* a_eye);
// Drops the player.
void tslFolmyneEye_Release(tslFolmyneEye* a_eye);
// One tick of the player.
void tslFolmyneEye_Step(tslFolmyneEye* a_eye);
// Inside a loop section: jumps to the first playable frame after it (a blink).
void tslFolmyneEye_LeaveLoop(tslFolmyneEye* a_eye);
// The current frame lies in no loop section; false without a player.
bool tslFolmyneEye_IsOutsideLoop(const tslFolmyneEye* a_eye);

// The flock: character ids in order of spawning, at most tslFolmyneTokens_Max.
inline constexpr int32_t tslFolmyneTokens_Max = 40;
struct tslFolmyneTokens {
    std::vector<int32_t> m_ids;
};

// With fewer than 40 ids: a token following a_owner (flags 0x31 starting in place when a_appear,
// else 0x30), queued, its id appended. A token that cannot be made is neither queued nor listed.
void tslFolmyneTokens_Spawn(tslFolmyneTokens* a_list, tslCChara* a_owner, float a_x, float a_y, bool a_appear);
// The same with the solid, wide-ranging tokens (flags 0x1B / 0x1A).
void tslFolpamTokens_Spawn(tslFolmyneTokens* a_list, tslCChara* a_owner, float a_x, float a_y, bool a_appear);
// Removes the ids whose characters are gone; the others keep their order.
void tslFolmyneTokens_Prune(tslFolmyneTokens* a_list);
// Every living token stops following sideways, turns solid and hovers where it is.
void tslFolmyneTokens_ReleaseAll(tslFolmyneTokens* a_list);
// The living token at a_index flies off to its owner's facing side; nothing past the list.
void tslFolmyneTokens_Throw(tslFolmyneTokens* a_list, int32_t a_index);
// Every living token removes itself; the list is emptied.
void tslFolmyneTokens_RemoveAll(tslFolmyneTokens* a_list);
