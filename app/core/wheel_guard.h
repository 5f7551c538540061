#pragma once
// The mouse wheel on the desktop: a drop-down, spin box, slider or calendar
// takes the wheel only while it has the keyboard focus; otherwise the wheel
// scrolls the page the control stands on, so that scrolling past a control
// never changes its value.

namespace kwantel::wheel {

// Installs the rule once for the application; later calls do nothing.
void install();

} // namespace kwantel::wheel
