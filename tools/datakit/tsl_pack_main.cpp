// tsl-pack: the program; its work is datakit::tsl_pack::run (tsl_pack_tool.cpp).
#include "tools/datakit/tools.h"

int main(int argc, char** argv)
{
    return datakit::tsl_pack::run(argc, argv);
}
