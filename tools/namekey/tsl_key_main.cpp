// tsl-key: the program; its work is namekey::tsl_key::run (tsl_key_tool.cpp).
#include "tools/namekey/tools.h"

int main(int argc, char** argv)
{
    return namekey::tsl_key::run(argc, argv);
}
