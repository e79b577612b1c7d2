/*
 * Entry point: runs the application object over the command tail and returns its exit code.
 */
#include <windows.h>

#include "VgZideZer.h"

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE, LPWSTR commandTail, int) {
  CVgZideZer app;
  return app.Main(instance, commandTail);
}
