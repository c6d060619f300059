// A character that plays a movie file in a loop at a point of the map.
#pragma once
#include <string>
class tslCChara;

// A new movie character at (a_x, a_y) playing a_file; the caller queues it.
tslCChara* tslMovieChara_Create(float a_x, float a_y, const std::string& a_file);
