// The walls that bar the way until their enemies are gone, as the rest of the game finds them:
// walls are the characters of collision group 4.
#pragma once

class tslCChara;

// The wall with the smallest x (the first of equals), or null when none stands.
tslCChara* tslSeptum_GetLeftmost();
