// Celebrations and ceremonies.
#pragma once

void CEREMONY_reset();
