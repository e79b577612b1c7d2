#pragma once

class CWnd;
class Updater;

inline constexpr int kStartHidden = 1;    // "-hh": tray icon only
inline constexpr int kStartVisible = -1;

// Creates the client's main window; null when it could not be created.
// `updater` (the application's, outliving the window) checks for updates
// once the window has shown its first frame.
CWnd* CreateMainWnd(int startMode, Updater* updater = nullptr);
