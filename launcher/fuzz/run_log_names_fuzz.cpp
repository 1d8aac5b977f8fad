// The run log's file names: which files in the logs folder belong to which run.
#include <string>

#include "run_log.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  launcher::RunNumberOfFile(std::string(reinterpret_cast<const char*>(data), size));
  return 0;
}
