// A screen reader's view of a window from another process: reads the
// window's client object through the system's accessibility interface and
// prints one line per child, "id<TAB>name<TAB>role<TAB>state<TAB>x,y,w,h"
// (UTF-8), after a first line "count<TAB>n". With a child id after the
// window handle it then runs that child's default action and prints
// "action<TAB>hresult".
//   accessible_reader <hwnd in hex> [child id]
#include <windows.h>
#include <oleacc.h>

#include <fcntl.h>
#include <io.h>

#include <cstdio>
#include <cwchar>
#include <string>

namespace {
std::string Utf8(const wchar_t* text) {
  if (!text) return {};
  const int size = WideCharToMultiByte(CP_UTF8, 0, text, -1, nullptr, 0, nullptr, nullptr);
  std::string out(size > 0 ? size - 1 : 0, '\0');
  if (size > 1) WideCharToMultiByte(CP_UTF8, 0, text, -1, out.data(), size, nullptr, nullptr);
  return out;
}

VARIANT Child(long id) {
  VARIANT v;
  VariantInit(&v);
  v.vt = VT_I4;
  v.lVal = id;
  return v;
}
}  // namespace

int wmain(int argc, wchar_t** argv) {
  if (argc < 2) return 2;
  _setmode(_fileno(stdout), _O_BINARY);  // lines end in \n alone
  const HWND hwnd = reinterpret_cast<HWND>(static_cast<INT_PTR>(wcstoull(argv[1], nullptr, 16)));
  if (FAILED(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED))) return 3;
  IAccessible* acc = nullptr;
  const HRESULT hr = AccessibleObjectFromWindow(hwnd, static_cast<DWORD>(OBJID_CLIENT), __uuidof(IAccessible),
                                                reinterpret_cast<void**>(&acc));
  if (FAILED(hr) || !acc) {
    std::printf("error\t%08lx\n", static_cast<unsigned long>(hr));
    CoUninitialize();
    return 1;
  }
  long count = 0;
  acc->get_accChildCount(&count);
  std::printf("count\t%ld\n", count);
  // Child ids of hidden items are skipped by the window; ask a few past the count.
  for (long id = 1; id <= count + 4; ++id) {
    BSTR name = nullptr;
    if (acc->get_accName(Child(id), &name) != S_OK) continue;
    VARIANT role, state;
    VariantInit(&role);
    VariantInit(&state);
    acc->get_accRole(Child(id), &role);
    acc->get_accState(Child(id), &state);
    long x = 0, y = 0, w = 0, h = 0;
    acc->accLocation(&x, &y, &w, &h, Child(id));
    std::printf("%ld\t%s\t%ld\t%ld\t%ld,%ld,%ld,%ld\n", id, Utf8(name).c_str(), role.vt == VT_I4 ? role.lVal : -1,
                state.vt == VT_I4 ? state.lVal : -1, x, y, w, h);
    SysFreeString(name);
  }
  if (argc > 2) {
    const HRESULT acted = acc->accDoDefaultAction(Child(wcstol(argv[2], nullptr, 10)));
    std::printf("action\t%08lx\n", static_cast<unsigned long>(acted));
  }
  std::fflush(stdout);
  acc->Release();
  CoUninitialize();
  return 0;
}
