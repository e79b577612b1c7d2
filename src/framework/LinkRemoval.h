#pragma once

#include <string>

// Deletes a link (junction or symbolic link) itself, never what it leads
// to. Deleting by path, or through a handle opened on a system that ignores
// the "open the link itself" flag, would act on the link's target; so the
// handle must report itself as a reparse point, or nothing is deleted.
// True when the path names nothing afterwards.
bool RemoveLinkItself(const std::wstring& path);
