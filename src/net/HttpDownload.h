#pragma once

#include <cstdint>
#include <string>

#include "Buffer.h"

// One finished download: the bytes, a status (1 = complete) and where the
// bytes belong.
struct __DOWNLOADTASK {
  CBuffer<unsigned char> data;
  uint32_t status = 0;
  std::wstring folder;    // with trailing backslash
  std::wstring fileName;
};

// What a downloader reports to its owner.
class IHttpDownload {
 public:
  virtual ~IHttpDownload() = default;
  // The download ended; `discard` set means its bytes are not to be kept.
  // Returns a message for the user (empty: none).
  virtual std::wstring OnDownloadFinished(__DOWNLOADTASK& task, bool discard, uint32_t reserved) = 0;
  virtual void OnDownloadProgress(uint32_t a, uint32_t b, uint32_t c, uint32_t d) = 0;
};
