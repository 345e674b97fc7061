// The program with choices of its start plan switched off, for the start benchmark to weigh each:
// start_variant [--not-beside-gtk] [--panels-not-ahead] [--wait-for-device]
#include <cstring>

#include "converter/program/start_sequence.h"

int main(int argc, char** argv) {
  TStartPlan Plan;
  for (int I = 1; I < argc; ++I) {
    if (std::strcmp(argv[I], "--not-beside-gtk") == 0) Plan.BesideGtk = false;
    if (std::strcmp(argv[I], "--panels-not-ahead") == 0) Plan.PaintPanelsAhead = false;
    if (std::strcmp(argv[I], "--wait-for-device") == 0) Plan.PanelsBeforeDevice = false;
  }
  return RunProgram(Plan);
}
