// Runs a fuzz entry point over every file of a corpus folder: the corpus as a regression test.
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size);

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: %s CORPUS_DIR\n", argv[0]);
    return 2;
  }
  int Count = 0;
  std::error_code Ec;
  for (const auto& E : std::filesystem::recursive_directory_iterator(argv[1], Ec)) {
    if (!E.is_regular_file()) continue;
    std::ifstream F(E.path(), std::ios::binary);
    std::vector<uint8_t> Bytes((std::istreambuf_iterator<char>(F)), std::istreambuf_iterator<char>());
    LLVMFuzzerTestOneInput(Bytes.data(), Bytes.size());
    ++Count;
  }
  if (Ec || Count == 0) {
    std::fprintf(stderr, "no corpus files in %s\n", argv[1]);
    return 1;
  }
  std::printf("%d corpus files run\n", Count);
  return 0;
}
