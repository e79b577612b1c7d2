#pragma once

class CWnd;
class ClientSession;

inline constexpr int kStartHidden = 1;    // "-hh": tray icon only
inline constexpr int kStartVisible = -1;

// Creates the client's main window with the application's session, which
// outlives it; null when it could not be created.
CWnd* CreateMainWnd(ClientSession& session, int startMode);
