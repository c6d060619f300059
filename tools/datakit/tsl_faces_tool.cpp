// tsl-faces: draws the conversation faces and pictures of one description
// (the language is described in face_art.h).
//   tsl-faces DESCRIPTION OUT_DIR
#include "tools/datakit/tools.h"

#include "tools/datakit/edge_set.h"
#include "tools/datakit/face_art.h"

namespace datakit::tsl_faces {

int run(int argc, char** argv)
{
    return run_file_set_program(argc, argv, "tsl-faces", build_face_set);
}

} // namespace datakit::tsl_faces
