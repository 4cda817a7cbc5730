#pragma once
// Registers what the main window is made of beyond the shell: its Convert
// and Edit pages and the DVD offer of the import subsystem. Called once
// before the main window is made, by the program and by the tests that run
// the whole application.
void registerApplicationPages();
