// tsl-img: the program; its work is datakit::tsl_img::run (tsl_img_tool.cpp).
#include "tools/datakit/tools.h"

int main(int argc, char** argv)
{
    return datakit::tsl_img::run(argc, argv);
}
