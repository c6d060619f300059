// tsl-demorec: the program; its work is demorec::run (demo_recorder.cpp).
#include "tools/demorec/demo_recorder.h"

int main(int argc, char** argv)
{
    return demorec::run(argc, argv);
}
