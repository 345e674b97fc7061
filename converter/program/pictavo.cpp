// The program: its start, its run and its end are the start sequence's.
#include "converter/program/start_sequence.h"

int main() { return RunProgram(); }
