// The time baseline of startup_bench: a program of our own that does
// nothing but open a layered window with the client's main face, show it
// and wait to be closed.
#include <windows.h>

#include "BareWindow.h"

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int) { return RunBareFace(L"BareFace", nullptr); }
