#pragma once

#include <windows.h>

#include <string>
#include <vector>

#include "TempFolder.h"

// Makes the default browser (the http handler in the registry) a copy of
// launch_recorder, which notes the address it was given, for as long as
// this object lives; then puts the old handler back and waits until every
// recorder has ended.
class RecordingBrowser {
 public:
  RecordingBrowser();
  ~RecordingBrowser();
  RecordingBrowser(const RecordingBrowser&) = delete;
  RecordingBrowser& operator=(const RecordingBrowser&) = delete;

  // The recorder is in place.
  bool Ready() const { return m_ready; }
  // Something has been opened in the browser.
  bool Opened() const;
  // The first address the browser was given, waiting up to `limitMs` for
  // it; empty when nothing was opened. The limit is generous: in a prefix
  // made moments before (the scaled-display runs), the first program Wine
  // starts has once taken over 10 s to get going.
  std::wstring FirstAddress(DWORD limitMs = 30000) const;
  // Every address opened so far, in order, once each browser start has ended.
  std::vector<std::wstring> OpenedUrls() const;

 private:
  TempFolder m_folder;
  HKEY m_command = nullptr;
  std::wstring m_oldHandler;
  bool m_hadOld = false;
  bool m_ready = false;
};
