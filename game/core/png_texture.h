// PNG pictures of the game data as 32-bit textures (libpng). Every colour type and bit depth
// loads: 16-bit samples are cut to 8 bits, grey becomes grey RGB, and pictures without alpha are
// opaque (a colour-key transparency chunk of a grey or RGB picture is not applied). A palette
// picture keeps the game's own transparency rule: the one index equal to the first byte of its
// transparency chunk becomes (0, 0, 0, 0); every other index is opaque.
#pragma once

class QStream;
class QTex;

// The texture of the PNG file at a_path (used unchanged, found through the data sources), with
// its origin at its centre (halves truncated). A missing file ends the program; a broken picture
// or a texture that cannot be made gives null.
QTex* tslData_LoadPngTexture(const char* a_path);

// The decoding of tslData_LoadPngTexture from an open stream (read from its position); the
// stream stays the caller's. A broken or short picture is reported and gives null.
QTex* tslData_DecodePngTexture(QStream* a_stream);

// For the fuzz target only: while set, the decoder does not check chunk checksums, so that
// mutated chunks reach the decoding instead of being refused at their checksum. Off unless set;
// the game never sets it.
void tslData_SetPngChecksumsIgnoredForFuzzing(bool a_ignored);
