/*
 * Keeps one list that pairs each entry point's pointer type with its name, and expands it wherever
 * code must be produced per entry point. The expansion here declares the pointers; gli.cpp expands
 * the same list twice more, to define them as null and to load them, so the three cannot drift
 * apart. initExtensionsGL has to run with a context current before the first call through a
 * pointer, and its result tells the caller whether any stayed null. The pointers are one set of
 * globals for the whole program: a further call of initExtensionsGL overwrites them all with what
 * the context then current offers.
 */
#pragma once
// OpenGL entry points beyond version 1.1, fetched once a context is current (SDL_GL_GetProcAddress).
// They live in namespace gli so that the pointers keep the API's names without ever interposing on
// the functions that libGL itself exports under the same names; call them as gli::glBufferData(...).
// OpenGL 1.1 functions (viewport, clear, enable, textures, glDrawElements...) are called directly.
// The swap interval goes through SDL_GL_SetSwapInterval: GLX and EGL spell that extension differently.
#include <GL/gl.h>
#include <GL/glext.h>

// X receives a type and a name, and nothing separates the entries, so the macro passed in must end
// its own statements, as the three users do with a semicolon. A new entry point needs one more
// line here and nothing elsewhere. Spell the name exactly as the API does: the loader turns it
// into the string it looks up, so a misspelt name still compiles and shows up only as missing at
// run time. Pair it with the matching pointer type from glext.h, because the loader's
// reinterpret_cast accepts any function pointer type without complaint. Each line but the last
// needs its closing backslash.
#define CENDRAK_GL_ENTRY_POINTS(X)                                                                                     \
    X(PFNGLGENBUFFERSPROC, glGenBuffers)                                                                               \
    X(PFNGLDELETEBUFFERSPROC, glDeleteBuffers)                                                                         \
    X(PFNGLBINDBUFFERPROC, glBindBuffer)                                                                               \
    X(PFNGLBUFFERDATAPROC, glBufferData)                                                                               \
    X(PFNGLBUFFERSUBDATAPROC, glBufferSubData)                                                                         \
    X(PFNGLCREATESHADERPROC, glCreateShader)                                                                           \
    X(PFNGLDELETESHADERPROC, glDeleteShader)                                                                           \
    X(PFNGLCREATEPROGRAMPROC, glCreateProgram)                                                                         \
    X(PFNGLSHADERSOURCEPROC, glShaderSource)                                                                           \
    X(PFNGLCOMPILESHADERPROC, glCompileShader)                                                                         \
    X(PFNGLGETSHADERIVPROC, glGetShaderiv)                                                                             \
    X(PFNGLATTACHSHADERPROC, glAttachShader)                                                                           \
    X(PFNGLDETACHSHADERPROC, glDetachShader)                                                                           \
    X(PFNGLLINKPROGRAMPROC, glLinkProgram)                                                                             \
    X(PFNGLGETPROGRAMIVPROC, glGetProgramiv)                                                                           \
    X(PFNGLUSEPROGRAMPROC, glUseProgram)                                                                               \
    X(PFNGLGETPROGRAMINFOLOGPROC, glGetProgramInfoLog)                                                                 \
    X(PFNGLGETSHADERINFOLOGPROC, glGetShaderInfoLog)                                                                   \
    X(PFNGLGETUNIFORMLOCATIONPROC, glGetUniformLocation)                                                               \
    X(PFNGLUNIFORM1FPROC, glUniform1f)                                                                                 \
    X(PFNGLUNIFORM2FPROC, glUniform2f)                                                                                 \
    X(PFNGLUNIFORM3FPROC, glUniform3f)                                                                                 \
    X(PFNGLUNIFORM4FPROC, glUniform4f)                                                                                 \
    X(PFNGLUNIFORM1FVPROC, glUniform1fv)                                                                               \
    X(PFNGLUNIFORM2FVPROC, glUniform2fv)                                                                               \
    X(PFNGLUNIFORM3FVPROC, glUniform3fv)                                                                               \
    X(PFNGLUNIFORM4FVPROC, glUniform4fv)                                                                               \
    X(PFNGLUNIFORM1IPROC, glUniform1i)                                                                                 \
    X(PFNGLUNIFORM2IPROC, glUniform2i)                                                                                 \
    X(PFNGLUNIFORM3IPROC, glUniform3i)                                                                                 \
    X(PFNGLUNIFORM4IPROC, glUniform4i)                                                                                 \
    X(PFNGLUNIFORM1UIPROC, glUniform1ui)                                                                               \
    X(PFNGLUNIFORM2UIPROC, glUniform2ui)                                                                               \
    X(PFNGLUNIFORM3UIPROC, glUniform3ui)                                                                               \
    X(PFNGLUNIFORM4UIPROC, glUniform4ui)                                                                               \
    X(PFNGLUNIFORMMATRIX2FVPROC, glUniformMatrix2fv)                                                                   \
    X(PFNGLUNIFORMMATRIX3FVPROC, glUniformMatrix3fv)                                                                   \
    X(PFNGLUNIFORMMATRIX4FVPROC, glUniformMatrix4fv)                                                                   \
    X(PFNGLGETATTRIBLOCATIONPROC, glGetAttribLocation)                                                                 \
    X(PFNGLBINDATTRIBLOCATIONPROC, glBindAttribLocation)                                                               \
    X(PFNGLVERTEXATTRIBPOINTERPROC, glVertexAttribPointer)                                                             \
    X(PFNGLVERTEXATTRIBIPOINTERPROC, glVertexAttribIPointer)                                                           \
    X(PFNGLENABLEVERTEXATTRIBARRAYPROC, glEnableVertexAttribArray)                                                     \
    X(PFNGLDISABLEVERTEXATTRIBARRAYPROC, glDisableVertexAttribArray)                                                   \
    X(PFNGLACTIVETEXTUREPROC, glActiveTexture)                                                                         \
    X(PFNGLGENERATEMIPMAPPROC, glGenerateMipmap)                                                                       \
    X(PFNGLBLENDEQUATIONPROC, glBlendEquation)                                                                         \
    X(PFNGLBLENDFUNCSEPARATEPROC, glBlendFuncSeparate)                                                                 \
    X(PFNGLGETINTEGER64VPROC, glGetInteger64v)                                                                         \
    X(PFNGLGENFRAMEBUFFERSPROC, glGenFramebuffers)                                                                     \
    X(PFNGLBINDFRAMEBUFFERPROC, glBindFramebuffer)                                                                     \
    X(PFNGLFRAMEBUFFERTEXTURE2DPROC, glFramebufferTexture2D)                                                           \
    X(PFNGLCHECKFRAMEBUFFERSTATUSPROC, glCheckFramebufferStatus)                                                       \
    X(PFNGLGENRENDERBUFFERSPROC, glGenRenderbuffers)                                                                   \
    X(PFNGLBINDRENDERBUFFERPROC, glBindRenderbuffer)                                                                   \
    X(PFNGLRENDERBUFFERSTORAGEPROC, glRenderbufferStorage)                                                             \
    X(PFNGLFRAMEBUFFERRENDERBUFFERPROC, glFramebufferRenderbuffer)                                                     \
    X(PFNGLDRAWBUFFERSPROC, glDrawBuffers)

namespace gli {
// The extern keeps this a declaration, so any number of source files may include the header while
// the storage exists once, in gli.cpp. Without it each of them would define the same pointers and
// the link would fail on duplicate symbols. The helper macro is undefined straight after its use
// and does not leak into the including files, whereas the list macro has to stay defined because
// gli.cpp expands it again.
#define CENDRAK_GL_DECLARE(type, name) extern type name;
CENDRAK_GL_ENTRY_POINTS(CENDRAK_GL_DECLARE)
#undef CENDRAK_GL_DECLARE
} // namespace gli

// Fetches every entry point above; a name the driver lacks is retried with the ARB and EXT suffixes
// (a 2.1 context may offer framebuffer objects or mipmap generation only as extensions). Names still
// missing are listed on standard error and left null. Returns how many are missing.
int initExtensionsGL();
