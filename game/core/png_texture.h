// Textures decoded from PNG files of the data folder.
#pragma once

class QTex;

// The PNG file's picture as a texture; a missing file ends the program.
QTex* tslData_LoadPngTexture(const char* a_path);
