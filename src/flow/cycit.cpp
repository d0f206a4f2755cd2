#include "flow/cycit.hpp"

#include "common/messages.hpp"

namespace kx::flow {

void cycit(Run& r) {
    stop("flow time stepping is missing from this build: the run ends after its input");
    (void)r;
}

}  // namespace kx::flow
