// Screen snapshots: PrintScreen saves the frame as "スナップショット/snapshot_<n>.bmp" under the
// working folder, followed by a white flash that fades over 20 frames.
#pragma once

#include <cstdint>
#include <string>

namespace plat {
class Surface;
}

inline constexpr const char* tslSnapshot_Folder = "スナップショット";
inline constexpr int32_t tslSnapshot_FlashFrames = 20;

// Number of the next file. A run starts after the highest number already in the folder (so the
// snapshots of earlier runs are kept) and wraps at 1000.
extern int32_t tslSnapshot_Count;
// Frames of white flash left.
extern int32_t tslSnapshot_Flash;
// No logo stamp while set (a conversation window is open, or the title runs).
extern bool tslSnapshot_NoLogo;

// The path of the next snapshot file (the folder is created first); the counter moves on.
std::string tslSnapshot_NextPath();
// Saves the surface as the next snapshot and starts the flash; nothing for a null surface.
void tslSnapshot_Save(plat::Surface* a_surface);
// The flash's alpha this frame: 255 right after a snapshot, then 242, 229, ... 12.
uint32_t tslSnapshot_FlashAlpha();
// Adds the flash over the whole 640 x 480 screen while it runs.
void tslSnapshot_DrawFlash();
