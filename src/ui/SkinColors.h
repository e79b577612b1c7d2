#pragma once

#include <cstdint>

// Colours of the skinned windows' texts and lines (ARGB, as GDI+ takes them).
namespace SkinColor {
inline constexpr std::uint32_t kDialogCaption = 0xFFFFFFFF;
inline constexpr std::uint32_t kSettingsText = 0xFF3A3F36;
inline constexpr std::uint32_t kSettingsBody = 0xFFFAFAFA;
inline constexpr std::uint32_t kSettingsSeparator = 0xFFE0E7EA;
inline constexpr std::uint32_t kGameTitle = 0xFFE4D10D;
inline constexpr std::uint32_t kVipTitle = 0xFF000000;
// The keyboard focus ring, in the gold of the skins' trim.
inline constexpr std::uint32_t kFocusGold = 0xFFE8BE60;
}  // namespace SkinColor
