// The data kit's programs. The whole work of each program tsl-NAME is tsl_NAME::run, in the
// library (tsl_NAME_tool.cpp); its tsl_NAME_main.cpp only calls it with the program's arguments
// and returns its exit code. Compiled together with the rest of the library (one unity source per
// group, see CMakeLists.txt), the programs cost the build a fraction of what separate programs
// including the standard headers each would.
#pragma once

namespace datakit {

namespace tsl_anim {
int run(int argc, char** argv);
} // namespace tsl_anim
namespace tsl_edgeset {
int run(int argc, char** argv);
} // namespace tsl_edgeset
namespace tsl_faces {
int run(int argc, char** argv);
} // namespace tsl_faces
namespace tsl_font {
int run(int argc, char** argv);
} // namespace tsl_font
namespace tsl_img {
int run(int argc, char** argv);
} // namespace tsl_img
namespace tsl_imgpack {
int run(int argc, char** argv);
} // namespace tsl_imgpack
namespace tsl_luac {
int run(int argc, char** argv);
} // namespace tsl_luac
namespace tsl_motions {
int run(int argc, char** argv);
} // namespace tsl_motions
namespace tsl_movie {
int run(int argc, char** argv);
} // namespace tsl_movie
namespace tsl_pack {
int run(int argc, char** argv);
} // namespace tsl_pack
namespace tsl_replay {
int run(int argc, char** argv);
} // namespace tsl_replay
namespace tsl_sample {
int run(int argc, char** argv);
} // namespace tsl_sample
namespace tsl_text {
int run(int argc, char** argv);
} // namespace tsl_text

} // namespace datakit
