#pragma once
// A context whose executable lives in a temporary folder with a Logs/
// folder, installed as the process-wide `global` for the test's duration.
#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>
#include <vector>

#include "platform/Ansi.h"
#include "service/UGlobal.h"
#include "support/TempDir.h"

class ContextTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::filesystem::create_directory(dir / "Logs");
    global = std::make_unique<TGlobal>(dir / "zurivezazoro");
  }
  void TearDown() override { global.reset(); }

  // Messages of the service log, oldest first, timestamps removed, UTF-8.
  std::vector<std::string> messages() const {
    std::vector<std::string> lines;
    std::string bytes;
    try {
      bytes = testing_support::readBytes(dir / "Logs/zurivezazoro.txt");
    } catch (...) {
      return lines;
    }
    size_t pos = 0;
    while (pos < bytes.size()) {
      size_t end = bytes.find("\r\n", pos);
      std::string line = bytes.substr(pos, end - pos);
      auto tab = line.find('\t');
      lines.insert(lines.begin(), platform::ansiToUtf8(tab == std::string::npos ? line : line.substr(tab + 1)));
      pos = end + 2;
    }
    return lines;
  }

  testing_support::TempDir dir;
};
