/*
 * Fills the two global folder strings from VSystem's look-ups, or empties them both.
 */
#include "app/AppFolders.h"

#include "base/VSystem.h"

std::string g_data_folder;
std::string g_user_folder;

void ClearFolderPaths() {
  g_data_folder.clear();
  g_user_folder.clear();
}

void SetFolderPaths() {
  ClearFolderPaths();
  g_data_folder = VSystem::DataFolder();
  g_user_folder = VSystem::UserDataFolder();
}
