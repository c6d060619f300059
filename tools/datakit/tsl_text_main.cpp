// tsl-text: the program; its work is datakit::tsl_text::run (tsl_text_tool.cpp).
#include "tools/datakit/tools.h"

int main(int argc, char** argv)
{
    return datakit::tsl_text::run(argc, argv);
}
