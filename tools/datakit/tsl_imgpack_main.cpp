// tsl-imgpack: the program; its work is datakit::tsl_imgpack::run (tsl_imgpack_tool.cpp).
#include "tools/datakit/tools.h"

int main(int argc, char** argv)
{
    return datakit::tsl_imgpack::run(argc, argv);
}
