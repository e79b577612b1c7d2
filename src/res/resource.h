#pragma once

// Resource identifiers shared by the resource script and the code.

#define IDI_MAIN 5

#define IDR_TRAY_MENU 111
#define ID_TRAY_TOGGLE 40005
#define ID_TRAY_CLEAR_CACHE 40006
#define ID_TRAY_EXIT 40007
#define ID_TRAY_SETTINGS 40010

#define IDD_WEB_PAGE 117
#define IDD_SKIN_DIALOG 126

#define IDR_UNISTS 136
#define RT_UNISTS_NAME "UNISTS"

#define IDR_PLUGIN 159
#define RT_PLUGIN_NAME "PLUGIN"
