#include "base/ProcessHardening.h"

#include <sys/prctl.h>

namespace ProcessHardening {

void keepMemoryPrivate() {
    ::prctl(PR_SET_DUMPABLE, 0, 0, 0, 0);
}

} // namespace ProcessHardening
