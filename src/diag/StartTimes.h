#pragma once

#include <string>
#include <vector>

// Times on the way to the first frame, in milliseconds since the process
// was created. A mark costs a clock read into a fixed table (no file, no
// allocation), so taking them does not slow the start they measure; the
// table is written to the log once, as one line, after the face is up.

enum class StartTimeMark {
  kEntry,            // the program's own code runs: libraries loaded, runtime set up
  kGraphicsStarted,  // GDI+ is started
  kLogStarted,       // the log knows its folder and has the start's first line
  kUpdateStep,       // the update step at start has looked at the install
  kInstallCheck,     // the shortcut's start has found an installed copy
  kJoined,           // this client's presence on the install is held
  kClaimed,          // the install is claimed by this client
  kWindowMade,       // the window exists (its creation message has come)
  kFaceDecoded,      // the face's own art is decoded for the display's scale
  kFaceLoaded,       // the face and button art are loaded for the display's scale
  kFaceComposed,     // the first frame is composed and handed to the window
  kWindowCreated,    // the main window is ready to be shown
  kFirstFrame,       // the window is shown
  kCount
};

// Records `step` now; a step marked twice keeps its first time. Any thread.
void MarkStart(StartTimeMark step);

struct StartTime {
  StartTimeMark step;
  double ms;  // since the process was created
};

// The steps marked so far, in the order of the enumeration.
std::vector<StartTime> StartTimes();

// "entry 31.2, update step 33.0, ..." (steps not taken are left out).
std::wstring FormatStartTimes(const std::vector<StartTime>& times);

const wchar_t* StartTimeMarkName(StartTimeMark step);
