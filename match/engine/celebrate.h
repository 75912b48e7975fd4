// Celebrations and ceremonies.
#pragma once

namespace kova {

void CEREMONY_reset();

} // namespace kova
