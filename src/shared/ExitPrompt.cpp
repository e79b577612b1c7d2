/*
 * Asks the player to confirm exiting; on OK logs it and sends WM_CLOSE to the main window when one
 * is given.
 */
#include "ExitPrompt.h"

#include "Log.h"

bool AskExit(HWND owner, HWND mainWindow) {
  if (MessageBoxW(owner, L"确定要退出吗？", L"退出提示", MB_OKCANCEL | MB_ICONQUESTION) != IDOK) return false;
  LogInfo(L"exit: confirmed at the exit prompt");
  if (mainWindow) SendMessageW(mainWindow, WM_CLOSE, 0, 0);
  return true;
}
