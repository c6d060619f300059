// tsl-sample: the program; its work is datakit::tsl_sample::run (tsl_sample_tool.cpp).
#include "tools/datakit/tools.h"

int main(int argc, char** argv)
{
    return datakit::tsl_sample::run(argc, argv);
}
