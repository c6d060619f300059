// tsl-edgeset: the program; its work is datakit::tsl_edgeset::run (tsl_edgeset_tool.cpp).
#include "tools/datakit/tools.h"

int main(int argc, char** argv)
{
    return datakit::tsl_edgeset::run(argc, argv);
}
