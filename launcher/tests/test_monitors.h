// Monitors for the options tests.
#pragma once

#include "options.h"

namespace launcher::test {

// A primary monitor whose work area is the whole desktop.
inline Monitor MakeMonitor(int width, int height, int dpi = 96) {
  Monitor m;
  m.primary = true;
  m.width = width;
  m.height = height;
  m.workRight = width;
  m.workBottom = height;
  m.dpi = dpi;
  return m;
}

}  // namespace launcher::test
