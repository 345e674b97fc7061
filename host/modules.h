// Explicit module start-up and shut-down. Each module names the modules it needs; starting a module
// starts those first, and StopModules stops everything in the reverse order of start-up.
#pragma once

#include <initializer_list>
#include <vector>

struct TModuleInfo {
  const char* Name;
  void (*Initialize)();
  void (*Finalize)();
  std::vector<const TModuleInfo*> Needs;
};

// Starts Module after the modules it needs; a module already started is not started again.
void StartModule(const TModuleInfo& Module);
// Stops every started module, newest first.
void StopModules();
bool ModuleStarted(const TModuleInfo& Module);

// The host library's own module (class registrations of the component kernel).
extern const TModuleInfo HostModule;
