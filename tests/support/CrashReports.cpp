/*
 * Makes and reads crash reports for tests. It runs the probe program to leave a dump, unpacks gzip
 * data, and fetches the portal's stored reports over HTTP, then looks up fields in their JSON.
 */
#include "CrashReports.h"

#include <gtest/gtest.h>
#include <windows.h>
#include <zlib.h>

#include "ClientRun.h"
#include "CrashUpload.h"
#include "HttpClient.h"
#include "Portal.h"
#include "TempFolder.h"
#include "Text.h"

bool LeaveProbeDump(const std::wstring& logFolder, const std::wstring& facts) {
  CreateDirectoryW(logFolder.c_str(), nullptr);
  // The trailing backslash is cut before quoting, because a backslash before the closing quote
  // would turn that quote into a literal character when the command line is parsed.
  const std::wstring quoted = L"\"" + logFolder.substr(0, logFolder.size() - 1) + L"\" access-deep" +
                              (facts.empty() ? L"" : L" " + facts);
  return RunProgram(ProgramFolder() + L"diag_probe.exe", quoted, 60000).finished &&
         !NewestCrashDump(logFolder).empty();
}

std::string Gunzip(const std::string& packed) {
  z_stream stream{};
  // Adding 16 to the window bits makes zlib accept a gzip wrapper only.
  if (inflateInit2(&stream, 15 + 16) != Z_OK) return {};
  std::string out;
  char chunk[65536];
  stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(packed.data()));
  stream.avail_in = static_cast<uInt>(packed.size());
  int result = Z_OK;
  while (result == Z_OK) {
    stream.next_out = reinterpret_cast<Bytef*>(chunk);
    stream.avail_out = sizeof(chunk);
    result = inflate(&stream, Z_NO_FLUSH);
    out.append(chunk, sizeof(chunk) - stream.avail_out);
  }
  inflateEnd(&stream);
  // Input that is cut short ends with a result other than Z_STREAM_END, so nothing is returned.
  return result == Z_STREAM_END ? out : std::string();
}

std::string Utf16Bytes(const std::wstring& text) {
  return std::string(reinterpret_cast<const char*>(text.data()), text.size() * sizeof(wchar_t));
}

int StoredCrashReports() { return _wtoi(PortalGet(L"/__crashes").c_str()); }

std::string StoredCrashFile(const std::wstring& name) {
  CHttpClient http;
  http.SetTimeout(10000);
  std::string body;
  // A failed fetch is recorded as a test failure, but whatever body arrived is still returned.
  EXPECT_EQ(http.GetBytes(PortalAddress(L"/__crashes/" + name), body), CHttpClient::kOk) << WideToUtf8(name);
  return body;
}

std::string ReportField(const std::string& json, const std::string& name) {
  const std::string key = "\"" + name + "\": \"";
  const size_t at = json.find(key);
  if (at == std::string::npos) return {};
  // The value runs to the next double quote: "os": "10" gives 10.
  const size_t end = json.find('"', at + key.size());
  return end == std::string::npos ? std::string() : json.substr(at + key.size(), end - at - key.size());
}
