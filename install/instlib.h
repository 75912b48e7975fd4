// Small machine services of the installer.
#pragma once

namespace kova {

// 1 when the drive (A = 0) exists; the current drive is left as it was.
int validdrive(int drive);

} // namespace kova
