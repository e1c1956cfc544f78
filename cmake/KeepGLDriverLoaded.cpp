// Linked into every program of the sanitizer and fuzz builds only.
//
// Mesa keeps blocks it allocated in the globals of its libraries until the
// process ends, and unloads those libraries when EGL (or SDL) lets go of
// them. Once unmapped, LeakSanitizer sees the blocks referenced by nothing
// and reports them, with every frame in "<unknown module>". Held open here
// (and never unloaded), the libraries stay mapped to the end, the blocks stay
// reachable, and no suppression is needed: a block our code loses is still
// reported.

#include <dlfcn.h>

namespace {

struct sKeepGLDriverLoaded {
    sKeepGLDriverLoaded()
    {
        const char* const libraries[] = {
            "libEGL.so.1", "libEGL_mesa.so.0", "libGLESv1_CM.so.1", "libglapi.so.0",
#ifdef BRICKGUARD_DRI_DRIVER
            BRICKGUARD_DRI_DRIVER,   // swrast_dri.so, the file every Mesa DRI driver name links to
#endif
        };
        for (const char* library : libraries)
            dlopen(library, RTLD_NOW | RTLD_NODELETE);   // a library that is missing is not needed either
    }
};

const sKeepGLDriverLoaded s_keepGLDriverLoaded;

} // namespace
