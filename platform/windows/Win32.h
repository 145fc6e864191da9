// <windows.h> without the macros that rename the wide and narrow forms of
// functions whose names our interfaces use as well (IFiles::CopyFile, ...).
#pragma once

#ifndef UNICODE
#define UNICODE
#endif
#ifndef _UNICODE
#define _UNICODE
#endif
#include <windows.h>

#undef CopyFile
#undef CreateDirectory
#undef DeleteFile
#undef ReplaceFile
