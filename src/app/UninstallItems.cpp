/*
 * Appends uninstall-list items, dropping any item whose name is empty.
 */
#include "UninstallItems.h"

void AddUnistItem(UnistList& list, const std::wstring& name, int type) {
  if (!name.empty()) list.push_back({name, type});
}
