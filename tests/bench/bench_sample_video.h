// What a benchmark of the game's screens stands on: the sample data set as the only data folder
// and the software device as g_qvideo; on the way out the shared caches those screens fill are
// emptied and the device released, so that a sanitizer build of the benchmark reports no leak.
#pragma once

#include "engine/app/log.h"
#include "engine/gfx/video.h"
#include "game/core/data.h"
#include "game/core/edge_res.h"
#include "game/core/params.h"
#include "tests/bench/bench_data.h"
#include "tests/bench/bench_video.h"

class BenchSampleVideo {
public:
    BenchSampleVideo()
    {
        qerr_flags = 0;
        bench_mount_sample_data();
        bench_open_video(m_gpu);
    }
    ~BenchSampleVideo()
    {
        tslEdgeRes_Clear();
        tslSettings_Release();
        tslData_ClearLuabinCache();
        qref_release(g_qvideo);
    }
    BenchSampleVideo(const BenchSampleVideo&) = delete;
    BenchSampleVideo& operator=(const BenchSampleVideo&) = delete;

private:
    plat::GpuRef<plat::Gpu> m_gpu;
};
