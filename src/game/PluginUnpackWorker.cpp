#include "PluginUnpackWorker.h"

#include <thread>

#include "PluginPackage.h"

bool UnpackPluginInBackground(const std::wstring& exeFolder, HWND notify, UINT message) {
  try {
    std::thread([exeFolder, notify, message] {
      try {
        UnpackPluginPackage(exeFolder);
      } catch (const std::exception&) {
        // Out of memory: no plugin this run; the service shows no VIP button.
      }
      PostMessageW(notify, message, 0, 0);
    }).detach();
    return true;
  } catch (const std::exception&) {
    return false;
  }
}
