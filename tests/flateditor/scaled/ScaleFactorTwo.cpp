// Before any test makes the application: every window of this program is drawn at twice the
// scale, so the 1280x720 test screen offers 640x360.

#include <cstdlib>

namespace {
[[maybe_unused]] const int scaled = ::setenv("QT_SCALE_FACTOR", "2", 1);
} // namespace
