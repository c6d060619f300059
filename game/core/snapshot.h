// Screen snapshots: PrintScreen saves the frame as "スナップショット/snapshot_<n>.bmp" under the
// working folder, followed by a white flash that fades over 20 frames.
#pragma once

#include <cstdint>
#include <string>

class QSurf;

inline constexpr const char* tslSnapshot_Folder = "スナップショット";
inline constexpr int32_t tslSnapshot_FlashFrames = 20;
// Where the logo's origin is stamped, in back-buffer pixels.
inline constexpr int32_t tslSnapshot_LogoX = 413;
inline constexpr int32_t tslSnapshot_LogoY = 379;

// Number of the next file; it wraps at 1000.
extern int32_t tslSnapshot_Count;
// Frames of white flash left.
extern int32_t tslSnapshot_Flash;
// No logo stamp while set (a conversation window is open, or the title runs).
extern bool tslSnapshot_NoLogo;

// Sets the counter one past the highest "snapshot_<n>.bmp" (n below 1000) already in the folder,
// wrapping at 1000, so a new run keeps the snapshots of earlier runs; 0 when there are none.
void tslSnapshot_ContinueNumbering();
// Removes the temporary files of snapshots whose writing a kill cut short in an earlier run; no
// other file of the folder is touched.
void tslSnapshot_RemoveStaleTemporaries();
// The path of the next snapshot file (the folder is created first); the counter moves on. The
// platform's code of a folder that could not be made goes to *a_folder_error (ERR_OK when it was
// made or is there).
std::string tslSnapshot_NextPath(int32_t* a_folder_error = nullptr);
// Saves the surface as the next snapshot (a BMP file written beside the old one and renamed over
// it, so an interrupted write never leaves half a picture) and starts the flash; nothing for a
// null surface.
void tslSnapshot_Save(QSurf* a_surface);
// The flash's alpha this frame: 255 right after a snapshot, then 242, 229, ... 12.
uint32_t tslSnapshot_FlashAlpha();
// Adds the flash over the whole 640 x 480 screen while it runs.
void tslSnapshot_DrawFlash();
