#include "PluginUnpackWorker.h"

#include "PluginPackage.h"
#include "WindowTask.h"
#include "WorkerThread.h"

bool UnpackPluginInBackground(const std::wstring& exeFolder, HWND window, std::function<void()> done) {
  try {
    WorkerThread worker;
    const bool started = worker.Start([exeFolder, window, done = std::move(done)](const StopRequest&) mutable {
      try {
        UnpackPluginPackage(exeFolder);
      } catch (const std::exception&) {
        // Out of memory: no plugin this run; the service shows no VIP button.
      }
      PostTask(window, std::move(done));
    });
    // Nobody waits for the unpacking (it holds only copies): one per start.
    worker.LeaveBehind();
    return started;
  } catch (const std::exception&) {
    return false;
  }
}
