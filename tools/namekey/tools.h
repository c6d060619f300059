// The program tsl-key. Its whole work is tsl_key::run, in the library (tsl_key_tool.cpp), which
// compiles as one unity source (see CMakeLists.txt); tsl_key_main.cpp only calls it with the
// program's arguments and returns its exit code.
#pragma once

namespace namekey {

namespace tsl_key {
int run(int argc, char** argv);
} // namespace tsl_key

} // namespace namekey
