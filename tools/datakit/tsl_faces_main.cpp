// tsl-faces: the program; its work is datakit::tsl_faces::run (tsl_faces_tool.cpp).
#include "tools/datakit/tools.h"

int main(int argc, char** argv)
{
    return datakit::tsl_faces::run(argc, argv);
}
