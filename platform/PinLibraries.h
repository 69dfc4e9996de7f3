// Keeping the libraries loaded so far in memory until the process ends.
//
// Any thread. The OpenGL driver is loaded when the first context is made and
// would be unloaded when the last one goes; pinned, its memory stays
// accounted to it at exit (leak reports name it) and no code of it is
// unmapped under a thread that still runs.
#pragma once

// Pins every shared library the process holds now (RTLD_NODELETE).
void PlatformPinLoadedLibraries();
