// A filer that keeps what an object defines as binary data, so tests can call the reader and writer
// of a defined property directly.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "host/component.h"

class TCaptureFiler : public TFiler {
 public:
  int Calls = 0;
  std::string Name;
  std::function<void(TStream&)> Read, Write;
  bool HasData = false;

  void DefineProperty(const std::string& AName, std::function<void(TReader&)>, std::function<void(TWriter&)>,
                      bool) override {
    ADD_FAILURE() << "only binary data is defined, not " << AName;
  }
  void DefineBinaryProperty(const std::string& AName, std::function<void(TStream&)> R,
                            std::function<void(TStream&)> W, bool H) override {
    ++Calls;
    Name = AName;
    Read = std::move(R);
    Write = std::move(W);
    HasData = H;
  }
};
