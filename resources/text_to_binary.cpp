// Run by the build: writes the binary component form of a file of component text with the streaming
// code the program reads with, so that the form embedded beside the text is what the program would make
// of it at start-up.
//   pictavo_text_to_binary TEXT BINARY
#include <cstdio>
#include <exception>

#include "host/streaming.h"
#include "host/streams.h"

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: pictavo_text_to_binary TEXT BINARY\n");
    return 2;
  }
  try {
    TMemoryStream Text, Binary;
    Text.LoadFromFile(argv[1]);
    ObjectTextToBinary(Text, Binary);
    Binary.SaveToFile(argv[2]);
  } catch (const std::exception& E) {
    std::fprintf(stderr, "%s: %s\n", argv[1], E.what());
    return 1;
  }
  return 0;
}
