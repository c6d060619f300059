// tsl-luac: the program; its work is datakit::tsl_luac::run (tsl_luac_tool.cpp).
#include "tools/datakit/tools.h"

int main(int argc, char** argv)
{
    return datakit::tsl_luac::run(argc, argv);
}
