#pragma once

// Fixed names of this product. Host names are deployment values (Deployment.h);
// the names of the install's files are InstallLayout's.
namespace product {
inline constexpr wchar_t kKey[] = L"qe";  // install folder, INI section, uninstall key
inline constexpr wchar_t kVendorFolder[] = L"velgame";
inline constexpr wchar_t kDisplayName[] = L"Sablor";
inline constexpr wchar_t kBrandName[] = L"ZanduSablor";
inline constexpr wchar_t kPublisher[] = L"Lumeqi";
inline constexpr wchar_t kVersion[] = L"1.1.5.1";
inline constexpr wchar_t kGameId[] = L"313";
inline constexpr wchar_t kUninstallKeyRoot[] = L"SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\";
// The start menu's programs folder is the system's known folder; earlier
// installs made a folder of its Chinese display name inside the start menu
// instead, which the uninstaller still cleans up.
inline constexpr wchar_t kLegacyProgramsFolder[] = L"程序";
}  // namespace product
