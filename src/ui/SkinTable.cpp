/*
 * A fixed table of every PNG skin. Each row gives the skin's resource id, its whole 96-DPI pixel
 * size, how many state cells it is cut into, which way those cells run, and a role label.
 * SkinTable exposes the whole table, and FindSkinInfo looks up one entry by id.
 */
#include "SkinTable.h"

#include "skin_ids.h"

namespace {
// Short aliases keep each row of the table on one line.
constexpr Strip V = Strip::Vertical;
constexpr Strip H = Strip::Horizontal;

// Width and height cover the whole strip; the image code divides the run by the cell count, e.g.
// game close, 75x25 in 3 horizontal cells, gives 25x25 cells, and main close, 29x87 in 3 vertical
// cells, gives 29x29.
constexpr SkinInfo kSkins[] = {
    {IDP_GAME_CLEAR_CACHE, 75, 44, 2, V, L"clear-cache button"},
    {IDP_GAME_CLEARING, 75, 44, 2, V, L"clear-cache button while cleaning"},
    {IDP_GAME_CLOSE, 75, 25, 3, H, L"game close"},
    {IDP_MAIN_CLOSE, 29, 87, 3, V, L"main close"},
    {IDP_FULL_SCREEN, 87, 46, 2, V, L"full-screen button (unused)"},
    {IDP_GAME_BOSS_KEY, 65, 44, 2, V, L"boss-key button"},
    {IDP_GAME_FRAME, 800, 500, 1, V, L"game frame"},
    {IDP_GAME_LOGO, 48, 29, 1, V, L"game logo"},
    {IDP_MAIN_FACE, 1132, 722, 1, V, L"main face"},
    {IDP_GAME_MAXIMIZE, 75, 25, 3, H, L"maximise"},
    {IDP_GAME_MINIMIZE, 75, 25, 3, H, L"minimise"},
    {IDP_MAIN_MINIMIZE, 29, 87, 3, V, L"main minimise"},
    {IDP_GAME_SERVER_SELECT, 65, 44, 2, V, L"server select"},
    {IDP_GAME_RESTORE, 75, 25, 3, H, L"restore"},
    {IDP_GAME_SPINNER, 128, 16, 8, H, L"spinner"},
    {IDP_LINK_FORUM, 110, 80, 2, V, L"forum link"},
    {IDP_LINK_PAY, 110, 80, 2, V, L"recharge link"},
    {IDP_LINK_SERVICE, 110, 80, 2, V, L"service link"},
    {IDP_LINK_HOME, 110, 80, 2, V, L"official-site link"},
    {IDP_BOSS_CLOSE, 11, 33, 3, V, L"boss-key close"},
    {IDP_GAME_TRIAL, 136, 198, 9, V, L"trial account"},
    {IDP_DIALOG_OK, 60, 42, 2, V, L"OK"},
    {IDP_BOSS_FACE, 355, 169, 1, V, L"boss-key face"},
    {IDP_DIALOG_CANCEL, 70, 48, 2, V, L"Cancel"},
    {IDP_OPTION_BOX, 24, 12, 2, H, L"option box"},
    {IDP_SETTINGS_CLOSE, 10, 30, 3, V, L"settings close"},
    {IDP_SETTINGS_FRAME, 340, 188, 1, V, L"settings frame"},
    {IDP_SPARE_PANEL, 628, 437, 1, V, L"panel (unused)"},
    {IDP_SPARE_ARROW, 20, 40, 2, V, L"arrow (unused)"},
    {IDP_SPARE_BANNER, 280, 102, 1, V, L"banner (unused)"},
    {IDP_SPARE_DOTS, 20, 10, 2, H, L"dots (unused)"},
    {IDP_SPARE_BUTTON, 77, 54, 2, V, L"button (unused)"},
    {IDP_VIP_HOVER, 75, 22, 1, V, L"VIP hover"},
    {IDP_VIP_NORMAL, 75, 22, 1, V, L"VIP normal"},
    {IDP_VIP_CAPTION, 818, 47, 1, V, L"VIP caption"},
    {IDP_VIP_CLOSE, 40, 60, 3, V, L"VIP close"},
    {IDP_VIP_ICON, 39, 47, 1, V, L"VIP icon"},
    {IDP_GAME_PAY, 75, 44, 2, V, L"scan-to-pay"},
};
}  // namespace

std::span<const SkinInfo> SkinTable() { return kSkins; }

const SkinInfo* FindSkinInfo(UINT id) {
  // A linear scan. If an id appeared twice, the first row would win; an id not in the table gives
  // null.
  for (const SkinInfo& skin : kSkins) {
    if (skin.id == id) return &skin;
  }
  return nullptr;
}
