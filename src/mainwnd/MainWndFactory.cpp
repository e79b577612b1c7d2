#include "MainWndFactory.h"

// The main window is not part of the program yet: a normal start ends
// cleanly once start-up is done.
CWnd* CreateMainWnd(int) { return nullptr; }
