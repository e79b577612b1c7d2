#pragma once

#include <windows.h>
#include <wrl/client.h>

#include <string>
#include <vector>

#include "ControlHost.h"

// What a page's script gets as window.external from the client site of the
// control hosted in `host`; null when the site hands out none.
Microsoft::WRL::ComPtr<IDispatch> PageExternal(const CControlHost& host);

// Calls `name` on window.external with string arguments, as page script does.
HRESULT CallExternal(IDispatch* external, const wchar_t* name, const std::vector<std::wstring>& args);
// Calls the method with dispatch id `id` and no arguments.
HRESULT CallExternal(IDispatch* external, DISPID id);
