/*
 * Defines the pointers declared in gli.h, null at first, and fills them in one pass over the
 * shared list through SDL.
 */
#include "engine/gl/gli.h"

#include <SDL.h>
#include <cstdio>
#include <string>

namespace gli {
#define CENDRAK_GL_DEFINE(type, name) type name = nullptr;
CENDRAK_GL_ENTRY_POINTS(CENDRAK_GL_DEFINE)
#undef CENDRAK_GL_DEFINE
} // namespace gli

static void* lookUpEntryPoint(const char* name) {
    // The empty suffix comes first so that the core name wins: glGenBuffers, then glGenBuffersARB,
    // then glGenBuffersEXT, stopping at the first non-null address.
    for (const char* suffix : {"", "ARB", "EXT"}) {
        if (void* address = SDL_GL_GetProcAddress((std::string(name) + suffix).c_str()))
            return address;
    }
    std::fprintf(stderr, "GL: missing entry point %s\n", name);
    return nullptr;
}

int initExtensionsGL() {
    int missing = 0;
#define CENDRAK_GL_LOAD(type, name)                                                                                    \
    gli::name = reinterpret_cast<type>(lookUpEntryPoint(#name));                                                       \
    missing += gli::name == nullptr;
    CENDRAK_GL_ENTRY_POINTS(CENDRAK_GL_LOAD)
#undef CENDRAK_GL_LOAD
    return missing;
}
