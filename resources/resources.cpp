#include "resources/resources.h"

#include "host/resources.h"

void RegisterProgramResources();  // generated from the files of this folder

static void ResourcesFinalize() { UnregisterAllResources(); }

const TModuleInfo ResourcesModule = {"resources", &RegisterProgramResources, &ResourcesFinalize, {&HostModule}};
