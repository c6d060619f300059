// tsl-font: the program; its work is datakit::tsl_font::run (tsl_font_tool.cpp).
#include "tools/datakit/tools.h"

int main(int argc, char** argv)
{
    return datakit::tsl_font::run(argc, argv);
}
