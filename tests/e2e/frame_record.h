// Golden records of what a whole-game run showed and played. From the point where a scripted run
// becomes the same each time (its generators started again in the stage), the child mixes every
// frame it drew and the names of the sounds asked for in that frame into a running hash, and
// writes the hash after every 10th frame to "frames.txt" in its home folder. The parent compares
// that record with tests/golden/frames/<suite>.<test>.<n>.txt, n counting the test's runs that
// ended well: a change of any pixel or any sound in any recorded frame fails the run, and the
// failure names the first 10 frames that differ. TSL_UPDATE_GOLDEN=1 writes the records anew, as
// it does the golden pictures (find out why each one changed before committing it).
#pragma once

#include <cstdint>
#include <filesystem>

class tslCApp;
class tslCScene;

namespace e2e {

// In the child, once the app runs: records through the app's frame hook from then on, and starts
// the generators again whenever a stage follows the loading screen (see record_frame).
void watch_frames(tslCApp* a_app);
// In the child: whether the scene is a stage the generators started again for as it followed
// the loading screen.
bool stage_reseeded_on_entry(const tslCScene* a_scene);
// In the child: the record starts with the next frame (called where the generators start again).
void start_frame_record();
// In the child: the run's frames cannot be the same each time (say why beside the call); nothing
// is recorded, and the parent expects no record.
void leave_frames_unrecorded();
// In the child, from the app's frame hook: mixes the frame just drawn and the sounds asked for in
// its step, once the record runs.
void record_frame(tslCApp* a_app);

// In the parent, after a run that ended with exit code 0: compares (or writes) its record and
// removes it from the home folder, so that the next run in the same home starts its own.
void expect_frame_record(const std::filesystem::path& a_home);

} // namespace e2e
