// The resource numbers that every Windows program of ours carries, for the
// resource script and the code that loads them.
#pragma once

// The first icon: Explorer's, the Start menu's and the window's.
#define KAVRO_ICON 1
