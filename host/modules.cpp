#include "host/modules.h"

#include <algorithm>

#include "host/application.h"
#include "host/component.h"
#include "host/delivery.h"
#include "host/forms.h"

namespace {
// Never destroyed: it is read while the process ends, in any order of the static destructors.
std::vector<const TModuleInfo*>& Started() {
  static auto* S = new std::vector<const TModuleInfo*>();
  return *S;
}
}  // namespace

bool ModuleStarted(const TModuleInfo& Module) {
  auto& S = Started();
  return std::find(S.begin(), S.end(), &Module) != S.end();
}

void StartModule(const TModuleInfo& Module) {
  if (ModuleStarted(Module)) return;
  for (const TModuleInfo* N : Module.Needs) StartModule(*N);
  if (Module.Initialize) Module.Initialize();
  Started().push_back(&Module);
}

void StopModules() {
  DestroyDeferred();
  auto& S = Started();
  while (!S.empty()) {
    const TModuleInfo* M = S.back();
    S.pop_back();
    if (M->Finalize) M->Finalize();
    // What the module's frees left waiting (their handlers' frees) goes while the modules it needs remain.
    DestroyDeferred();
  }
}

static void HostInitialize() {
  RegisterClasses<TPersistent, TComponent>();
  RegisterFormClasses();
  InitializeEventLoop();
}
static void HostFinalize() {
  FinalizeEventLoop();
  UnregisterFormClasses();
  UnRegisterClasses<TComponent, TPersistent>();
}

const TModuleInfo HostModule = {"host", &HostInitialize, &HostFinalize, {}};
