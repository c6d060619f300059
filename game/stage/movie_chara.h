// A character that plays a movie file in a loop at a point of the map.
#pragma once
#include <string>

#include "game/core/chara.h"

class QMovTex;

class tslCMovieChara : public tslCChara {
public:
    // Opens a_file and starts it; a movie that does not open leaves the character without one,
    // and it then draws nothing.
    tslCMovieChara(float a_x, float a_y, const std::string& a_file);
    ~tslCMovieChara() override;
    // The current frame, mirrored vertically (the frames lie upside down in the texture); a movie
    // that has reached its end starts again from the beginning.
    void Draw() override;

    std::string m_file;
    QMovTex* m_movie = nullptr; // owned; null when the movie did not open
};

// A new movie character at (a_x, a_y) playing a_file; the caller queues it.
tslCChara* tslMovieChara_Create(float a_x, float a_y, const std::string& a_file);
