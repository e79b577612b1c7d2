#pragma once

#include <windows.h>
#include <oaidl.h>

// What the control passes as the frame argument of a sub-frame's events:
// an object of its own, as the system's control passes the frame's browser
// rather than itself. Scripts and hosts can reach nothing through it.
IDispatch* NewFrameObject();
