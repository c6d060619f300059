// tsl-replay: the program; its work is datakit::tsl_replay::run (tsl_replay_tool.cpp).
#include "tools/datakit/tools.h"

int main(int argc, char** argv)
{
    return datakit::tsl_replay::run(argc, argv);
}
