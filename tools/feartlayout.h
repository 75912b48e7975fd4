// The layout source of the front-end screen art: every archive the screens
// load, with the entries whose size and place the screens derive their own
// layout from (row slots, list frames, the volume bar and its knob, the
// scroll parts, the dialog buttons, the flag sheet and the badges), and the
// title of each screen in six languages (UTF-8).
#pragma once

namespace kova {

const char* FEART_layoutsource();

} // namespace kova
