#pragma once

class CWnd;

inline constexpr int kStartHidden = 1;    // "-hh": tray icon only
inline constexpr int kStartVisible = -1;

// Creates the client's main window; null when it could not be created.
CWnd* CreateMainWnd(int startMode);
