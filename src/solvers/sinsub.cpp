#include "solvers/sinsub.hpp"

#include "common/messages.hpp"

namespace kx::solvers {

void sinsub(Run& r) { (void)r; stop("the linear-solver set-up is missing from this build"); }
void lineq(Run& r) { (void)r; stop("the linear-solver interface is missing from this build"); }

}  // namespace kx::solvers
