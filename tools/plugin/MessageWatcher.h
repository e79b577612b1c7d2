#pragma once

#include <windows.h>

// The host's message callback: stdcall, one UTF-8 text (the chat link),
// valid for the length of the call.
using MessageCallback = void(__stdcall*)(const char* link);

// Polls the server for new messages on a thread of its own and calls the
// host's callback when one arrives.
//
// The thread holds a reference on this library and leaves through
// FreeLibraryAndExitThread, so a FreeLibrary by the host can never unmap
// code the thread still runs, and DllMain never has to stop or wait for
// it under the loader lock. Registering a null callback (the host's
// "ongetlok" with null, or its end-of-poll call) stops the thread; the
// library is unloaded once the host's last reference and the thread's are
// gone. Without that, the thread polls until the process ends.
void WatchMessages(MessageCallback callback);
