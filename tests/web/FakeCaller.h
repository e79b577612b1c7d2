#pragma once

#include <windows.h>
#include <servprov.h>

#include <string>

// What a script engine passes as the caller of IDispatchEx::InvokeEx: a
// service provider that names the calling window, whose document has
// `documentUrl`. With `namesWindow` false it names no window at all.
class FakeCaller {
 public:
  FakeCaller(std::wstring documentUrl, bool namesWindow = true);
  ~FakeCaller();
  FakeCaller(const FakeCaller&) = delete;
  FakeCaller& operator=(const FakeCaller&) = delete;

  IServiceProvider* Provider() const;

  struct Impl;

 private:
  Impl* m_impl;
};
