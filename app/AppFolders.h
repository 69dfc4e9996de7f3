// The program's two folders: the data folder (pictures, fonts, the demo
// description) and the per-user folder (settings, logins, window size).
//
// Threads: set once on the main thread before any other thread starts, then
// only read.
#pragma once

#include <string>

extern std::string g_data_folder;  // ends in "/"
extern std::string g_user_folder;  // ends in "/"

void ClearFolderPaths();
// The data folder beside the current folder and the per-user folder
// (VSystem's look-ups; the per-user folder is made when a file is first saved).
void SetFolderPaths();
