#include "services/matchsetup.h"

MATCHSETUP matchsetup;
MATCHSQUAD matchsquad[2];
