#pragma once

#include <string>
#include <vector>

#include "TempFolder.h"

// While alive, a copy of launch_recorder.exe is the system's handler for
// http addresses, so what the client opens "in the default browser" is
// recorded instead of shown. The previous handler comes back afterwards.
// (Wine looks classes up in the machine's classes only.)
class RecordingDefaultBrowser {
 public:
  explicit RecordingDefaultBrowser(const std::wstring& recorderExe);
  ~RecordingDefaultBrowser();
  RecordingDefaultBrowser(const RecordingDefaultBrowser&) = delete;
  RecordingDefaultBrowser& operator=(const RecordingDefaultBrowser&) = delete;

  bool Registered() const { return m_registered; }
  // The addresses opened so far, in order (each browser start has ended).
  std::vector<std::wstring> OpenedUrls() const;

 private:
  TempFolder m_folder;
  bool m_registered = false;
  bool m_hadOld = false;
  std::wstring m_old;
};
