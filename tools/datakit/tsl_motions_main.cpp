// tsl-motions: the program; its work is datakit::tsl_motions::run (tsl_motions_tool.cpp).
#include "tools/datakit/tools.h"

int main(int argc, char** argv)
{
    return datakit::tsl_motions::run(argc, argv);
}
