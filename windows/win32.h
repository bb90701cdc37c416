// <windows.h> for the files of windows/, and only for them: no Win32 type crosses a platform
// header. Its old near and far macros would rename the graphics library's screen_position::near.
#pragma once
#include <windows.h>
#undef near
#undef far
