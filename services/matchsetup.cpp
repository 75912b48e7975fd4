#include "services/matchsetup.h"

namespace kova {

MATCHSETUP matchsetup;
MATCHSQUAD matchsquad[2];

} // namespace kova
