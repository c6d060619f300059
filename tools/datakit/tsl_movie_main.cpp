// tsl-movie: the program; its work is datakit::tsl_movie::run (tsl_movie_tool.cpp).
#include "tools/datakit/tools.h"

int main(int argc, char** argv)
{
    return datakit::tsl_movie::run(argc, argv);
}
