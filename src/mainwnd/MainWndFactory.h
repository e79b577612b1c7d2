#pragma once

class CWnd;
class ClientSession;
class Updater;

inline constexpr int kStartHidden = 1;    // "-hh": tray icon only
inline constexpr int kStartVisible = -1;

// Creates the client's main window with the application's session, which
// outlives it; null when it could not be created. `updater` (the
// application's, outliving the window too) checks for updates once the
// window has shown its first frame.
CWnd* CreateMainWnd(ClientSession& session, int startMode, Updater* updater = nullptr);
