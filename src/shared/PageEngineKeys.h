#pragma once

// Where the client tells the system's page engine how to render its pages:
// per-program values (named after the program's file) under the current
// user's feature-control key. The client writes them at its start and the
// uninstaller removes them, and only them.
namespace page_engine {
inline constexpr wchar_t kFeatureControlKey[] = L"Software\\Microsoft\\Internet Explorer\\Main\\FeatureControl";
// The document mode pages open in.
inline constexpr wchar_t kBrowserEmulation[] = L"FEATURE_BROWSER_EMULATION";
// Canvas and the like drawn by the graphics card.
inline constexpr wchar_t kGpuRendering[] = L"FEATURE_GPU_RENDERING";
// Every feature the client writes a value under, for the uninstaller.
inline constexpr const wchar_t* kWrittenFeatures[] = {kBrowserEmulation, kGpuRendering};
// Where the machine's engine names its version.
inline constexpr wchar_t kEngineKey[] = L"Software\\Microsoft\\Internet Explorer";
}  // namespace page_engine
