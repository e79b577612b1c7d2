#include "PluginUnpackWorker.h"

#include <thread>

#include "PluginPackage.h"
#include "WindowTask.h"

bool UnpackPluginInBackground(const std::wstring& exeFolder, HWND window, std::function<void()> done) {
  try {
    std::thread([exeFolder, window, done = std::move(done)]() mutable {
      try {
        UnpackPluginPackage(exeFolder);
      } catch (const std::exception&) {
        // Out of memory: no plugin this run; the service shows no VIP button.
      }
      PostTask(window, std::move(done));
    }).detach();
    return true;
  } catch (const std::exception&) {
    return false;
  }
}
