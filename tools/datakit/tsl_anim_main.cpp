// tsl-anim: the program; its work is datakit::tsl_anim::run (tsl_anim_tool.cpp).
#include "tools/datakit/tools.h"

int main(int argc, char** argv)
{
    return datakit::tsl_anim::run(argc, argv);
}
