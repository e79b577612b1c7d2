#pragma once

#include <windows.h>
#include <oleacc.h>

#include <string>

// What accessible_reader, a process of its own as a screen reader is,
// reads of `hwnd` through the system's accessibility interface (its lines,
// see support/AccessibleReader.cpp), after running the default action of
// child `press` when that is not 0. This thread keeps pumping messages
// meantime: the reader's calls reach the window as messages. An empty
// string when the reader could not run.
std::string ReadAccessibleFromAnotherProcess(HWND hwnd, long press = 0);

// `text` as UTF-8, as the reader prints names.
std::string Utf8Of(const std::wstring& text);

// What a screen reader asks of one child of an accessible object in this
// process. Child ids are 1-based; 0 (CHILDID_SELF) is the object itself.
VARIANT ChildVariant(long id);
std::wstring AccessibleName(IAccessible* acc, long id);  // "" when it has none
long AccessibleRole(IAccessible* acc, long id);          // -1 when unreadable
long AccessibleState(IAccessible* acc, long id);         // -1 when unreadable
RECT AccessibleLocation(IAccessible* acc, long id);      // screen pixels; all -1 when unreadable
