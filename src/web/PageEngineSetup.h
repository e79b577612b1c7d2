#pragma once

#include <windows.h>

#include <optional>
#include <string>
#include <string_view>

// The system's page engine set up for this program before its first
// browser control: the document mode its pages open in, drawing by the
// graphics card, and the protections the engine gives its own browser but
// leaves a host to ask for.

// The engine's major version from the machine's registry texts: that of
// `svcVersion` (engines 10 and 11 write their own there), else that of
// `version` (where they write 9.10 and 9.11). Nothing when neither starts
// with a number.
std::optional<int> EngineMajorVersion(std::wstring_view svcVersion, std::wstring_view version);

// Whether `mode` is a document-mode value the engine knows (7000, 8000,
// 8888, 9000, 9999, 10000, 10001, 11000, 11001).
bool IsDocumentModeValue(DWORD mode);

// The emulation value to write for an engine of major version `engine`:
// its newest standards mode (11 -> 11001, 10 -> 10001, 9 -> 9999,
// 8 -> 8888), or, when `fixedMode` is not 0, that mode as long as the
// engine has it. Never a mode above the engine's: it shows blank pages.
// Nothing for engine 7 or an unknown engine.
std::optional<DWORD> EmulationValueFor(std::optional<int> engine, DWORD fixedMode);

// What one set-up did, for the log and the tests.
struct PageEngineSetup {
  std::optional<int> engine;       // the machine's engine, when known
  std::optional<DWORD> emulation;  // the document mode chosen, when any
  bool emulationStored = false;    // the value is in the registry now
  bool gpuStored = false;
  int processFeaturesOn = 0;       // feature controls turned on for this process
};

// Runs the set-up for the program named `programName` (its file name, as
// the engine looks it up) with the document mode `fixedMode` (0: the
// newest the engine has). Writes only values that differ.
PageEngineSetup SetUpPageEngineFor(const std::wstring& programName, DWORD fixedMode);

// The set-up for this process, once: every browser control's creation
// calls it first.
void EnsurePageEngineSetUp();
