#pragma once

#include "InstallLayout.h"

// Whether the install's update folder (made when missing) takes a file: one
// is created there and removed. Asked before a download, so that an install
// folder that cannot be written costs no download at all.
bool UpdateFolderTakesFiles(const InstallLayout& install);
