// What the Oracle client benchmarks share: the stand-in client library's control entry points
// (the same library the driver loads) and the thread's CPU time.
#pragma once

#include <dlfcn.h>
#include <time.h>

#include <stdexcept>

#include "standin_control.h"

namespace tvx::bench {

// CPU time of this thread, which also runs the stand-in's code: a busy machine does not count.
inline double threadCpuNanos()
{
    timespec ts{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return static_cast<double>(ts.tv_sec) * 1e9 + static_cast<double>(ts.tv_nsec);
}

struct Standin {
    StandinUseDriverFn use;
    StandinCountersFn counters;
    StandinMoreCountersFn more;
    StandinResetCountersFn reset;
};

inline Standin& standin()
{
    static Standin s = [] {
        void* h = dlopen(TVX_OCI_STANDIN, RTLD_NOW | RTLD_LOCAL);
        if (!h) throw std::runtime_error(dlerror());
        return Standin{reinterpret_cast<StandinUseDriverFn>(dlsym(h, "tvxStandinUseDriver")),
                       reinterpret_cast<StandinCountersFn>(dlsym(h, "tvxStandinCounters")),
                       reinterpret_cast<StandinMoreCountersFn>(dlsym(h, "tvxStandinMoreCounters")),
                       reinterpret_cast<StandinResetCountersFn>(dlsym(h, "tvxStandinResetCounters"))};
    }();
    return s;
}

}  // namespace tvx::bench
