#pragma once

// Creates the three windows in their order, each into its global: glavna
// (whose creation releases the target and prepares the images), Form1 and
// shemav, the last two hidden.
void CreateForms();

// Destroys them, the main window last, and clears the globals.
void DestroyForms();
